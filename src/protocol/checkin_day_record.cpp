/*
 * Maps four child elements of each record to string members as trimmed text, leaving parsing and
 * the walk over records to read_records.
 */
#include "protocol/checkin_day_record.h"

#include "protocol/feed_document.h"

namespace kestrum::protocol {

std::optional<std::vector<CheckinDayRecord>> read_checkin_day_records(std::string_view body) {
  using R = CheckinDayRecord;
  static constexpr std::array<FieldSpec<R>, 4> kFields = {{
      {"picURL", as_text<&R::picURL>},
      {"date_time", as_text<&R::date_time>},
      {"days", as_text<&R::days>},
      {"dates", as_text<&R::dates>},
  }};
  return read_records(body, kFields);
}

}  // namespace kestrum::protocol
