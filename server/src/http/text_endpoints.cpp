// The KPI refresh, the notification list and the overview text.
#include "http/project_facts.h"
#include "http/service.h"

namespace kestrum::server {
namespace {

// Works the figure out anew from the stored day values on each call, through the same
// project_facts as the listing, so the two agree on the same data.
Reply get_kpi(ServiceContext& ctx, const Call& call) {
  const auto id = parse_id(call.query.get("projectid"));
  const auto project = id ? ctx.store.project(*id) : std::nullopt;
  if (!project) return kv_reply(KvAnswer().add("status", "no"));
  const auto facts = project_facts(ctx.store, *project, local_date(ctx.clock.now_ms()));
  KvAnswer answer;
  answer.add("actual", std::to_string(facts.actual));
  answer.add("kpi", std::to_string(project->kpi_target));
  answer.add("moderator", facts.moderator_names());
  return kv_reply(answer);
}

// The whole list as one HTML text, newest first, each under its date.
std::string notification_list(const std::vector<NotificationRecord>& notes) {
  // Keeps the order it is given and does not sort, so newest first depends on the store.
  std::string html;
  for (const auto& note : notes) {
    html += "<p><font color=\"#8A909C\" size=\"14\">" +
            display_stamp(local_stamp(note.created_ms)) + "</font><br>" + note.html + "</p>";
  }
  return html;
}

// A missing or malformed id and a user without notifications get the same "no", without the name
// and numbers fields. After a "yes" the list therefore holds at least one entry.
Reply notification(ServiceContext& ctx, const Call& call) {
  const auto user = parse_id(call.query.get("barName"));
  const auto notes = user ? ctx.store.notifications(*user) : std::vector<NotificationRecord>();
  if (notes.empty()) return kv_reply(KvAnswer().add("status", "no"));
  KvAnswer answer;
  answer.add("status", "yes");
  answer.add("name", notification_list(notes));
  answer.add("numbers", std::to_string(notes.size()));
  return kv_reply(answer);
}

// Sends all three fields in either case, unlike the notification answer: without a text, title and
// name are present but empty.
Reply overview(ServiceContext& ctx, const Call& call) {
  const auto master = parse_id(call.query.get("masterid"));
  const auto text = master ? ctx.store.overview(*master) : std::nullopt;
  KvAnswer answer;
  answer.add("status", text ? "yes" : "no");
  answer.add("title", text ? text->title : std::string());
  answer.add("name", text ? text->html : std::string());
  return kv_reply(answer);
}

}  // namespace

// Each key must match the file name the client requests, because Service::dispatch finds the
// endpoint by it and answers 404 for names not in the table.
void add_text_endpoints(EndpointTable& table) {
  table.emplace("get_kpi.php", get_kpi);
  table.emplace("notification.php", notification);
  table.emplace("overview.php", overview);
}

}  // namespace kestrum::server
