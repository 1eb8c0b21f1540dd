// The three listing feeds: master events, their days, the projects of a day.
#include "http/feed_writer.h"
#include "http/project_facts.h"
#include "http/service.h"

namespace kestrum::server {
namespace {

// A missing tab equals neither word and gives nothing, just like an unknown one; the callers then
// send a feed without records.
std::optional<Period> period_of(const std::optional<std::string>& tab) {
  if (tab == "live") return Period::kLive;
  if (tab == "past") return Period::kPast;
  return std::nullopt;
}

// Every master event the user works on, live or past: the app always asks with "past".
Reply master_list(ServiceContext& ctx, const Call& call) {
  FeedWriter feed;
  // A missing or unreadable id is no error to the app: the feed goes out with its root element and
  // no records.
  if (const auto user = parse_id(call.query.get("idNum"))) {
    for (const auto& m : ctx.store.masters_of(*user)) {
      auto record = feed.record();
      write_group_listing(record, m.id, m.title, m.start_at, m.end_at, m.players_id, m.description);
    }
  }
  return xml_reply(feed.str());
}

Reply list_date(ServiceContext& ctx, const Call& call) {
  FeedWriter feed;
  const auto user = parse_id(call.query.get("idNum"));
  const auto master = parse_id(call.query.get("idMaster"));
  const auto period = period_of(call.query.get("barName"));
  if (user && master && period) {
    for (const auto& d : ctx.store.days_of(*user, *master, *period, ctx.today())) {
      auto record = feed.record();
      // A day has no players or description of its own here, so the two arguments that master_list
      // fills are passed empty.
      write_group_listing(record, d.id, d.title, d.start_at, d.end_at, "", "");
    }
  }
  return xml_reply(feed.str());
}

Reply list(ServiceContext& ctx, const Call& call) {
  FeedWriter feed;
  const auto user = parse_id(call.query.get("idNum"));
  const auto day = parse_id(call.query.get("idDate"));
  const auto master = parse_id(call.query.get("idMaster"));
  const auto period = period_of(call.query.get("barName"));
  if (user && day && master && period) {
    // The clock is read once, so the choice of projects and the facts written about them use the
    // same date even if midnight passes during the loop.
    const CivilDate today = local_date(ctx.clock.now_ms());
    for (const auto& p : ctx.store.projects_of(*user, *master, *day, *period, today.key())) {
      auto record = feed.record();
      write_project_listing(record, project_facts(ctx.store, p, today));
    }
  }
  return xml_reply(feed.str());
}

}  // namespace

void add_listing_endpoints(EndpointTable& table) {
  // The names carry no "/kestrum/", because serve_request() strips it before the Service sees the
  // path.
  table.emplace("master_list.php", master_list);
  table.emplace("list_date.php", list_date);
  table.emplace("list.php", list);
}

}  // namespace kestrum::server
