#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/http/http_client.h"

// The key-value endpoints: each function forms the whole request (URL with its query in
// the server's order, method, header, body) from the values it is given. Values are sent
// as held by the app; encoding happens here.
namespace kestrum::protocol {

// "checker.php": level 1 start-up check; no query, no suffix.
HttpRequest checker_request(std::string_view base_url);

// "force_logout.php": level 2 start-up check; `contact` is the stored "idnum".
HttpRequest force_logout_request(std::string_view base_url, std::string_view contact);

// "access.php": login. `onesignal` is the push user id ("null" while none was reported).
// The URL carries the password: never log it.
HttpRequest access_request(std::string_view base_url, std::string_view onesignal,
                           std::string_view barName, std::string_view barPassword);

// "get_kpi.php": the open project's KPI figures; no suffix.
HttpRequest get_kpi_request(std::string_view base_url, std::string_view projectid);

// "notification.php": `barName` is the stored "idnum"; `stamp_ms` the page's request time.
HttpRequest notification_request(std::string_view base_url, std::string_view barName,
                                 int64_t stamp_ms);

// "overview.php": the master event's overview text.
HttpRequest overview_request(std::string_view base_url, std::string_view masterid,
                             int64_t stamp_ms);

// "update_quantity.php": one row of the sales and stock page.
struct QuantityUpdate {
  // Query, in the server's order.
  std::string status;    // the row's kind: "sales", "sku", "pax", ...
  std::string quantity;  // the row's input text
  std::optional<std::string> titleName =
      std::nullopt;       // quantity rows only; free-text rows send none
  std::string idName;     // stored "idnum"
  std::string days;       // the row's day key
  std::string projectid;  // the open project's id
  // Form body.
  std::string cd;  // the open project's crew id
  std::string un;  // stored "username"
  std::string pn;  // the open project's title
  std::string pd;  // the open project's players id
};
HttpRequest update_quantity_request(std::string_view base_url, const QuantityUpdate& update);

// "upload-multipart-v2.php": the JPEG bytes as the raw body.
enum class PhotoKind { kCheckin, kActivity };
struct PhotoUpload {
  PhotoKind kind = PhotoKind::kActivity;
  std::string crewsID;     // sent as `cd` for a check-in photo; an activity photo sends "123"
  std::string players_id;  // `pd`
  std::string idnum;       // sent as `user_id` for a check-in photo; activity sends "photos"
  std::string projectid;   // `project_id`
  std::string barName;     // the photo's file name
};
HttpRequest upload_request(std::string_view base_url, const PhotoUpload& photo, std::string jpeg);

}  // namespace kestrum::protocol
