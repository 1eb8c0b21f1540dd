#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrum::protocol {

// One day of check-in records. `picURL` and `date_time` are kept whole: whether they are
// lists depends on the viewer's role, which the page decides (split_list pairs them).
struct CheckinDayRecord {
  std::string picURL;
  std::string date_time;
  std::string days;
  std::string dates;
};

std::optional<std::vector<CheckinDayRecord>> read_checkin_day_records(std::string_view body);

}  // namespace kestrum::protocol
