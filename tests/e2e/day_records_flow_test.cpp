#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_session_fixture.h"

// The sales and stock page and the daily report over real HTTP: a figure typed and sent on
// the one shows in the other; with the server gone, the row goes back to idle.
namespace kestrum::e2e {
namespace {

constexpr const char* kRoadshow = "Brightline Granola Roadshow";
constexpr const char* kEastgate = "Eastgate Shopping Centre";

class DayRecordsFlow : public AppSessionTest {
 protected:
  static bool tap(DriverClient& app, const std::string& name, const std::string& under) {
    return app.ok({{"cmd", "tap"}, {"name", name}, {"under", under}});
  }
  static std::vector<std::string> texts(DriverClient& app, const std::string& name) {
    std::vector<std::string> out;
    for (const Json& node : app.find(name, "checkinRecord_inter")) {
      out.push_back(node.value("text", ""));
    }
    return out;
  }
  static bool has(const std::vector<std::string>& all, const std::string& text) {
    return std::find(all.begin(), all.end(), text) != all.end();
  }
  DriverClient& open_project() {
    DriverClient& app = launch();
    EXPECT_EQ(app.wait_for_screen(2, kStartupLimitMs), 2);
    sign_in(app, account(1));
    settle(app, 1200);
    EXPECT_TRUE(tap(app, kRoadshow, "row_container")) << app.error();
    settle(app, 700);
    std::vector<std::string> days;
    for (const Json& node : app.find("titlename_", "row_container"))
      if (node.value("shown", false)) days.push_back(node.value("text", ""));
    EXPECT_GT(days.size(), 1u);
    if (days.size() > 1) tap(app, days[1], "row_container");
    settle(app, 700);
    EXPECT_TRUE(tap(app, kEastgate, "row_container")) << app.error();
    settle(app, 700);
    return app;
  }
  // The records buttons lie below the fold: a direct call through the node is not offered,
  // so the content is dragged until the button can be tapped.
  static bool open_records(DriverClient& app, const std::string& button) {
    for (int i = 0; i < 6; ++i) {
      if (tap(app, button, "inner_text")) {
        settle(app, 1200);
        return true;
      }
      app.ok({{"cmd", "press"}, {"x", 240}, {"y", 740}});
      for (int y = 700; y >= 140; y -= 40) {
        app.ok({{"cmd", "move"}, {"x", 240}, {"y", y}});
        app.ok({{"cmd", "advance"}, {"ms", 16}});
      }
      app.ok({{"cmd", "release"}, {"x", 240}, {"y", 140}});
      app.ok({{"cmd", "advance"}, {"ms", 2500}});
    }
    return false;
  }
};

TEST_F(DayRecordsFlow, AFigureSentOnTheSalesPageShowsInTheReport) {
  DriverClient& app = open_project();
  ASSERT_TRUE(open_records(app, "sales_button")) << app.error();
  ASSERT_FALSE(texts(app, "quantity").empty());
  ASSERT_TRUE(app.ok({{"cmd", "focus"}, {"name", "quantity"}})) << app.error();
  ASSERT_TRUE(app.ok({{"cmd", "type"}, {"text", "987"}})) << app.error();
  ASSERT_TRUE(app.ok({{"cmd", "blur"}}));
  ASSERT_TRUE(tap(app, "update_button", "checkinRecord_inter")) << app.error();
  settle(app, 300);
  const Json done = app.find("done", "checkinRecord_inter");
  bool done_shown = false;
  for (const Json& node : done) done_shown = done_shown || node.value("shown", false);
  EXPECT_TRUE(done_shown);
  settle(app, 2100);
  ASSERT_TRUE(app.ok({{"cmd", "tap"}, {"name", "back_button"}}));
  settle(app, 700);
  ASSERT_TRUE(open_records(app, "report_button")) << app.error();
  EXPECT_TRUE(has(texts(app, "quantity"), "987"));
  EXPECT_TRUE(has(texts(app, "titleName"), "Total Sales"));
  settle(app, 1200);
  EXPECT_FALSE(app.find("bar", "checkinRecord_inter").empty());
}

TEST_F(DayRecordsFlow, WithTheServerStoppedTheRowReturnsToIdleKeepingTheFigure) {
  DriverClient& app = open_project();
  ASSERT_TRUE(open_records(app, "sales_button")) << app.error();
  server_->stop();
  ASSERT_TRUE(app.ok({{"cmd", "focus"}, {"name", "quantity"}})) << app.error();
  ASSERT_TRUE(app.ok({{"cmd", "type"}, {"text", "55"}}));
  ASSERT_TRUE(app.ok({{"cmd", "blur"}}));
  ASSERT_TRUE(tap(app, "update_button", "checkinRecord_inter")) << app.error();
  settle(app, 1000);
  EXPECT_TRUE(has(texts(app, "quantity"), "55"));
  const Json buttons = app.find("update_button", "checkinRecord_inter");
  ASSERT_FALSE(buttons.empty());
  EXPECT_TRUE(buttons.front().value("shown", false));
}

}  // namespace
}  // namespace kestrum::e2e
