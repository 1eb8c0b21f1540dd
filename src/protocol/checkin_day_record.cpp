#include "protocol/checkin_day_record.h"

#include "protocol/feed_document.h"

namespace kestrum::protocol {

std::optional<std::vector<CheckinDayRecord>> read_checkin_day_records(std::string_view body) {
  pugi::xml_document doc;
  if (!parse_feed(body, doc)) return std::nullopt;
  static constexpr std::array<const char*, 4> kNames = {"picURL", "date_time", "days", "dates"};
  std::vector<CheckinDayRecord> records;
  records.reserve(record_count(doc));
  for_each_record(doc, [&](const pugi::xml_node& node) {
    auto f = read_fields(node, kNames);
    records.push_back({std::move(f[0]), std::move(f[1]), std::move(f[2]), std::move(f[3])});
  });
  return records;
}

}  // namespace kestrum::protocol
