/*
 * Walks from the master list through a day to one project and checks the page against the role the
 * test was started with. Navigation goes by list rows, while the checks of the page look under
 * `inner_text`, so a list row with the same title is not what they read. The parameterised tests
 * run for roles 1 to 3; the same-title test runs once as role 1 and tells two equal titles apart
 * by position and by their texts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_session_fixture.h"

// The project page over real HTTP, as each of the three demo roles sees it: the texts,
// which buttons show and how dimmed, the map link, a project that has not started, the
// two stands of one title, and back to the project list.
namespace kestrum::e2e {
namespace {

constexpr const char* kRoadshow = "Brightline Granola Roadshow";
constexpr const char* kEastgate = "Eastgate Shopping Centre";
constexpr const char* kLakeside = "Lakeside Expo Hall B";
constexpr const char* kPopUp = "Pop-up Tasting Stand";
constexpr const char* kEastgateMap =
    "https://www.openstreetmap.org/?mlat=52.3603&mlon=4.9355#map=18/52.3603/4.9355";

class ProjectPageFlow : public AppSessionTest, public ::testing::WithParamInterface<int> {
 protected:
  static bool tap_row(DriverClient& app, const std::string& title) {
    const bool tapped = app.ok({{"cmd", "tap"}, {"name", title}, {"under", "row_container"}});
    settle(app, 700);
    return tapped;
  }
  static bool tap(DriverClient& app, const std::string& name) {
    return app.ok({{"cmd", "tap"}, {"name", name}, {"under", "inner_text"}});
  }
  // A missing element becomes an empty object, so reading a field from it gives the caller's
  // default: an empty text, false for shown, 0.0 for alpha.
  static Json element(DriverClient& app, const std::string& name) {
    const Json found = app.find(name, "inner_text");
    return found.empty() ? Json::object() : found.front();
  }
  static std::string text(DriverClient& app, const std::string& name) {
    return element(app, name).value("text", "");
  }
  static bool tap_after_scrolling(DriverClient& app, const std::string& name) {
    return tap_below_fold(app, name, "inner_text");
  }
  static std::vector<std::string> opened(DriverClient& app) {
    return app.send({{"cmd", "opened"}}).value("urls", std::vector<std::string>{});
  }
  // `day` counts from zero among the titles listed once the roadshow is open; day 2 therefore
  // needs at least three titles, which is checked before indexing.
  void open_day(DriverClient& app, size_t day) {
    ASSERT_TRUE(tap_row(app, kRoadshow));
    const std::vector<std::string> days = titles(app);
    ASSERT_GT(days.size(), day);
    ASSERT_TRUE(tap_row(app, days[day]));
  }
};

TEST_P(ProjectPageFlow, OpensTheProjectAsTheRoleSeesItAndGoesBackToTheList) {
  const int role = GetParam();
  DriverClient& app = signed_in(role);
  open_day(app, 1);  // today
  ASSERT_TRUE(tap_row(app, kEastgate)) << app.error();

  EXPECT_TRUE(app.shown("inner").is_object());
  EXPECT_EQ(text(app, "titleName"), kEastgate);
  EXPECT_NE(text(app, "Moderator").find("Operations KPI target "), std::string::npos);
  EXPECT_NE(text(app, "Moderator").find("Moderator by Maya Santos"), std::string::npos);
  EXPECT_EQ(text(app, "Crew"), "Crew members, Who's coming.");
  EXPECT_EQ(app.find("Crews", "inner_text").size(), 9u);
  const auto shown = [&](const char* name) { return element(app, name).value("shown", false); };
  const auto alpha = [&](const char* name) { return element(app, name).value("alpha", 0.0); };
  // Role 1 has all four of these, role 2 just the report, role 3 all but the report.
  EXPECT_EQ(shown("report_button"), role != 3);
  EXPECT_EQ(shown("checkin_button"), role != 2);
  EXPECT_EQ(shown("checkinRecord"), role != 2);
  EXPECT_EQ(shown("sales_button"), role != 2);
  EXPECT_DOUBLE_EQ(alpha("gallery_button"), 1);
  // For role 2 the camera button is dimmed to 0.3, not hidden, and its text describes the photos
  // without asking for any.
  EXPECT_DOUBLE_EQ(alpha("camera_button"), role == 2 ? 0.3 : 1);
  EXPECT_DOUBLE_EQ(alpha("address_button"), 1);
  EXPECT_EQ(text(app, "camera_"), role == 2
                                      ? "Photos\nPhotos taken during the operations."
                                      : "Photos\nBe sure to take photos during the operations.");

  ASSERT_TRUE(tap_after_scrolling(app, "address_button"));
  settle(app, 300);
  // Exactly one address is expected: a tap that opened the map twice would fail.
  EXPECT_EQ(opened(app), std::vector<std::string>{kEastgateMap});
  EXPECT_TRUE(app.shown("inner").is_object());  // the app stays on the page

  back(app);
  EXPECT_FALSE(app.shown("inner").is_object());
  // The project's own title tells this list from the list of days one level up.
  const std::vector<std::string> projects = titles(app);
  EXPECT_NE(std::find(projects.begin(), projects.end(), kEastgate), projects.end());
  EXPECT_TRUE(app.shown("live_btn").is_object());
}

TEST_P(ProjectPageFlow, AProjectNotStartedShowsItsActionsDimmedAndInert) {
  const int role = GetParam();
  DriverClient& app = signed_in(role);
  open_day(app, 2);  // in three days
  ASSERT_TRUE(tap_row(app, kLakeside)) << app.error();
  // Holds just the buttons the role can see: role 1 has three, role 2 camera and report, role 3
  // camera and check-in.
  std::vector<const char*> dimmed = {"camera_button"};
  if (role != 3) dimmed.push_back("report_button");
  if (role != 2) dimmed.push_back("checkin_button");
  for (const char* name : dimmed) {
    EXPECT_DOUBLE_EQ(element(app, name).value("alpha", 0.0), 0.3) << name;
    // The default is true so that a button without the field fails instead of passing as disabled.
    EXPECT_FALSE(element(app, name).value("enabled", true)) << name;
  }
  EXPECT_DOUBLE_EQ(element(app, "gallery_button").value("alpha", 0.0), 1);
  // Throws away the lines logged so far, leaving the check below with those the camera tap caused.
  app.log_lines();
  ASSERT_TRUE(tap(app, "camera_button")) << app.error();
  settle(app, 700);
  EXPECT_TRUE(app.log_lines().empty());
  EXPECT_TRUE(app.shown("inner").is_object());
  ASSERT_TRUE(tap_after_scrolling(app, "address_button"));
  settle(app, 300);
  EXPECT_TRUE(opened(app).empty());
}

INSTANTIATE_TEST_SUITE_P(Roles, ProjectPageFlow, ::testing::Values(1, 2, 3),
                         [](const auto& param_info) {
                           return "Role" + std::to_string(param_info.param);
                         });

// A suite of its own for a test that runs without a role parameter; GetParam() must not be called
// in it.
class SameTitleFlow : public ProjectPageFlow {};

TEST_F(SameTitleFlow, TheTwoStandsOfOneTitleEachOpenTheirOwnPage) {
  DriverClient& app = signed_in(1);
  open_day(app, 1);
  // The first stand of the title is in view; the second only once the list is dragged up.
  ASSERT_TRUE(tap_row(app, kPopUp));
  const std::string first = text(app, "Moderator");
  back(app);
  drag_up(app);
  Json second;
  // The name fits both stands, so the last match on show after the drag is taken and then tapped
  // by position. If none is on show, `second` stays null and the next assertion stops the test.
  for (const Json& row : app.find(kPopUp, "row_container")) {
    if (row.value("shown", false)) second = row;
  }
  ASSERT_TRUE(second.is_object());
  const Json bounds = second["bounds"];
  const double y = bounds.value("y", 0.0) + bounds.value("height", 0.0) / 2;
  ASSERT_LT(y, 800);
  ASSERT_TRUE(app.ok({{"cmd", "tap"}, {"x", 240}, {"y", y}}));
  settle(app, 700);
  EXPECT_EQ(text(app, "titleName"), kPopUp);
  const std::string other = text(app, "Moderator");
  EXPECT_NE(other, first);
  // Their own figures: one stand at 30 of 120, the other at 80 of 80.
  const std::string both = first + "|" + other;
  // Searching the joined texts leaves open which stand had which figures.
  EXPECT_NE(both.find("30 / 120"), std::string::npos) << both;
  EXPECT_NE(both.find("80 / 80"), std::string::npos) << both;
}

}  // namespace
}  // namespace kestrum::e2e
