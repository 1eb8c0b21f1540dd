/*
 * Forms requests for the server's PHP scripts without sending them. RequestUrl gathers the query,
 * take() yields the finished URL, and octet_post makes the request from it, with the photo bytes
 * as body for an upload. The quantity update is the exception: it fills in an HttpRequest itself
 * because it carries a form body as well as a query.
 */
#include "protocol/endpoints.h"

#include "protocol/key_value_codec.h"
#include "protocol/request_url.h"

namespace kestrum::protocol {

HttpRequest checker_request(std::string_view base_url) {
  return octet_post(RequestUrl(base_url, "checker.php").take());
}

HttpRequest force_logout_request(std::string_view base_url, std::string_view contact) {
  return octet_post(RequestUrl(base_url, "force_logout.php").add("contact", contact).take());
}

HttpRequest access_request(std::string_view base_url, std::string_view onesignal,
                           std::string_view barName, std::string_view barPassword) {
  return octet_post(RequestUrl(base_url, "access.php")
                        .add("onesignal", onesignal)
                        .add("barName", barName)
                        .add("barPassword", barPassword)
                        .take());
}

HttpRequest get_kpi_request(std::string_view base_url, std::string_view projectid) {
  return octet_post(RequestUrl(base_url, "get_kpi.php").add("projectid", projectid).take());
}

// The caller supplies the stamp, so no clock is read here and equal arguments describe the same
// request.
HttpRequest notification_request(std::string_view base_url, std::string_view barName,
                                 int64_t stamp_ms) {
  return octet_post(
      RequestUrl(base_url, "notification.php").add("barName", barName).add_stamp(stamp_ms).take());
}

HttpRequest overview_request(std::string_view base_url, std::string_view masterid,
                             int64_t stamp_ms) {
  return octet_post(
      RequestUrl(base_url, "overview.php").add("masterid", masterid).add_stamp(stamp_ms).take());
}

HttpRequest update_quantity_request(std::string_view base_url, const QuantityUpdate& update) {
  RequestUrl url(base_url, "update_quantity.php");
  url.add("status", update.status).add("quantity", update.quantity);
  // The chain is broken here because titleName belongs between quantity and idName. Only nullopt
  // leaves it out; a title that is present but empty is still added.
  if (update.titleName) url.add("titleName", *update.titleName);
  url.add("idName", update.idName).add("days", update.days).add("projectid", update.projectid);

  HttpRequest request;
  request.method = HttpMethod::kPost;
  request.url = url.take();
  request.body_kind = HttpBodyKind::kForm;
  // These four values travel in the body, separate from the query, so the URL alone does not
  // describe the whole update.
  request.body = encode_key_values(
      {{"cd", update.cd}, {"un", update.un}, {"pn", update.pn}, {"pd", update.pd}});
  return request;
}

HttpRequest upload_request(std::string_view base_url, const PhotoUpload& photo, std::string jpeg) {
  // The kind decides two parameters: a check-in with crewsID "7" and idnum "42" passes cd 7 and
  // user_id 42, while an activity photo passes 123 and photos whatever those fields hold.
  const bool checkin = photo.kind == PhotoKind::kCheckin;
  // The string_view casts give both branches of each conditional one type without copying the
  // string; the views point into photo, which outlives this expression.
  return octet_post(RequestUrl(base_url, "upload-multipart-v2.php")
                        .add("cd", checkin ? std::string_view(photo.crewsID) : "123")
                        .add("pd", photo.players_id)
                        .add("user_id", checkin ? std::string_view(photo.idnum) : "photos")
                        .add("project_id", photo.projectid)
                        .add("barName", photo.barName)
                        .take(),
                    std::move(jpeg));
}

}  // namespace kestrum::protocol
