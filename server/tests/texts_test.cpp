// Notifications, overviews, the KPI refresh, and the admin commands that write them.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/admin_commands.h"
#include "test_world.h"

namespace kestrum::server::testing {
namespace {

// A test gets a fresh seeded world plus two string streams that stand in for the admin tool's
// output. The streams come before io because io is built from them.
struct TextsTest : ::testing::Test {
  TestWorld world;
  std::ostringstream out, err;
  AdminIo io{out, err};
  std::string id(int64_t v) const { return std::to_string(v); }
};

TEST_F(TextsTest, NotificationsAreOneHtmlListNewestFirstWithTheirCount) {
  // The whole map is compared, so with nothing to show the answer is a lone status field, without
  // a count or a list.
  EXPECT_EQ(kv_fields(world.call("notification.php", "barName=" + id(world.ids.crew) + "&1").body),
            (std::map<std::string, std::string>{{"status", "no"}}));
  ASSERT_EQ(admin_notify(*world.store, world.clock, world.ids.crew, "<b>First</b>", io), 0);
  // One hour is 3,600,000 ms, which takes the clock from 12:00 to 13:00. The two notifications
  // then have different times to be ordered by, and the later one can be recognised by its printed
  // hour.
  world.clock.advance(3600000);
  ASSERT_EQ(admin_notify(*world.store, world.clock, world.ids.crew, "Second & last", io), 0);
  admin_notify(*world.store, world.clock, world.ids.moderator, "Not for the crew", io);
  const auto fields =
      kv_fields(world.call("notification.php", "barName=" + id(world.ids.crew) + "&1").body);
  EXPECT_EQ(fields.at("status"), "yes");
  EXPECT_EQ(fields.at("numbers"), "2");
  const std::string& html = fields.at("name");
  // A smaller position means earlier in the list, so the newer text has to come first. Both texts
  // are searched for exactly as they were given, tags and ampersand included, so the list must
  // carry them as HTML and not escaped.
  EXPECT_LT(html.find("Second & last"), html.find("<b>First</b>"));
  EXPECT_NE(html.find("14 Mar 2025 13:00"), std::string::npos);
  EXPECT_EQ(html.find("Not for the crew"), std::string::npos);
  EXPECT_NE(admin_notify(*world.store, world.clock, 9999, "x", io), 0);
}

TEST_F(TextsTest, TheOverviewIsTheMasterEventsTitleAndHtml) {
  auto fields =
      kv_fields(world.call("overview.php", "masterid=" + id(world.ids.master) + "&1").body);
  // With no overview written yet, title and name are still present but empty. Reading them with
  // at() would throw if the answer left them out.
  EXPECT_EQ(fields.at("status"), "no");
  EXPECT_EQ(fields.at("title"), "");
  EXPECT_EQ(fields.at("name"), "");
  ASSERT_EQ(admin_overview(*world.store, world.ids.master, "Our fair", "<p>Hi</p>", io), 0);
  // A second write for the same master event replaces the first, so the answer below holds the
  // later title and HTML.
  ASSERT_EQ(admin_overview(*world.store, world.ids.master, "Our fair, again", "<p>Hello</p>", io),
            0);
  fields = kv_fields(world.call("overview.php", "masterid=" + id(world.ids.master) + "&1").body);
  EXPECT_EQ(fields.at("status"), "yes");
  EXPECT_EQ(fields.at("title"), "Our fair, again");
  EXPECT_EQ(fields.at("name"), "<p>Hello</p>");
  // The app sends "undefined" before any master event was opened.
  EXPECT_EQ(kv_fields(world.call("overview.php", "masterid=undefined&1").body).at("status"), "no");
  EXPECT_NE(admin_overview(*world.store, 9999, "t", "h", io), 0);
}

TEST_F(TextsTest, AdminCommandsChangeWhatTheCheckAndForceLogoutAnswer) {
  ASSERT_EQ(admin_version(*world.store, "2.0.1", io), 0);
  ASSERT_EQ(admin_check_flag(*world.store, "no", io), 0);
  // Both refused commands come after the accepted ones. The check below still reads 2.0.1 and no,
  // which shows that a refused value does not overwrite the stored one.
  EXPECT_NE(admin_check_flag(*world.store, "maybe", io), 0);
  EXPECT_NE(admin_version(*world.store, "", io), 0);
  const auto check = kv_fields(world.call("checker.php", "").body);
  EXPECT_EQ(check.at("kestrum"), "2.0.1");
  EXPECT_EQ(check.at("filename"), "no");
  ASSERT_EQ(admin_signout(*world.store, world.ids.crew, io), 0);
  EXPECT_EQ(kv_fields(world.call("force_logout.php", "contact=" + id(world.ids.crew)).body)
                .at("filename"),
            "no");
  EXPECT_NE(admin_signout(*world.store, 9999, io), 0);
}

TEST_F(TextsTest, UserAddChecksWhatTheLoginFormCanTypeAndRefusesTakenAddresses) {
  EXPECT_EQ(admin_user_add(*world.store, "new@test.kestrum", "Nia New", 2, "NEW.PASS_1", io), 0);
  // %40 is the encoded @ sign. The account was added in lower case and signs in here in upper
  // case, so the case of the address must not matter.
  const auto fields = kv_fields(
      world.call("access.php", "onesignal=null&barName=NEW%40TEST.KESTRUM&barPassword=NEW.PASS_1")
          .body);
  EXPECT_EQ(fields.at("role"), "2");
  EXPECT_EQ(fields.at("username"), "Nia New");
  // After the taken address, each row breaks one rule: a role of 4, a lower-case password, a
  // password with a space, an empty password, and an address with a space.
  const struct {
    const char* email;
    int role;
    const char* password;
  } refused[] = {
      {"NEW@TEST.KESTRUM", 1, "OTHER.1"},  // taken, in another case
      {"x@test.kestrum", 4, "PASS"},       {"x@test.kestrum", 1, "lower"},
      {"x@test.kestrum", 1, "WITH SPACE"}, {"x@test.kestrum", 1, ""},
      {"with space@test", 1, "PASS"},
  };
  for (const auto& r : refused) {
    EXPECT_NE(admin_user_add(*world.store, r.email, "X", r.role, r.password, io), 0) << r.email;
  }
  // The listing gets a stream of its own, so the searches below cannot match text that earlier
  // commands wrote to out. Encoded Argon2 hashes begin with $argon2, so finding none means that no
  // password hash is printed.
  std::ostringstream listing;
  admin_user_list(*world.store, AdminIo{listing, err});
  EXPECT_NE(listing.str().find("new@test.kestrum\trole 2\tNia New"), std::string::npos);
  EXPECT_EQ(listing.str().find("$argon2"), std::string::npos);
}

TEST_F(TextsTest, TheKpiOfAnUnknownProjectIsRefused) {
  EXPECT_EQ(kv_fields(world.call("get_kpi.php", "projectid=9999").body),
            (std::map<std::string, std::string>{{"status", "no"}}));
}

}  // namespace
}  // namespace kestrum::server::testing
