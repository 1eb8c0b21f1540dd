// The record feeds of an open project: check-ins, gallery, daily report, sales and stock.
#include <map>
#include <tuple>

#include "http/feed_writer.h"
#include "http/project_facts.h"
#include "http/service.h"

namespace kestrum::server {
namespace {

// The project a record feed asks for, when the asking user works on it.
std::optional<ProjectFacts> viewable_project(ServiceContext& ctx, const Call& call,
                                             const CivilDate& today) {
  // Both ids must parse and the user must be assigned before the project itself is read. Each way
  // to fail gives the same empty result, which the callers answer with a feed without records.
  const auto viewer = parse_id(call.query.get("idName"));
  const auto id = parse_id(call.query.get("projectid"));
  if (!viewer || !id || !ctx.store.assigned(*viewer, *id)) return std::nullopt;
  const auto project = ctx.store.project(*id);
  if (!project) return std::nullopt;
  return project_facts(ctx.store, *project, today);
}

// Keeps empty pieces, so "a,,b" gives three and an empty text gives one empty piece. The result
// therefore has at least one element.
std::vector<std::string> split_list(const std::string& text) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(',', start);
    pieces.push_back(text.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) return pieces;
    start = end + 1;
  }
}

void write_day_heading(FeedWriter::Record& record, const CivilDate& day) {
  record.field("days", weekday_name(day)).field("dates", long_date(day));
}

Reply checkinrecord(ServiceContext& ctx, const Call& call) {
  FeedWriter feed;
  const CivilDate today = local_date(ctx.clock.now_ms());
  const auto viewable = viewable_project(ctx, call, today);
  if (!viewable) return xml_reply(feed.str());
  const ProjectFacts& facts = *viewable;
  // The latest check-in of each crew member on each day.
  std::map<std::pair<int64_t, std::string>, PhotoRecord> latest;
  // A later photo overwrites an earlier one under the same user and day, so this relies on the
  // store listing the oldest first, the same order that galleryrecord reverses. Photos without a
  // user belong to no crew member and are skipped.
  for (auto& photo : ctx.store.photos(facts.project.id, PhotoKind::kCheckin)) {
    if (photo.user_id) latest[{*photo.user_id, photo.day_key}] = photo;
  }
  // The pointer leads into `latest`, which must not change while the result is in use; nullptr
  // means no check-in that day.
  const auto checkin_of = [&](int64_t user, const CivilDate& day) -> const PhotoRecord* {
    const auto it = latest.find({user, day.key()});
    return it == latest.end() ? nullptr : &it->second;
  };
  // A crew viewer (role 3) sees their own check-in as one photo per day; the others see
  // one entry per crew member named in the request.
  const bool own_only = whole_number(call.query.get("roles").value_or("")) == 3;
  // Can be dereferenced because viewable_project has already parsed the same field, and a failure
  // there returned above.
  const int64_t viewer = *parse_id(call.query.get("idName"));
  const std::string requested = call.query.get("crewnames").value_or("");
  const std::vector<std::string> names =
      requested.empty() ? split_list(facts.crew_names()) : split_list(requested);
  for (const auto& day : record_days(facts, call.query.get("days").value_or(""), today)) {
    auto record = feed.record();
    if (own_only) {
      const PhotoRecord* photo = checkin_of(viewer, day);
      record.field("picURL", photo ? ctx.photo_url(photo->file) : "null");
      record.field("date_time", photo ? "Checked in at " + local_clock_text(photo->created_ms)
                                      : "No check-in yet");
    } else {
      std::vector<std::string> urls, captions;
      // Lets crew members who share a name each be matched once. With two members called Ann and
      // the names "Ann,Ann", the first takes the earlier member and the second the later one; a
      // third Ann would find nobody and get "null". It starts afresh for each day.
      std::vector<bool> used(facts.crew.size(), false);
      for (const auto& name : names) {
        const PhotoRecord* photo = nullptr;
        for (size_t i = 0; i < facts.crew.size(); ++i) {
          if (used[i] || facts.crew[i].name != name) continue;
          used[i] = true;
          photo = checkin_of(facts.crew[i].id, day);
          break;
        }
        // Both lists grow by one for every name, matched or not, so the photo at a position
        // belongs to the caption at the same position.
        urls.push_back(photo ? ctx.photo_url(photo->file) : "null");
        captions.push_back(photo ? name + " " + local_clock_text(photo->created_ms)
                                 : name + " has not checked in");
      }
      record.field("picURL", list_field(urls)).field("date_time", list_field(captions));
    }
    write_day_heading(record, day);
  }
  return xml_reply(feed.str());
}

// Newest first, so a photo just taken leads the grid.
Reply galleryrecord(ServiceContext& ctx, const Call& call) {
  // Without a usable project id the feed stays empty, and the answer is still a 200.
  FeedWriter feed;
  if (const auto id = parse_id(call.query.get("projectid"))) {
    auto photos = ctx.store.photos(*id, PhotoKind::kGallery);
    for (auto it = photos.rbegin(); it != photos.rend(); ++it) {
      feed.record().field("picURL", ctx.photo_url(it->file));
    }
  }
  return xml_reply(feed.str());
}

// One DayReportRecord per day: the report and the sales page read the same shape.
Reply day_records(ServiceContext& ctx, const Call& call) {
  // Reads items and day values once, before the loop, and then builds every day's record from
  // memory. A refused request gets an empty feed.
  FeedWriter feed;
  const CivilDate today = local_date(ctx.clock.now_ms());
  const auto facts = viewable_project(ctx, call, today);
  if (!facts) return xml_reply(feed.str());
  const ProjectRecord* project = &facts->project;
  // `stock` and `stock_max` are filled together, so an index means the same item in both. Race
  // items have a list of their own, and every other kind counts as stock.
  std::vector<std::string> stock, stock_max, race;
  for (const auto& item : ctx.store.items(project->id)) {
    if (item.kind == ItemKind::kRace) {
      race.push_back(item.title);
    } else {
      stock.push_back(item.title);
      stock_max.push_back(item.max_quantity);
    }
  }
  // Keyed by day, kind and title. If the store holds the same key twice, the later value replaces
  // the earlier.
  std::map<std::tuple<std::string, std::string, std::string>, std::string> values;
  for (auto& v : ctx.store.day_values(project->id)) {
    values[{v.day_key, v.kind, v.title}] = std::move(v.value);
  }
  for (const auto& day : record_days(*facts, call.query.get("days").value_or(""), today)) {
    const std::string key = day.key();
    // Kinds with one value a day, such as pax, are looked up under an empty title. A missing value
    // gives empty text, not "0", so the reader can tell nothing entered from a zero.
    const auto value = [&](const char* kind, const std::string& title = std::string()) {
      const auto it = values.find({key, kind, title});
      return it == values.end() ? std::string() : it->second;
    };
    // Gives one piece for each title, in the order of the titles, even where no value exists. For
    // the titles "A" and "B" with only B's value 4 stored, the column is ",4", so the 4 still
    // lines up with B.
    const auto column = [&](const char* kind, const std::vector<std::string>& titles) {
      std::vector<std::string> pieces;
      pieces.reserve(titles.size());
      for (const auto& title : titles) pieces.push_back(value(kind, title));
      return list_field(pieces);
    };
    auto record = feed.record();
    write_day_heading(record, day);
    // Sales and sku list the same stock titles and differ only in the kind their quantities are
    // looked up under. The field names are not always the stored kinds: "remarks" reads "feedback"
    // and "competitor_promotion" reads "promotion".
    record.field("date_", key)
        .field("sales_name", list_field(stock))
        .field("sales_quantity", column("sales", stock))
        .field("sku_name", list_field(stock))
        .field("sku_quantity", column("sku", stock))
        .field("sku_max_quantity", list_field(stock_max))
        .field("pax_name", project->pax_name)
        .field("pax_quantity", value("pax"))
        .field("race_title", project->race_title)
        .field("race_name", list_field(race))
        .field("race_quantity", column("race", race))
        .field("reject_name", project->reject_name)
        .field("reject_quantity", value("reject"))
        .field("competitor_promotion_name", project->promotion_name)
        .field("competitor_promotion", value("promotion"))
        .field("remarks_name", project->remarks_name)
        .field("remarks", value("feedback"));
  }
  return xml_reply(feed.str());
}

}  // namespace

// The keys are what Service::dispatch looks up. emplace keeps an existing entry, so a name already
// in the table would not be replaced.
void add_record_endpoints(EndpointTable& table) {
  table.emplace("checkinrecord.php", checkinrecord);
  table.emplace("galleryrecord.php", galleryrecord);
  table.emplace("report_record.php", day_records);
  table.emplace("sales_sku_record.php", day_records);
}

}  // namespace kestrum::server
