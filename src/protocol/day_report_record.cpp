#include "protocol/day_report_record.h"

#include "protocol/feed_document.h"
#include "protocol/numbers.h"

namespace kestrum::protocol {

std::optional<std::vector<DayReportRecord>> read_day_report_records(std::string_view body) {
  pugi::xml_document doc;
  if (!parse_feed(body, doc)) return std::nullopt;
  static constexpr std::array<const char*, 19> kNames = {"days",
                                                         "dates",
                                                         "date_",
                                                         "sales_name",
                                                         "sales_quantity",
                                                         "sku_name",
                                                         "sku_quantity",
                                                         "sku_max_quantity",
                                                         "pax_name",
                                                         "pax_quantity",
                                                         "race_title",
                                                         "race_name",
                                                         "race_quantity",
                                                         "reject_name",
                                                         "reject_quantity",
                                                         "competitor_promotion_name",
                                                         "competitor_promotion",
                                                         "remarks_name",
                                                         "remarks"};
  std::vector<DayReportRecord> records;
  records.reserve(record_count(doc));
  for_each_record(doc, [&](const pugi::xml_node& node) {
    auto f = read_fields(node, kNames);
    DayReportRecord& r = records.emplace_back();
    r.days = std::move(f[0]);
    r.dates = std::move(f[1]);
    r.date_ = std::move(f[2]);
    r.sales_name = split_list(f[3]);
    r.sales_quantity = split_list(f[4]);
    r.sku_name = split_list(f[5]);
    r.sku_quantity = split_list(f[6]);
    r.sku_max_quantity = split_list(f[7]);
    r.pax_name = std::move(f[8]);
    r.pax_quantity = whole_of(f[9]);
    r.race_title = std::move(f[10]);
    r.race_name = split_list(f[11]);
    r.race_quantity = split_list(f[12]);
    r.reject_name = std::move(f[13]);
    r.reject_quantity = std::move(f[14]);
    r.competitor_promotion_name = std::move(f[15]);
    r.competitor_promotion = std::move(f[16]);
    r.remarks_name = std::move(f[17]);
    r.remarks = std::move(f[18]);
  });
  return records;
}

}  // namespace kestrum::protocol
