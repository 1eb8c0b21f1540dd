// Hostile query values have no effect beyond their literal text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_world.h"
#include "util/xml_text.h"

namespace kestrum::server::testing {
namespace {

// Each with what it tries, for the case names.
constexpr const char* kHostile[][2] = {
    {"or_always_true", "1%20OR%201%3D1"},
    {"quoted_or_always_true", "1%27%20OR%20%271%27%3D%271"},
    {"drop_table", "1%3B%20DROP%20TABLE%20users%3B--"},
    {"closing_quote_then_delete", "%27%29%3B%20DELETE%20FROM%20day_values%3B--"},
    {"parent_folder_path", "..%2F..%2Fkestrum.db"},
    {"absolute_path", "%2Fetc%2Fpasswd"},
    {"nul_byte", "1%00"},
};

// Only the encoded values become test parameters. They keep the order of kHostile, which
// hostile_name relies on.
std::vector<const char*> hostile_values() {
  std::vector<const char*> values;
  for (const auto& entry : kHostile) values.push_back(entry[1]);
  return values;
}

// GoogleTest allows only letters, digits and underscores in case names, so the name is looked up
// by the parameter's index and not made from the value.
std::string hostile_name(const ::testing::TestParamInfo<const char*>& param_info) {
  return kHostile[param_info.index][0];
}

// Every case gets a fresh world, so damage done by one value cannot show up under another.
struct SafetyTest : ::testing::TestWithParam<const char*> {
  TestWorld world;
  std::string id(int64_t v) const { return std::to_string(v); }
};

TEST_P(SafetyTest, IdsOfEveryEndpointReadNothingForAHostileValue) {
  const std::string bad = GetParam();
  const std::string m = id(world.ids.master), d = id(world.ids.mixed_day), u = id(world.ids.crew),
                    p = id(world.ids.running_project);
  // Each row puts the bad value in one place and keeps the others valid, so an empty feed is owed
  // to that value alone. Several values begin with a 1: a parser that stopped at the first odd
  // character would read "1%00" as id 1 and might find a real row.
  const struct {
    const char* endpoint;
    std::string query;
  } feeds[] = {
      {"master_list.php", "idNum=" + bad + "&barName=past"},
      {"list_date.php", "idNum=" + u + "&barName=live&idMaster=" + bad},
      {"list_date.php", "idNum=" + u + "&barName=" + bad + "&idMaster=" + m},
      {"list.php", "idNum=" + u + "&barName=live&idDate=" + bad + "&idMaster=" + m},
      {"checkinrecord.php", "roles=1&crewnames=&idName=" + u + "&days=&projectid=" + bad},
      {"checkinrecord.php", "roles=1&crewnames=&idName=" + bad + "&days=&projectid=" + p},
      {"galleryrecord.php", "projectid=" + bad},
      {"report_record.php", "idName=" + u + "&days=&projectid=" + bad},
      {"sales_sku_record.php", "idName=" + bad + "&days=&projectid=" + p},
  };
  for (const auto& f : feeds) {
    const Reply reply = world.call(f.endpoint, f.query);
    // A bad id is answered like an unknown one, with status 200 and no records.
    EXPECT_EQ(reply.status, 200) << f.endpoint;
    EXPECT_TRUE(feed_records(reply.body).empty()) << f.endpoint << "?" << f.query;
  }
  // These endpoints answer with key-value fields instead of a feed and report failure as "no",
  // under `filename` or `status` depending on the endpoint.
  EXPECT_EQ(kv_fields(world.call("force_logout.php", "contact=" + bad).body)["filename"], "no");
  EXPECT_EQ(kv_fields(world.call("get_kpi.php", "projectid=" + bad).body)["status"], "no");
  EXPECT_EQ(kv_fields(world.call("notification.php", "barName=" + bad).body)["status"], "no");
  EXPECT_EQ(kv_fields(world.call("overview.php", "masterid=" + bad).body)["status"], "no");
  EXPECT_EQ(kv_fields(world.call("access.php", "onesignal=x&barName=" + bad + "&barPassword=" + bad)
                          .body)["filename"],
            "no");
  // Everything is still there.
  EXPECT_EQ(world.store->users().size(), 5u);
  EXPECT_EQ(world.store->masters_of(world.ids.crew).size(), 2u);
}

TEST_P(SafetyTest, AHostileTextIsStoredAndReadBackLiterally) {
  const std::string bad = GetParam();
  const std::string u = id(world.ids.crew), p = id(world.ids.running_project);
  // Decodes the value to get the text that should come back: "1%20OR%201%3D1" becomes "1 OR 1=1".
  const auto literal = FormFields::parse(std::string("v=") + bad)->get("v");
  // Text a feed cannot carry (a NUL) is refused; the rest must come back unchanged.
  const int expected = xml_carries(*literal) ? 200 : 400;
  ASSERT_EQ(world
                .call("update_quantity.php", "status=feedback&quantity=" + bad + "&idName=" + u +
                                                 "&days=2025-03-14&projectid=" + p)
                .status,
            expected);
  const auto records = feed_records(
      world.call("sales_sku_record.php", "idName=" + u + "&days=2025-03-14&projectid=" + p).body);
  ASSERT_EQ(records.size(), 1u);
  // After a refusal the field is empty, so nothing was stored, not even a shortened text.
  EXPECT_EQ(records[0].at("remarks"), expected == 200 ? *literal : std::string());
  EXPECT_EQ(world.store->users().size(), 5u);
  // The upload's label takes hostile text too, and never becomes a path.
  ASSERT_EQ(
      world
          .call("upload-multipart-v2.php",
                "cd=" + bad + "&pd=" + bad + "&user_id=photos&project_id=" + p + "&barName=" + bad,
                tiny_jpeg())
          .status,
      expected);
  const auto photos = world.store->photos(world.ids.running_project, PhotoKind::kGallery);
  // A refused upload must not leave a photo record behind either.
  ASSERT_EQ(photos.size(), expected == 200 ? 1u : 0u);
  if (expected == 200) {
    EXPECT_EQ(photos[0].label, *literal);
  }
}

// Runs both SafetyTest tests once for each entry of kHostile, so a new entry there needs no other
// change.
INSTANTIATE_TEST_SUITE_P(Values, SafetyTest, ::testing::ValuesIn(hostile_values()), hostile_name);

TEST(PhotoAddressTest, OnlyPhotosTheServerRecordedAreServed) {
  TestWorld world;
  ASSERT_EQ(world
                .call("upload-multipart-v2.php",
                      "cd=1&pd=2&user_id=photos&project_id=" +
                          std::to_string(world.ids.running_project) + "&barName=a.jpg",
                      tiny_jpeg())
                .status,
            200);
  // The name comes from the store, since the server's own record decides which photos can be
  // fetched.
  const std::string file =
      world.store->photos(world.ids.running_project, PhotoKind::kGallery)[0].file;
  EXPECT_EQ(world.service->handle("photos/" + file, Call{}).status, 200);
  // Tries paths that lead out of the photo folder, plain and percent-encoded, a name of the usual
  // shape that was never recorded, and the recorded name cut to its first 32 characters. Only the
  // exact recorded name may match, so each gets 404.
  for (const std::string& name :
       {std::string("../kestrum.db"), std::string("..%2Fkestrum.db"), std::string("/etc/passwd"),
        std::string("photos/../../kestrum.db"), file + "/../../kestrum.db",
        std::string(32, 'a') + ".jpg", file.substr(0, 32), std::string("kestrum.db"),
        std::string("")}) {
    EXPECT_EQ(world.service->handle("photos/" + name, Call{}).status, 404) << name;
  }
  EXPECT_EQ(world.service->handle("no_such.php", Call{}).status, 404);
}

}  // namespace
}  // namespace kestrum::server::testing
