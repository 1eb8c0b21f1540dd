/*
 * Ties the XML field names of the list feeds to ListingRecord members in one table, and splits the
 * crew text on request.
 */
#include "protocol/listing_record.h"

#include "protocol/feed_document.h"

namespace kestrum::protocol {

// Splits again on each call. An empty crew gives one empty name, not an empty list.
std::vector<std::string> ListingRecord::crew_list() const {
  return split_list(crew);
}

std::optional<std::vector<ListingRecord>> read_listing_records(std::string_view body) {
  using R = ListingRecord;
  // The count must follow the rows: a seventeenth row does not compile until 16 is raised.
  static constexpr std::array<FieldSpec<R>, 16> kFields = {{
      {"players_id", as_text<&R::players_id>},
      {"projectid", as_text<&R::projectid>},
      {"titlename", as_text<&R::titlename>},
      {"date_time", as_text<&R::date_time>},
      {"enddate", as_text<&R::enddate>},
      {"actual", as_decimal<&R::actual>},
      {"kpi", as_decimal<&R::kpi>},
      {"address", as_text<&R::address>},
      {"google_map", as_text<&R::google_map>},
      {"crew", as_text<&R::crew>},
      {"crewsID", as_text<&R::crewsID>},
      {"days", as_text<&R::days>},
      {"moderator", as_text<&R::moderator>},
      {"checkin", as_text<&R::checkin>},
      {"checkin_mode", as_text<&R::checkin_mode>},
      {"description", as_text<&R::description>},
  }};
  return read_records(body, kFields);
}

}  // namespace kestrum::protocol
