// Entries whose text a feed cannot carry are refused and stored nowhere; rows stored
// before that check are written replaced, so no feed is ever broken.
#include <gtest/gtest.h>

#include "test_world.h"
#include "util/xml_text.h"

namespace kestrum::server::testing {
namespace {

// Pairs one text with whether a feed can carry it. The same rows drive two kinds of test: the
// first calls xml_carries and xml_safe directly, and the second sends the rows with carried set to
// false through the endpoints and then looks in the store. A row added here is therefore checked
// at both levels without further code.
struct TextCase {
  const char* name;
  std::string text;
  bool carried;
};

// The NUL row passes a length of 3, because a string built from the bare literal would end after
// "a". The last carried row is U+FFFD, which is also the replacement character, so replacing must
// leave it as it is.
const TextCase kTexts[] = {
    {"plain", "Busy, then quiet.", true},
    {"tab, line feed, carriage return", "a\tb\nc\rd", true},
    {"accents and emoji", "caf\xC3\xA9 \xF0\x9F\x98\x80", true},
    {"last BMP character before the non-characters", "\xEF\xBF\xBD", true},
    {"NUL", std::string("a\0b", 3), false},
    {"C0 control", "a\x01z", false},
    {"escape", "\x1B[31m", false},
    {"truncated sequence", "caf\xC3", false},
    {"overlong slash", "\xC0\xAF", false},
    {"lone continuation byte", "\x80", false},
    {"surrogate", "\xED\xA0\x80", false},
    {"U+FFFE", "\xEF\xBF\xBE", false},
    {"U+FFFF", "\xEF\xBF\xBF", false},
};

// Encodes every byte, even plain letters, so that controls, NUL and broken UTF-8 get through the
// query and the form body to the endpoint's own check. "a\x01z" becomes "%61%01%7A".
std::string percent(const std::string& text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    // Plain char may be signed, and a byte such as 0xC3 would then give a negative index. As
    // unsigned it gives 12 and 3, hence "%C3".
    const auto b = static_cast<unsigned char>(c);
    out += '%';
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

TEST(XmlTextTest, TellsWhatADocumentCanCarryAndReplacesTheRest) {
  for (const auto& c : kTexts) {
    EXPECT_EQ(xml_carries(c.text), c.carried) << c.name;
    const std::string safe = xml_safe(c.text);
    EXPECT_TRUE(xml_carries(safe)) << c.name;
    if (c.carried) {
      EXPECT_EQ(safe, c.text) << c.name;
    } else {
      // Looks for U+FFFD, so text that merely had its bad bytes dropped would fail.
      EXPECT_NE(safe.find("\xEF\xBF\xBD"), std::string::npos) << c.name;
    }
  }
  // A NUL is replaced, never the end of the value.
  EXPECT_EQ(xml_safe(std::string("a\0b", 3)),
            "a\xEF\xBF\xBD"
            "b");
}

struct FeedSafetyTest : ::testing::Test {
  TestWorld world;
  std::string id(int64_t v) const { return std::to_string(v); }
  std::string day_feed(const char* feed) {
    return world
        .call(feed, "idName=" + id(world.ids.crew) +
                        "&days=&projectid=" + id(world.ids.running_project) + "&1")
        .body;
  }
  Reply feedback(const std::string& encoded, const std::string& body = "cd=12&un=Ann") {
    return world.call("update_quantity.php",
                      "status=feedback&quantity=" + encoded + "&idName=" + id(world.ids.crew) +
                          "&days=2025-03-14&projectid=" + id(world.ids.running_project),
                      body);
  }
};

TEST_F(FeedSafetyTest, AnEntryAFeedCannotCarryIsRefusedAndStoredNowhere) {
  for (const auto& c : kTexts) {
    if (c.carried) continue;
    const Reply in_value = feedback(percent(c.text));
    EXPECT_EQ(in_value.status, 400) << c.name;
    EXPECT_EQ(kv_fields(in_value.body)["status"], "no") << c.name;
    // Here the quantity is acceptable and only the name is bad, so the refusal must come from the
    // name.
    EXPECT_EQ(feedback("fine", "cd=12&un=" + percent(c.text)).status, 400) << c.name;
    const Reply upload = world.call("upload-multipart-v2.php",
                                    "user_id=photos&project_id=" + id(world.ids.running_project) +
                                        "&barName=" + percent(c.text),
                                    tiny_jpeg());
    EXPECT_EQ(upload.status, 400) << c.name;
  }
  // Has to run before the accepted entry below, which puts a day value into the same project.
  EXPECT_TRUE(world.store->day_values(world.ids.running_project).empty());
  EXPECT_TRUE(world.store->photos(world.ids.running_project, PhotoKind::kGallery).empty());
  // What a feed can carry goes in, and both feeds stay whole.
  ASSERT_EQ(feedback(percent("caf\xC3\xA9\tline\nnext")).status, 200);
  for (const char* feed : {"sales_sku_record.php", "report_record.php"}) {
    const std::string body = day_feed(feed);
    EXPECT_TRUE(xml_carries(body)) << feed;
    EXPECT_NE(body.find("caf\xC3\xA9"), std::string::npos) << feed;
  }
}

TEST_F(FeedSafetyTest, ARowStoredBeforeTheCheckIsWrittenReplacedNotCutOrBroken) {
  // As an older server stored it, bypassing the endpoint's check: only SQLite has such rows.
  if (world.postgres()) GTEST_SKIP() << "PostgreSQL text holds no NUL; no older server wrote it";
  // The length is spelled out because of the NUL: 6 + 1 + 5 + 1 + 1 + 3 + 4 = 21 bytes.
  const std::string stored = std::string("before\0after\x01 \xEF\xBF\xBF end", 21);
  DayValueUpdate update{world.ids.running_project,
                        {"2025-03-14", "feedback", "", stored},
                        world.ids.crew,
                        "Ann\x02 Crew",
                        "12",
                        world.clock.now_ms()};
  ASSERT_TRUE(world.store->save_day_value(update));
  for (const char* feed : {"sales_sku_record.php", "report_record.php"}) {
    const std::string body = day_feed(feed);
    EXPECT_TRUE(xml_carries(body)) << feed;
  }
  const auto records = feed_records(day_feed("report_record.php"));
  ASSERT_FALSE(records.empty());
  // One replacement stands for each bad character: the three bytes of U+FFFF give one, not three.
  // The literal is split because the "a" of "after" would otherwise be read as part of the hex
  // escape.
  EXPECT_EQ(records.back().at("remarks"),
            "before\xEF\xBF\xBD"
            "after\xEF\xBF\xBD \xEF\xBF\xBD end");
}

}  // namespace
}  // namespace kestrum::server::testing
