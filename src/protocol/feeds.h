#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/http/http_client.h"

// The record feeds: GET, no body, no header, the query in the server's order and the
// cache-busting suffix `stamp_ms` (milliseconds since the epoch) last.
namespace kestrum::protocol {

// The listing tab, sent as "live" or "past".
enum class ListingTab { kLive, kPast };
std::string_view tab_text(ListingTab tab);

// "master_list.php": always asks for "past", whatever tab is shown.
HttpRequest master_list_request(std::string_view base_url, std::string_view idNum,
                                int64_t stamp_ms);

// "list_date.php": the days of master event `idMaster`.
HttpRequest list_date_request(std::string_view base_url, std::string_view idNum, ListingTab barName,
                              std::string_view idMaster, int64_t stamp_ms);

// "list.php": the projects of day `idDate`.
struct ProjectListQuery {
  std::string idNum;
  ListingTab barName = ListingTab::kLive;
  std::string idDate;
  std::string idMaster;
};
HttpRequest list_request(std::string_view base_url, const ProjectListQuery& query,
                         int64_t stamp_ms);

// "checkinrecord.php".
struct CheckinRecordQuery {
  std::string roles;      // stored "role" as text ("none" when nothing is stored)
  std::string crewnames;  // the project's `crew`, commas included
  std::string idName;     // stored "idnum"
  std::string days;       // the project's `days`
  std::string projectid;
};
HttpRequest checkinrecord_request(std::string_view base_url, const CheckinRecordQuery& query,
                                  int64_t stamp_ms);

// "galleryrecord.php".
HttpRequest galleryrecord_request(std::string_view base_url, std::string_view projectid,
                                  int64_t stamp_ms);

// The daily report and the sales and stock feeds share their query.
struct DayRecordQuery {
  std::string idName;  // stored "idnum"
  std::string days;    // the project's `days`
  std::string projectid;
};
// "report_record.php".
HttpRequest report_record_request(std::string_view base_url, const DayRecordQuery& query,
                                  int64_t stamp_ms);
// "sales_sku_record.php".
HttpRequest sales_sku_record_request(std::string_view base_url, const DayRecordQuery& query,
                                     int64_t stamp_ms);

// "graph.php": the project's chart; the stamp is the chart's creation time.
HttpRequest graph_request(std::string_view base_url, std::string_view projectid, int64_t stamp_ms);
// "graph_full.php": the full chart of the id given to the chart.
HttpRequest graph_full_request(std::string_view base_url, std::string_view idName,
                               int64_t stamp_ms);

}  // namespace kestrum::protocol
