#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrum::protocol {

// One record of the master, day or project list (they share this shape). Text fields are
// kept as received; `crew` stays whole because it is sent back unchanged.
struct ListingRecord {
  std::string players_id;
  std::string projectid;
  std::string titlename;
  std::string date_time;
  std::string enddate;
  double actual = 0;  // decimal
  double kpi = 0;     // decimal
  std::string address;
  std::string google_map;
  std::string crew;  // list field, joined by ","
  std::string crewsID;
  std::string days;
  std::string moderator;
  std::string checkin;
  std::string checkin_mode;
  std::string description;

  std::vector<std::string> crew_list() const;
};

// None when the body is not well-formed XML; an empty body gives no records.
std::optional<std::vector<ListingRecord>> read_listing_records(std::string_view body);

}  // namespace kestrum::protocol
