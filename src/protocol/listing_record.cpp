#include "protocol/listing_record.h"

#include "protocol/feed_document.h"
#include "protocol/list_field.h"
#include "protocol/numbers.h"

namespace kestrum::protocol {

std::vector<std::string> ListingRecord::crew_list() const {
  return split_list(crew);
}

std::optional<std::vector<ListingRecord>> read_listing_records(std::string_view body) {
  pugi::xml_document doc;
  if (!parse_feed(body, doc)) return std::nullopt;
  static constexpr std::array<const char*, 16> kNames = {
      "players_id", "projectid", "titlename",    "date_time",  "enddate", "actual",
      "kpi",        "address",   "google_map",   "crew",       "crewsID", "days",
      "moderator",  "checkin",   "checkin_mode", "description"};
  std::vector<ListingRecord> records;
  records.reserve(record_count(doc));
  for_each_record(doc, [&](const pugi::xml_node& node) {
    auto f = read_fields(node, kNames);
    ListingRecord& r = records.emplace_back();
    r.players_id = std::move(f[0]);
    r.projectid = std::move(f[1]);
    r.titlename = std::move(f[2]);
    r.date_time = std::move(f[3]);
    r.enddate = std::move(f[4]);
    r.actual = decimal_of(f[5]);
    r.kpi = decimal_of(f[6]);
    r.address = std::move(f[7]);
    r.google_map = std::move(f[8]);
    r.crew = std::move(f[9]);
    r.crewsID = std::move(f[10]);
    r.days = std::move(f[11]);
    r.moderator = std::move(f[12]);
    r.checkin = std::move(f[13]);
    r.checkin_mode = std::move(f[14]);
    r.description = std::move(f[15]);
  });
  return records;
}

}  // namespace kestrum::protocol
