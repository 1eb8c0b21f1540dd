/*
 * Checks the requests that the endpoint and feed functions build, without sending them. url_cases
 * pairs each request with its full expected address and a Sending value, from which the
 * parameterised test works out the method, header, body kind and body to expect. Addresses are
 * compared as whole strings, so the order of the query fields and their percent-encoding are fixed
 * here as well.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "protocol/endpoints.h"
#include "protocol/feeds.h"

namespace kestrum::protocol {
namespace {

constexpr std::string_view kBase = "https://srv.example/app";
// The functions take the stamp as an argument, which makes the addresses predictable. It goes last
// in the query, as a bare value without a name.
constexpr int64_t kStamp = 1700000000123;

// The ways a request is sent: a raw post with the fixed body wut, a raw post with the caller's
// image bytes, a form post, and a get without a body.
enum class Sending { kOctetWut, kOctetJpeg, kForm, kGet };

struct UrlCase {
  const char* name;
  HttpRequest request;
  std::string url;
  Sending sending;
};

// A failing case prints its name.
void PrintTo(const UrlCase& c, std::ostream* os) {
  *os << c.name;
}

// The row is split over two places: status to projectid go into the query, while cd, un, pn and pd
// form the body. Mall & Co therefore shows up only in the body, as Mall%20%26%20Co.
QuantityUpdate quantity_row() {
  return {.status = "sales",
          .quantity = "12",
          .titleName = "Cola 330ml",
          .idName = "77",
          .days = "2024-05-01",
          .projectid = "9",
          .cd = "c1",
          .un = "Ann Lee",
          .pn = "Mall & Co",
          .pd = "p5"};
}

QuantityUpdate free_text_row() {
  QuantityUpdate row = quantity_row();
  row.status = "feedback";
  row.quantity = "good day";
  // An unset title leaves the field out of the query altogether, which is not the same as sending
  // titleName= without text.
  row.titleName.reset();
  return row;
}

// Both kinds get the same field values, so a difference between the two upload addresses can only
// come from kind.
PhotoUpload photo(PhotoKind kind) {
  return {.kind = kind,
          .crewsID = "c1",
          .players_id = "p5",
          .idnum = "77",
          .projectid = "9",
          .barName = "9_77_20240501.jpg"};
}

// A function has two rows where its input changes the make-up of the address: update_quantity with
// and without a title, and the upload for each photo kind.
std::vector<UrlCase> url_cases() {
  const std::string b = std::string(kBase) + "/kestrum/";
  // For kActivity the query has cd=123 and user_id=photos, so the c1 and 77 passed as crewsID and
  // idnum are not used for those fields. The ampersand in the password becomes %26, since a raw
  // one would start a new field. master_list sends barName=past without being given a tab, whereas
  // list_date and list take theirs from ListingTab.
  return {
      {"checker", checker_request(kBase), b + "checker.php", Sending::kOctetWut},
      {"force_logout", force_logout_request(kBase, "77"), b + "force_logout.php?contact=77",
       Sending::kOctetWut},
      {"access", access_request(kBase, "null", "ann@x.com", "p&ss w"),
       b + "access.php?onesignal=null&barName=ann%40x.com&barPassword=p%26ss%20w",
       Sending::kOctetWut},
      {"get_kpi", get_kpi_request(kBase, "9"), b + "get_kpi.php?projectid=9", Sending::kOctetWut},
      {"notification", notification_request(kBase, "77", kStamp),
       b + "notification.php?barName=77&1700000000123", Sending::kOctetWut},
      {"overview", overview_request(kBase, "3", kStamp),
       b + "overview.php?masterid=3&1700000000123", Sending::kOctetWut},
      {"update_quantity", update_quantity_request(kBase, quantity_row()),
       b + "update_quantity.php?status=sales&quantity=12&titleName=Cola%20330ml&idName=77"
           "&days=2024-05-01&projectid=9",
       Sending::kForm},
      {"update_quantity_free_text", update_quantity_request(kBase, free_text_row()),
       b + "update_quantity.php?status=feedback&quantity=good%20day&idName=77&days=2024-05-01"
           "&projectid=9",
       Sending::kForm},
      {"upload_checkin", upload_request(kBase, photo(PhotoKind::kCheckin), "JPEG"),
       b + "upload-multipart-v2.php?cd=c1&pd=p5&user_id=77&project_id=9"
           "&barName=9_77_20240501.jpg",
       Sending::kOctetJpeg},
      {"upload_activity", upload_request(kBase, photo(PhotoKind::kActivity), "JPEG"),
       b + "upload-multipart-v2.php?cd=123&pd=p5&user_id=photos&project_id=9"
           "&barName=9_77_20240501.jpg",
       Sending::kOctetJpeg},
      {"master_list", master_list_request(kBase, "77", kStamp),
       b + "master_list.php?idNum=77&barName=past&1700000000123", Sending::kGet},
      {"list_date", list_date_request(kBase, "77", ListingTab::kLive, "3", kStamp),
       b + "list_date.php?idNum=77&barName=live&idMaster=3&1700000000123", Sending::kGet},
      {"list",
       list_request(kBase,
                    {.idNum = "77", .barName = ListingTab::kPast, .idDate = "5", .idMaster = "3"},
                    kStamp),
       b + "list.php?idNum=77&barName=past&idDate=5&idMaster=3&1700000000123", Sending::kGet},
      {"checkinrecord",
       checkinrecord_request(kBase,
                             {.roles = "none",
                              .crewnames = "Ann,Bo Li",
                              .idName = "77",
                              .days = "2024-05-01",
                              .projectid = "9"},
                             kStamp),
       b + "checkinrecord.php?roles=none&crewnames=Ann%2CBo%20Li&idName=77&days=2024-05-01"
           "&projectid=9&1700000000123",
       Sending::kGet},
      {"galleryrecord", galleryrecord_request(kBase, "9", kStamp),
       b + "galleryrecord.php?projectid=9&1700000000123", Sending::kGet},
      {"report_record",
       report_record_request(kBase, {.idName = "77", .days = "d1", .projectid = "9"}, kStamp),
       b + "report_record.php?idName=77&days=d1&projectid=9&1700000000123", Sending::kGet},
      {"sales_sku_record",
       sales_sku_record_request(kBase, {.idName = "77", .days = "d1", .projectid = "9"}, kStamp),
       b + "sales_sku_record.php?idName=77&days=d1&projectid=9&1700000000123", Sending::kGet},
      {"graph", graph_request(kBase, "9", kStamp), b + "graph.php?projectid=9&1700000000123",
       Sending::kGet},
      {"graph_full", graph_full_request(kBase, "77", kStamp),
       b + "graph_full.php?idName=77&1700000000123", Sending::kGet},
  };
}

class RequestFormingTest : public testing::TestWithParam<UrlCase> {};

TEST_P(RequestFormingTest, FormsUrlMethodHeaderAndBody) {
  const UrlCase& c = GetParam();
  const HttpRequest& r = c.request;
  EXPECT_EQ(r.url, c.url);
  // Wrapped in an optional to match r.header, where nullopt stands for a request that sets no
  // header.
  const std::optional<HttpHeader> octet = HttpHeader{"Content-type", "application/octet-stream"};
  switch (c.sending) {
    case Sending::kOctetWut:
    case Sending::kOctetJpeg:
      EXPECT_EQ(r.method, HttpMethod::kPost);
      EXPECT_EQ(r.header, octet);
      EXPECT_EQ(r.body_kind, HttpBodyKind::kRaw);
      // The two raw posts differ in nothing but this body.
      EXPECT_EQ(r.body, c.sending == Sending::kOctetWut ? "wut" : "JPEG");
      break;
    case Sending::kForm:
      EXPECT_EQ(r.method, HttpMethod::kPost);
      // The request names no content type itself; kForm is what sets this body apart from raw
      // bytes.
      EXPECT_EQ(r.header, std::nullopt);
      EXPECT_EQ(r.body_kind, HttpBodyKind::kForm);
      // One text fits both update rows, because free_text_row changes query fields only.
      EXPECT_EQ(r.body, "cd=c1&un=Ann%20Lee&pn=Mall%20%26%20Co&pd=p5");
      break;
    case Sending::kGet:
      EXPECT_EQ(r.method, HttpMethod::kGet);
      EXPECT_EQ(r.header, std::nullopt);
      EXPECT_EQ(r.body_kind, HttpBodyKind::kNone);
      EXPECT_EQ(r.body, "");
      break;
  }
  // Every request of the app uses the client's one default time-out.
  EXPECT_EQ(r.idle_timeout_ms, std::nullopt);
}

// url_cases runs while the tests are being registered, before any of them starts. Its row names
// become test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(EveryEndpointAndFeed, RequestFormingTest, testing::ValuesIn(url_cases()),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(RequestForming, UploadBodyIsTheJpegByteForByte) {
  // The length is given because the third byte is zero: a plain literal would stop there and leave
  // 2 of the 6 bytes, and the test would no longer show that bytes after a zero survive.
  std::string jpeg("\xFF\xD8\x00\x01\xFF\xD9", 6);
  const HttpRequest r = upload_request(kBase, photo(PhotoKind::kCheckin), jpeg);
  EXPECT_EQ(r.body, jpeg);
}

// kBase has no slash at its end and this base has one, and both must lead to a single slash before
// kestrum.
TEST(RequestForming, TrailingSlashOfTheBaseIsNotDoubled) {
  EXPECT_EQ(checker_request("http://h:8080/").url, "http://h:8080/kestrum/checker.php");
}

}  // namespace
}  // namespace kestrum::protocol
