/*
 * Each request function turns its arguments into a GET for one PHP endpoint. RequestUrl joins the
 * base and the file name, add() appends the query pairs in call order, add_stamp() appends the
 * stamp, and take() moves the finished text into plain_get. No state is kept between calls and
 * nothing is sent here: the caller receives an HttpRequest. The order of the add() calls is the
 * order in the URL, so moving one changes what the server receives.
 */
#include "protocol/feeds.h"

#include "protocol/request_url.h"

namespace kestrum::protocol {

std::string_view tab_text(ListingTab tab) {
  // Every value but kLive reads as "past", so a tab added to the enum would go out as "past" until
  // it has its own case here. The view points at a literal and stays valid for the whole run.
  return tab == ListingTab::kLive ? "live" : "past";
}

// With idNum "7" and stamp 1000 the URL ends in
// "/kestrum/master_list.php?idNum=7&barName=past&1000"; the stamp carries no name.
HttpRequest master_list_request(std::string_view base_url, std::string_view idNum,
                                int64_t stamp_ms) {
  return plain_get(RequestUrl(base_url, "master_list.php")
                       .add("idNum", idNum)
                       .add("barName", tab_text(ListingTab::kPast))
                       .add_stamp(stamp_ms)
                       .take());
}

HttpRequest list_date_request(std::string_view base_url, std::string_view idNum, ListingTab barName,
                              std::string_view idMaster, int64_t stamp_ms) {
  return plain_get(RequestUrl(base_url, "list_date.php")
                       .add("idNum", idNum)
                       .add("barName", tab_text(barName))
                       .add("idMaster", idMaster)
                       .add_stamp(stamp_ms)
                       .take());
}

HttpRequest list_request(std::string_view base_url, const ProjectListQuery& query,
                         int64_t stamp_ms) {
  return plain_get(RequestUrl(base_url, "list.php")
                       .add("idNum", query.idNum)
                       .add("barName", tab_text(query.barName))
                       .add("idDate", query.idDate)
                       .add("idMaster", query.idMaster)
                       .add_stamp(stamp_ms)
                       .take());
}

HttpRequest checkinrecord_request(std::string_view base_url, const CheckinRecordQuery& query,
                                  int64_t stamp_ms) {
  // The commas in crewnames are encoded, so "A,B" travels as "A%2CB" and stays one value. An empty
  // field still sends its name, as in "days=".
  return plain_get(RequestUrl(base_url, "checkinrecord.php")
                       .add("roles", query.roles)
                       .add("crewnames", query.crewnames)
                       .add("idName", query.idName)
                       .add("days", query.days)
                       .add("projectid", query.projectid)
                       .add_stamp(stamp_ms)
                       .take());
}

HttpRequest galleryrecord_request(std::string_view base_url, std::string_view projectid,
                                  int64_t stamp_ms) {
  return plain_get(RequestUrl(base_url, "galleryrecord.php")
                       .add("projectid", projectid)
                       .add_stamp(stamp_ms)
                       .take());
}

namespace {

// One place for the query that two feeds share, so a change here reaches both. The file name goes
// into the URL unencoded and must be URL-safe as passed.
HttpRequest day_record_request(std::string_view base_url, std::string_view file,
                               const DayRecordQuery& query, int64_t stamp_ms) {
  return plain_get(RequestUrl(base_url, file)
                       .add("idName", query.idName)
                       .add("days", query.days)
                       .add("projectid", query.projectid)
                       .add_stamp(stamp_ms)
                       .take());
}

}  // namespace

HttpRequest report_record_request(std::string_view base_url, const DayRecordQuery& query,
                                  int64_t stamp_ms) {
  return day_record_request(base_url, "report_record.php", query, stamp_ms);
}

HttpRequest sales_sku_record_request(std::string_view base_url, const DayRecordQuery& query,
                                     int64_t stamp_ms) {
  return day_record_request(base_url, "sales_sku_record.php", query, stamp_ms);
}

HttpRequest graph_request(std::string_view base_url, std::string_view projectid, int64_t stamp_ms) {
  return plain_get(
      RequestUrl(base_url, "graph.php").add("projectid", projectid).add_stamp(stamp_ms).take());
}

HttpRequest graph_full_request(std::string_view base_url, std::string_view idName,
                               int64_t stamp_ms) {
  return plain_get(
      RequestUrl(base_url, "graph_full.php").add("idName", idName).add_stamp(stamp_ms).take());
}

}  // namespace kestrum::protocol
