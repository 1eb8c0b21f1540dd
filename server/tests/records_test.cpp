// The record feeds of a project after the app's updates and uploads.
#include <gtest/gtest.h>

#include <ostream>

#include <pugixml.hpp>

#include "photos/photo_files.h"
#include "test_world.h"

namespace kestrum::server::testing {
namespace {

// Calls the endpoints in process, by default as the crew member of the running project. The
// expectations rest on the world's clock, which starts at 12:00 on 14 March 2025, the second of
// the project's days.
struct RecordsTest : ::testing::Test {
  TestWorld world;
  std::string id(int64_t v) const { return std::to_string(v); }

  // Values and titles go into the query as they are, so callers must percent-encode them. A user
  // or project of 0 stands for the crew member or the running project.
  Reply update(const std::string& kind, const std::string& quantity, const std::string& title,
               const std::string& day, int64_t user = 0, int64_t project = 0) {
    std::string query = "status=" + kind + "&quantity=" + quantity;
    // Promotion and feedback have no item to name, so for them the key is left out rather than
    // sent empty.
    if (!title.empty()) query += "&titleName=" + title;
    query += "&idName=" + id(user ? user : world.ids.crew) + "&days=" + day +
             "&projectid=" + id(project ? project : world.ids.running_project);
    return world.call("update_quantity.php", query, "cd=12&un=Ann%20Crew&pn=Running&pd=P-7");
  }
  // An empty `days` asks for every project day up to today, in date order.
  std::vector<FeedRecord> day_records(const char* feed, const std::string& days = "") {
    return feed_records(world
                            .call(feed, "idName=" + id(world.ids.crew) + "&days=" + days +
                                            "&projectid=" + id(world.ids.running_project) + "&99")
                            .body);
  }
  // `user` is text because it also selects the kind of photo: a user id makes a check-in, the word
  // "photos" a gallery picture. The body is the bare image bytes.
  Reply upload(const std::string& user, const std::string& body, int64_t project = 0) {
    return world.call("upload-multipart-v2.php",
                      "cd=12&pd=P-7&user_id=" + user +
                          "&project_id=" + id(project ? project : world.ids.running_project) +
                          "&barName=P-7_Running_12_Ann_IMG20252514120.jpg",
                      body);
  }
  // `names` is a percent-encoded list separated by commas. With role 3 the viewer gets their own
  // photo for each day; with role 1 each day's record joins the entries of the named crew members
  // with commas.
  std::vector<FeedRecord> checkins(const std::string& role, const std::string& names,
                                   int64_t viewer) {
    return feed_records(world
                            .call("checkinrecord.php",
                                  "roles=" + role + "&crewnames=" + names +
                                      "&idName=" + id(viewer) +
                                      "&days=&projectid=" + id(world.ids.running_project) + "&99")
                            .body);
  }
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so text such as "null" comes back
  // whole.
  static std::string file_of(const std::string& url) { return url.substr(url.rfind('/') + 1); }
};

// One kind of update and what the feeds must show for it. Item quantities share one
// comma-separated field and are told apart only by position, so both the saved and the untouched
// day are checked.
struct RowCase {
  const char* kind;
  const char* title;
  const char* value;  // as the query carries it
  const char* field;
  const char* saved_day;  // the field on the day updated
  const char* other_day;  // the same field on the day before, untouched
};

// A failing case prints its kind, not its bytes.
void PrintTo(const RowCase& c, std::ostream* os) {
  *os << c.kind;
}

struct RowKindTest : RecordsTest, ::testing::WithParamInterface<RowCase> {};

TEST_P(RowKindTest, TheValueIsSavedAndReadBackInItsPlaceByBothFeeds) {
  const RowCase& c = GetParam();
  // One update must show in both feeds, since they read the same saved values.
  ASSERT_EQ(update(c.kind, c.value, c.title, "2025-03-14").status, 200);
  for (const char* feed : {"sales_sku_record.php", "report_record.php"}) {
    const auto records = day_records(feed);
    ASSERT_EQ(records.size(), 2u) << feed;  // 13 and 14 March; 15 March is still to come
    EXPECT_EQ(records[1].at(c.field), c.saved_day) << feed;
    EXPECT_EQ(records[0].at(c.field), c.other_day) << feed;
  }
}

// The items are listed as Cola,Lime, so a Lime value fills the second place as ",25" and a Cola
// value the first as "7,". A kind with a single item has no comma, and its untouched day is empty.
// The text kinds also show that percent codes are decoded, such as %2C to a comma.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, RowKindTest,
    ::testing::Values(RowCase{"sales", "Lime", "25", "sales_quantity", ",25", ","},
                      RowCase{"sku", "Cola", "7", "sku_quantity", "7,", ","},
                      RowCase{"pax", "Pax", "31", "pax_quantity", "31", ""},
                      RowCase{"race", "Families", "45", "race_quantity", ",45", ","},
                      RowCase{"reject", "Rejects", "2", "reject_quantity", "2", ""},
                      RowCase{"promotion", "", "Two%20for%20one%20next%20door%21",
                              "competitor_promotion", "Two for one next door!", ""},
                      RowCase{"feedback", "", "Busy%2C%20then%20quiet.%20Why%3F", "remarks",
                              "Busy, then quiet. Why?", ""}),
    [](const auto& test) { return std::string(test.param.kind); });

TEST_F(RecordsTest, ADayRecordHasTheDayKeyHeadingsTitlesAndItemLists) {
  update("sales", "40", "Cola", "2025-03-13");
  update("sales", "41", "Cola", "2025-03-13");  // the second value replaces the first
  const auto records = day_records("sales_sku_record.php");
  ASSERT_EQ(records.size(), 2u);
  const FeedRecord& first = records[0];
  EXPECT_EQ(first.at("days"), "Thursday");
  EXPECT_EQ(first.at("dates"), "13 March 2025");
  EXPECT_EQ(first.at("date_"), "2025-03-13");
  EXPECT_EQ(first.at("sales_name"), "Cola,Lime");
  // Cola's second value, 41, stands alone in the first place: it is neither added to 40 nor listed
  // beside it. The comma stays for Lime, which has no value yet.
  EXPECT_EQ(first.at("sales_quantity"), "41,");
  EXPECT_EQ(first.at("sku_name"), "Cola,Lime");
  // The limits follow the order of sku_name: 100 for Cola and 50 for Lime.
  EXPECT_EQ(first.at("sku_max_quantity"), "100,50");
  EXPECT_EQ(first.at("race_title"), "Audience");
  EXPECT_EQ(first.at("race_name"), "Students,Families");
  EXPECT_EQ(first.at("pax_name"), "Pax");
  EXPECT_EQ(first.at("reject_name"), "Rejects");
  EXPECT_EQ(first.at("competitor_promotion_name"), "Promotions");
  EXPECT_EQ(first.at("remarks_name"), "Remarks");
  EXPECT_EQ(records[1].at("date_"), "2025-03-14");
}

TEST_F(RecordsTest, TheDaysKeyNarrowsTheDaysListed) {
  EXPECT_EQ(column(day_records("report_record.php", "2025-03-14"), "date_"),
            (std::vector<std::string>{"2025-03-14"}));
  // Three days are asked for but two come back, because 15 March is still in the future even when
  // named.
  EXPECT_EQ(
      column(day_records("report_record.php", "2025-03-13%2C2025-03-14%2C2025-03-15"), "date_"),
      (std::vector<std::string>{"2025-03-13", "2025-03-14"}));
  // A day outside the project gives an empty feed, not an error.
  EXPECT_TRUE(day_records("report_record.php", "1999-01-01").empty());
}

TEST_F(RecordsTest, PaxUpdatesMoveTheKpiFigure) {
  update("pax", "12", "Pax", "2025-03-13");
  update("pax", "8", "Pax", "2025-03-14");
  const auto kpi =
      kv_fields(world.call("get_kpi.php", "projectid=" + id(world.ids.running_project)).body);
  // The figure is summed over the days: 12 on 13 March and 8 on 14 March make 20, against a target
  // of 40.
  EXPECT_EQ(kpi.at("actual"), "20");
  EXPECT_EQ(kpi.at("kpi"), "40");
  EXPECT_EQ(kpi.at("moderator"), "Maya Moderator");
}

TEST_F(RecordsTest, ACheckInUploadAppearsForItsDayAndIsServedByteForByte) {
  // Kept so that the served photo can be compared with exactly these bytes.
  const std::string jpeg = tiny_jpeg(90);
  ASSERT_EQ(upload(id(world.ids.crew), jpeg).status, 200);
  // A crew viewer sees their own photo, one per day; today is the second day.
  const auto own = checkins("3", "Ann%20Crew", world.ids.crew);
  ASSERT_EQ(own.size(), 2u);
  // A day without a check-in still has its record, with the word "null" in place of an address.
  EXPECT_EQ(own[0].at("picURL"), "null");
  EXPECT_EQ(own[0].at("date_time"), "No check-in yet");
  // rfind with position 0 can only match at the start, so this tests the prefix.
  EXPECT_EQ(own[1].at("picURL").rfind("http://photos.test/kestrum/photos/", 0), 0u);
  EXPECT_EQ(own[1].at("date_time"), "Checked in at 12:00");
  EXPECT_EQ(own[1].at("days") + ", " + own[1].at("dates"), "Friday, 14 March 2025");
  // Other roles see one entry per crew member named, in the order named.
  const auto all = checkins("1", "Ben%20Crew%2CAnn%20Crew", world.ids.moderator);
  ASSERT_EQ(all.size(), 2u);
  // Ben is named first and has no photo, so his "null" comes before Ann's address. Addresses and
  // times must keep the same order, as only the position links them to a name.
  EXPECT_EQ(all[1].at("picURL"), "null," + own[1].at("picURL"));
  EXPECT_EQ(all[1].at("date_time"), "Ben Crew has not checked in,Ann Crew 12:00");
  const Reply photo = world.service->handle("photos/" + file_of(own[1].at("picURL")), Call{});
  EXPECT_EQ(photo.status, 200);
  EXPECT_EQ(photo.content_type, "image/jpeg");
  EXPECT_EQ(photo.body, jpeg);
}

TEST_F(RecordsTest, TheLatestCheckInOfTheDayIsTheOneShown) {
  upload(id(world.ids.crew), tiny_jpeg(10));
  // 60,000 ms is one minute, which turns 12:00 into 12:01 and shows which upload the feed picked.
  // The different picture bytes show the same for the file.
  world.clock.advance(60000);
  upload(id(world.ids.crew), tiny_jpeg(200));
  const auto own = checkins("3", "", world.ids.crew);
  ASSERT_EQ(own.size(), 2u);
  EXPECT_EQ(own[1].at("date_time"), "Checked in at 12:01");
  EXPECT_EQ(world.service->handle("photos/" + file_of(own[1].at("picURL")), Call{}).body,
            tiny_jpeg(200));
}

TEST_F(RecordsTest, GalleryUploadsAreListedNewestFirst) {
  // The gallery has to start empty for the count of two below to mean just these uploads.
  EXPECT_TRUE(
      feed_records(
          world.call("galleryrecord.php", "projectid=" + id(world.ids.running_project) + "&1").body)
          .empty());
  ASSERT_EQ(upload("photos", tiny_jpeg(1)).status, 200);
  // A second between the uploads gives them different times, so their order is settled.
  world.clock.advance(1000);
  ASSERT_EQ(upload("photos", tiny_jpeg(2)).status, 200);
  const auto gallery = feed_records(
      world.call("galleryrecord.php", "projectid=" + id(world.ids.running_project) + "&1").body);
  ASSERT_EQ(gallery.size(), 2u);
  EXPECT_EQ(world.service->handle("photos/" + file_of(gallery[0].at("picURL")), Call{}).body,
            tiny_jpeg(2));
  EXPECT_EQ(world.service->handle("photos/" + file_of(gallery[1].at("picURL")), Call{}).body,
            tiny_jpeg(1));
  // A gallery photo is no check-in.
  EXPECT_EQ(checkins("1", "", world.ids.moderator)[1].at("picURL"), "null,null");
}

TEST_F(RecordsTest, RecordFeedsAreForTheProjectsTeamOnly) {
  const auto records = feed_records(
      world
          .call("report_record.php", "idName=" + id(world.ids.outsider) +
                                         "&days=&projectid=" + id(world.ids.running_project))
          .body);
  // An outsider gets an empty feed rather than an error status, for reports and check-ins alike.
  EXPECT_TRUE(records.empty());
  EXPECT_TRUE(checkins("1", "", world.ids.outsider).empty());
}

TEST_F(RecordsTest, TheChartHasOneBarPerItemWithTheUnitsSold) {
  // Units sold are the `sales` value less the `sku` value of the same day, and only days with both
  // count. Cola gives 30 - 10 = 20, with the 50 of 14 March left out; Lime gives 9 - 4 = 5.
  update("sales", "30", "Cola", "2025-03-13");
  update("sku", "10", "Cola", "2025-03-13");
  update("sales", "50", "Cola", "2025-03-14");  // closing stock not in yet: not counted
  update("sales", "9", "Lime", "2025-03-14");
  update("sku", "4", "Lime", "2025-03-14");
  const Reply reply = world.call("graph.php", "projectid=" + id(world.ids.running_project) + "&5");
  pugi::xml_document doc;
  // parse_ws_pcdata keeps text nodes of pure whitespace. A space or line break before the series
  // would then be the first child and fail the name check, and one between bars would add an extra
  // entry to `bars`.
  ASSERT_TRUE(doc.load_string(reply.body.c_str(), pugi::parse_default | pugi::parse_ws_pcdata));
  const auto series = doc.document_element().first_child();
  EXPECT_EQ(std::string(series.name()), "series");
  EXPECT_GT(series.attribute("width").as_int(), 0);
  std::vector<std::string> bars;
  for (auto bar : series.children()) {
    bars.push_back(std::string(bar.attribute("name").value()) + "=" +
                   bar.attribute("value").value() + "/" + bar.attribute("color").value());
  }
  EXPECT_EQ(bars, (std::vector<std::string>{"Cola=20/0x2EC4B6", "Lime=5/0xFF6B6B"}));
}

}  // namespace
}  // namespace kestrum::server::testing
