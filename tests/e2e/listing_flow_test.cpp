#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_session_fixture.h"

// The listing over real HTTP: masters, days and projects of the demo, the tabs and back,
// a scroll that opens nothing, and the overlay's countdown and retry when the server
// stops answering or goes away.
namespace kestrum::e2e {
namespace {

constexpr const char* kCitrus = "Citrus Fizz Sampling Week";
constexpr const char* kRoadshow = "Brightline Granola Roadshow";
constexpr const char* kHarbour = "Harbour Mall Grand Opening";

class ListingFlowTest : public AppSessionTest {
 protected:
  static bool tap_row(DriverClient& app, const std::string& title) {
    return app.ok({{"cmd", "tap"}, {"name", title}, {"under", "row_container"}});
  }
  static bool tap(DriverClient& app, const std::string& name) {
    return app.ok({{"cmd", "tap"}, {"name", name}});
  }
  static bool shown(DriverClient& app, const std::string& name) {
    return app.shown(name).is_object();
  }
};

TEST_F(ListingFlowTest, DrillsDownThroughTheDemoEventsAndBack) {
  DriverClient& app = signed_in();
  const std::vector<std::string> masters = titles(app);
  ASSERT_EQ(masters.size(), 3u);
  EXPECT_TRUE(shown(app, "master_list"));

  ASSERT_TRUE(tap_row(app, kCitrus)) << app.error();
  settle(app, 700);
  const std::vector<std::string> live_days = titles(app);
  ASSERT_FALSE(live_days.empty());
  EXPECT_TRUE(shown(app, "back_button"));
  EXPECT_FALSE(shown(app, "master_list"));

  ASSERT_TRUE(tap(app, "past_btn"));
  settle(app, 700);
  const std::vector<std::string> past_days = titles(app);
  ASSERT_FALSE(past_days.empty());
  EXPECT_NE(past_days, live_days);

  ASSERT_TRUE(tap_row(app, past_days.front()));
  settle(app, 700);
  const Json rings = app.find("percent_stage", "row_container");
  ASSERT_FALSE(rings.empty());
  for (const Json& ring : rings) EXPECT_NE(ring.value("text", "").find('%'), std::string::npos);
  EXPECT_NE(app.find("actual_", "row_container").front().value("text", "").find(" / "),
            std::string::npos);

  ASSERT_TRUE(tap(app, "back_button"));
  settle(app, 700);
  EXPECT_EQ(titles(app), past_days);
  ASSERT_TRUE(tap(app, "back_button"));
  settle(app, 700);
  EXPECT_EQ(titles(app), masters);
  EXPECT_TRUE(shown(app, "master_list"));
  EXPECT_FALSE(shown(app, "back_button"));

  // The master with past days only has nothing on the live tab.
  ASSERT_TRUE(tap_row(app, kHarbour));
  settle(app, 700);
  EXPECT_TRUE(titles(app).empty());
  EXPECT_TRUE(shown(app, "no_live_event"));
}

TEST_F(ListingFlowTest, AScrollOnTheLongDayOpensNothing) {
  DriverClient& app = signed_in();
  ASSERT_TRUE(tap_row(app, kRoadshow));
  settle(app, 700);
  // Today's day is the long one.
  std::string longest;
  size_t most = 0;
  for (const std::string& day : titles(app)) {
    ASSERT_TRUE(tap_row(app, day));
    settle(app, 700);
    if (titles(app).size() > most) {
      most = titles(app).size();
      longest = day;
    }
    ASSERT_TRUE(tap(app, "back_button"));
    settle(app, 700);
  }
  ASSERT_GE(most, 10u);
  ASSERT_TRUE(tap_row(app, longest));
  settle(app, 700);
  app.log_lines();  // from here on, only what the drag causes
  app.ok({{"cmd", "press"}, {"x", 240}, {"y", 700}});
  for (int y = 680; y >= 300; y -= 40) app.ok({{"cmd", "move"}, {"x", 240}, {"y", y}});
  app.ok({{"cmd", "release"}, {"x", 240}, {"y", 300}});
  settle(app, 300);
  // Nothing opened: no request went out, the rows are still the day's projects.
  for (const std::string& line : app.log_lines())
    EXPECT_NE(line, "request from server") << "a drag opened a row";
  EXPECT_EQ(titles(app).size(), most);
  const Json first = app.find("row_face", "row_container").front();
  EXPECT_LT(first.at("bounds").value("y", 0.0), 150.0) << "the list did not scroll";

  // Once the fling has run out, a tap opens the row under the finger: one the drag brought
  // into view, whose title and figures the project page then shows.
  app.ok({{"cmd", "advance"}, {"ms", 2500}});
  const Json rows = app.find("row_face", "row_container");
  const Json figures = app.find("actual_", "row_container");
  const std::vector<std::string> names = titles(app);
  ASSERT_EQ(rows.size(), names.size());
  ASSERT_EQ(figures.size(), names.size());
  size_t picked = names.size();
  for (size_t i = 0; i < rows.size(); ++i) {
    const Json& bounds = rows[i].at("bounds");
    // Below the header and the rows that were in view before the drag.
    if (i >= 5 && bounds.value("y", 0.0) > 250 &&
        bounds.value("y", 0.0) + bounds.value("height", 0.0) < 750) {
      picked = i;
      break;
    }
  }
  ASSERT_LT(picked, names.size()) << "no row the drag brought into view lies in the middle";
  const Json& bounds = rows[picked].at("bounds");
  const double y = bounds.value("y", 0.0) + bounds.value("height", 0.0) / 2;
  ASSERT_TRUE(app.ok({{"cmd", "tap"}, {"x", 240}, {"y", y}})) << app.error();
  settle(app, 700);
  ASSERT_TRUE(shown(app, "inner")) << "the tap opened no project";
  const Json title = app.find("titleName", "inner_text");
  ASSERT_FALSE(title.empty());
  EXPECT_EQ(title.front().value("text", ""), names[picked]);
  const Json moderator = app.find("Moderator", "inner_text");
  ASSERT_FALSE(moderator.empty());
  const std::string row_figures = figures[picked].value("text", "");
  EXPECT_NE(moderator.front().value("text", "").find(row_figures), std::string::npos)
      << "the page shows other figures than the row tapped (" << row_figures << ")";
}

TEST_F(ListingFlowTest, AStalledServerCountsDownThenTheRetryBringsTheDays) {
  DriverClient& app = signed_in();
  app.log_lines();
  ASSERT_TRUE(server_->pause());
  ASSERT_TRUE(tap_row(app, kCitrus));
  app.ok({{"cmd", "advance"}, {"ms", 3000}});
  EXPECT_EQ(app.shown("seconds_").value("text", ""), "9");
  app.ok({{"cmd", "advance"}, {"ms", 9000}});
  EXPECT_TRUE(shown(app, "mc_retry"));
  const auto lines = app.log_lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Time's Up!"), lines.end());

  ASSERT_TRUE(server_->resume());
  settle(app, 300);  // the first answer arrives now, and is ignored
  EXPECT_TRUE(shown(app, "mc_retry"));
  ASSERT_TRUE(tap(app, "retry_button"));
  settle(app, 700);
  EXPECT_FALSE(titles(app).empty());
  EXPECT_FALSE(shown(app, "checking"));
}

TEST_F(ListingFlowTest, AServerGoneOffersTheRetryWithTheErrorIconAndARestartBringsTheList) {
  DriverClient& app = signed_in();
  server_->kill();
  ASSERT_TRUE(tap_row(app, kCitrus));
  settle(app, 200);
  EXPECT_TRUE(shown(app, "mc_retry"));
  EXPECT_EQ(app.shown("error_icon").value("state", 0), 2);

  ASSERT_TRUE(server_->restart()) << server_->error();
  ASSERT_TRUE(tap(app, "retry_button"));
  settle(app, 700);
  EXPECT_FALSE(titles(app).empty());
}

}  // namespace
}  // namespace kestrum::e2e
