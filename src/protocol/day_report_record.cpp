/*
 * Describes the daily report as a table pairing each element name with the function that stores
 * its text, which read_records applies to every record. Paired names and quantities are split
 * separately here and joined only by the record's accessors.
 */
#include "protocol/day_report_record.h"

#include "protocol/feed_document.h"

namespace kestrum::protocol {

std::optional<std::vector<DayReportRecord>> read_day_report_records(std::string_view body) {
  using R = DayReportRecord;
  // The size must equal the number of rows: a larger one would leave null names for strcmp to
  // read. Row order affects only lookup speed, not the result.
  static constexpr std::array<FieldSpec<R>, 19> kFields = {{
      {"days", as_text<&R::days>},
      {"dates", as_text<&R::dates>},
      {"date_", as_text<&R::date_>},
      {"sales_name", as_list<&R::sales_name>},
      {"sales_quantity", as_list<&R::sales_quantity>},
      {"sku_name", as_list<&R::sku_name>},
      {"sku_quantity", as_list<&R::sku_quantity>},
      {"sku_max_quantity", as_list<&R::sku_max_quantity>},
      {"pax_name", as_text<&R::pax_name>},
      {"pax_quantity", as_whole<&R::pax_quantity>},
      {"race_title", as_text<&R::race_title>},
      {"race_name", as_list<&R::race_name>},
      {"race_quantity", as_list<&R::race_quantity>},
      {"reject_name", as_text<&R::reject_name>},
      {"reject_quantity", as_text<&R::reject_quantity>},
      {"competitor_promotion_name", as_text<&R::competitor_promotion_name>},
      {"competitor_promotion", as_text<&R::competitor_promotion>},
      {"remarks_name", as_text<&R::remarks_name>},
      {"remarks", as_text<&R::remarks>},
  }};
  return read_records(body, kFields);
}

}  // namespace kestrum::protocol
