// The bar chart documents: a series with its bar width, one bar per entry.
#include <algorithm>
#include <map>
#include <set>

#include "http/feed_writer.h"
#include "http/project_facts.h"
#include "http/service.h"
#include "util/xml_text.h"

namespace kestrum::server {
namespace {

struct Bar {
  std::string name;
  int64_t value = 0;
};

constexpr const char* kPalette[] = {"0x2EC4B6", "0xFF6B6B", "0xFFD166", "0x6A8EFF",
                                    "0xB388EB", "0x8AC926", "0xF4A259", "0x5BC0EB"};
constexpr size_t kMaxBars = 8;

// The bars stand between x 40 and the legend at x 240, 10 px apart.
int bar_width(size_t bars) {
  if (bars == 0) return 40;
  return std::clamp(static_cast<int>(190 / bars) - 10, 12, 50);
}

Reply chart(const std::vector<Bar>& bars) {
  pugi::xml_document doc;
  auto series = doc.append_child("chart").append_child("series");
  series.append_attribute("width") = bar_width(bars.size());
  for (size_t i = 0; i < bars.size(); ++i) {
    auto bar = series.append_child("bar");
    bar.append_attribute("value") = std::to_string(bars[i].value).c_str();
    bar.append_attribute("color") = kPalette[i % std::size(kPalette)];
    bar.append_attribute("name") = xml_safe(bars[i].name).c_str();
  }
  // The series must be the root's first child node: no white space before it.
  return xml_reply(compact_xml(doc));
}

// Units sold per stock item over the project's days: opening minus closing stock, for
// the days whose closing stock has been entered.
Reply graph(ServiceContext& ctx, const Call& call) {
  std::vector<Bar> bars;
  const auto id = parse_id(call.query.get("projectid"));
  if (id && ctx.store.project(*id)) {
    std::map<std::pair<std::string, std::string>, std::string> opening;
    std::map<std::string, int64_t> sold;
    const auto values = ctx.store.day_values(*id);
    for (const auto& v : values) {
      if (v.kind == "sales") opening[{v.day_key, v.title}] = v.value;
    }
    for (const auto& v : values) {
      if (v.kind != "sku" || v.value.empty()) continue;
      const auto it = opening.find({v.day_key, v.title});
      if (it != opening.end()) sold[v.title] += whole_number(it->second) - whole_number(v.value);
    }
    for (const auto& item : ctx.store.items(*id)) {
      if (item.kind != ItemKind::kStock || bars.size() == kMaxBars) continue;
      bars.push_back({item.title, std::max<int64_t>(0, sold[item.title])});
    }
  }
  return chart(bars);
}

// The KPI figure reached on each of the user's most recent projects.
Reply graph_full(ServiceContext& ctx, const Call& call) {
  std::vector<std::pair<std::string, Bar>> dated;
  if (const auto user = parse_id(call.query.get("idName"))) {
    const CivilDate today = local_date(ctx.clock.now_ms());
    const std::string today_key = today.key();
    // A day with both live and past projects is listed under both tabs: count it once.
    std::set<int64_t> seen;
    for (const auto& master : ctx.store.masters_of(*user)) {
      for (const Period period : {Period::kLive, Period::kPast}) {
        for (const auto& day : ctx.store.days_of(*user, master.id, period, today_key)) {
          for (const Period p : {Period::kLive, Period::kPast}) {
            for (const auto& project :
                 ctx.store.projects_of(*user, master.id, day.id, p, today_key)) {
              if (!seen.insert(project.id).second) continue;
              const auto facts = project_facts(ctx.store, project, today);
              dated.push_back({project.start_at, {project.title, facts.actual}});
            }
          }
        }
      }
    }
  }
  std::sort(dated.begin(), dated.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<Bar> bars;
  for (size_t i = 0; i < dated.size() && i < kMaxBars; ++i) bars.push_back(dated[i].second);
  return chart(bars);
}

}  // namespace

void add_chart_endpoints(EndpointTable& table) {
  table.emplace("graph.php", graph);
  table.emplace("graph_full.php", graph_full);
}

}  // namespace kestrum::server
