#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_session_fixture.h"

// The sales and stock page and the daily report over real HTTP: a figure and a sentence typed
// and sent on the one show in the other; a past day's report grows its chart; with the server
// gone, the row goes back to idle. Screenshots of each state at scale 1 and 2 go to
// KESTRUM_DAY_SHOTS when that is set.
namespace kestrum::e2e {
namespace {

constexpr const char* kRoadshow = "Brightline Granola Roadshow";
constexpr const char* kEastgate = "Eastgate Shopping Centre";
constexpr const char* kPage = "checkinRecord_inter";
// Letters, digits, spaces and every mark the remarks box takes.
constexpr const char* kRemarks = "Busy morning, 40 samples by 10am! Ask @desk?";

// The window's part below the header, in stage points.
constexpr double kHeaderBottom = 160;
constexpr double kWindowBottom = 790;

struct Bounds {
  double x = 0, y = 0, width = 0, height = 0;
  double centre_x() const { return x + width / 2; }
  double centre_y() const { return y + height / 2; }
};

class DayRecordsFlow : public AppSessionTest {
 protected:
  static bool tap(DriverClient& app, const std::string& name, const std::string& under) {
    return app.ok({{"cmd", "tap"}, {"name", name}, {"under", under}});
  }
  static std::vector<std::string> texts(DriverClient& app, const std::string& name,
                                        const std::string& under = kPage) {
    std::vector<std::string> out;
    for (const Json& node : app.find(name, under)) out.push_back(node.value("text", ""));
    return out;
  }
  static bool has(const std::vector<std::string>& all, const std::string& text) {
    return std::find(all.begin(), all.end(), text) != all.end();
  }
  // The `index`-th node called `name` under `under`, in the page's order; null when none.
  static Json nth(DriverClient& app, const std::string& name, const std::string& under,
                  size_t index) {
    const Json all = app.find(name, under);
    return index < all.size() ? all[index] : Json();
  }
  static bool shown(const Json& node) { return node.is_object() && node.value("shown", false); }
  static Bounds bounds_of(const Json& node) {
    if (!node.is_object() || !node.contains("bounds")) return {};
    const Json& b = node["bounds"];
    return {b.value("x", 0.0), b.value("y", 0.0), b.value("width", 0.0), b.value("height", 0.0)};
  }

  // A slow drag of the content by `dy`, held still before the finger lifts so it does not
  // fling.
  static void drag(DriverClient& app, double dy) {
    const double from = dy < 0 ? 620 : 220;
    app.ok({{"cmd", "press"}, {"x", 240}, {"y", from}});
    constexpr int kSteps = 20;
    for (int i = 1; i <= kSteps; ++i) {
      app.ok({{"cmd", "move"}, {"x", 240}, {"y", from + dy * i / kSteps}});
      app.ok({{"cmd", "advance"}, {"ms", 16}});
    }
    app.ok({{"cmd", "advance"}, {"ms", 200}});
    app.ok({{"cmd", "release"}, {"x", 240}, {"y", from + dy}});
    app.ok({{"cmd", "advance"}, {"ms", 1500}});
  }
  // Drags the page until the whole node stands in the window below the header; its bounds
  // then.
  static Bounds bring_into_view(DriverClient& app, const std::string& name,
                                const std::string& under, size_t index) {
    for (int i = 0; i < 12; ++i) {
      const Bounds b = bounds_of(nth(app, name, under, index));
      if (b.height > 0 && b.y >= kHeaderBottom && b.y + b.height <= kWindowBottom) return b;
      drag(app, std::clamp(450 - b.centre_y(), -380.0, 380.0));
    }
    ADD_FAILURE() << name << " under " << under << " never came into view";
    return {};
  }
  // A finger on the middle of the node, as a person taps a field or a button.
  static Json tap_on(DriverClient& app, const std::string& name, const std::string& under,
                     size_t index) {
    const Bounds b = bring_into_view(app, name, under, index);
    return app.send({{"cmd", "tap"}, {"x", b.centre_x()}, {"y", b.centre_y()}});
  }
  // Types into the field by tapping it, then sends the row with its own update button; the
  // row is busy at once, done once the answer is in, and idle again 2000 ms after.
  void type_and_update(DriverClient& app, const std::string& row, size_t index,
                       const std::string& text, const std::string& shot) {
    const Json hit = tap_on(app, "quantity", row, index);
    EXPECT_NE(hit.value("hit", "").find(row + "/quantity"), std::string::npos) << hit.dump();
    ASSERT_TRUE(app.ok({{"cmd", "type"}, {"text", text}})) << app.error();
    EXPECT_EQ(nth(app, "quantity", row, index).value("text", ""), text);
    shots(app, shot + "_typed");
    const Json pressed = tap_on(app, "update_button", row, index);
    EXPECT_NE(pressed.value("hit", "").find(row + "/update_button"), std::string::npos)
        << pressed.dump();
    app.ok({{"cmd", "advance"}, {"ms", 100}});
    EXPECT_TRUE(shown(nth(app, "loading", row, index)));
    EXPECT_FALSE(shown(nth(app, "update_button", row, index)));
    shots(app, shot + "_busy");
    settle(app, 300);
    EXPECT_TRUE(shown(nth(app, "done", row, index)));
    EXPECT_FALSE(shown(nth(app, "loading", row, index)));
    shots(app, shot + "_done");
    settle(app, 2000);
    EXPECT_FALSE(shown(nth(app, "done", row, index)));
    EXPECT_TRUE(shown(nth(app, "update_button", row, index)));
    EXPECT_EQ(nth(app, "quantity", row, index).value("text", ""), text);
  }

  static void shots(DriverClient& app, const std::string& state) {
    screenshots("KESTRUM_DAY_SHOTS", app, state);
  }

  // Signed in as the moderator, on the project page of `project` on day `day` of the
  // roadshow's list of days.
  DriverClient& open_project(size_t day, const std::string& project) {
    DriverClient& app = signed_in(1);
    AppSessionTest::open_project(app, kRoadshow, day, project);
    return app;
  }
  // The records buttons lie below the fold: a direct call through the node is not offered,
  // so the content is dragged until the button can be tapped.
  static bool open_records(DriverClient& app, const std::string& button, int64_t settle_ms = 1200) {
    if (!tap_below_fold(app, button, "inner_text")) return false;
    settle(app, settle_ms);
    return true;
  }
  // Waits in real time until the server's log names `request`, then a little more for its
  // answer to reach the app, which holds it until virtual time moves.
  void wait_until_served(const std::string& request) {
    for (int i = 0; i < 200; ++i) {
      if (read_file(dir_ + "/server.log").find(request) != std::string::npos) break;
      usleep(50 * 1000);
    }
    usleep(200 * 1000);
  }
  // The report's first day: its first opening-stock figure and its "Total Sales".
  struct FirstDay {
    std::string opening;
    std::string total;
  };
  static FirstDay first_day(DriverClient& app) {
    return {nth(app, "quantity", "report_quantity", 0).value("text", "<none>"),
            nth(app, "quantity", "total_quantity", 0).value("text", "<none>")};
  }
};

TEST_F(DayRecordsFlow, AFigureAndASentenceSentOnTheSalesPageShowInTheReport) {
  DriverClient& app = open_project(1, kEastgate);
  // What the report shows before anything is sent: the new total follows from it.
  ASSERT_TRUE(open_records(app, "report_button")) << app.error();
  const FirstDay before = first_day(app);
  ASSERT_NE(before.total, "<none>");
  back(app);

  ASSERT_TRUE(open_records(app, "sales_button")) << app.error();
  ASSERT_FALSE(texts(app, "quantity").empty());
  shots(app, "sales_idle");
  // The first opening-stock row, then the remarks: the second message row of the first day.
  type_and_update(app, "list_quantity", 0, "987", "sales_figure");
  type_and_update(app, "list_message", 1, kRemarks, "sales_message");
  back(app);

  ASSERT_TRUE(open_records(app, "report_button")) << app.error();
  const FirstDay after = first_day(app);
  EXPECT_EQ(after.opening, "987");
  const long long expected =
      std::atoll(before.total.c_str()) - std::atoll(before.opening.c_str()) + 987;
  EXPECT_EQ(after.total, std::to_string(expected));
  EXPECT_TRUE(has(texts(app, "titleName", "total_quantity"), "Total Sales"));
  EXPECT_EQ(nth(app, "quantity", "report_message", 1).value("text", ""), kRemarks);
  settle(app, 1200);
  EXPECT_FALSE(app.find("bar", kPage).empty());
}

// The chart fetches its feed once the page is built and grows in over a second from that
// answer. Held back by a paused server until the overlay is gone, the bars are seen growing
// on the finished page.
TEST_F(DayRecordsFlow, TheReportOfAPastDayDrawsItsChartHeaderAndDays) {
  DriverClient& app = open_project(0, "Central Station Concourse");
  ASSERT_TRUE(open_records(app, "report_button", 0)) << app.error();
  // The page's answer arrives and waits to be delivered; the chart's request then goes to
  // a server that accepts it and answers nothing yet.
  wait_until_served("/report_record.php");
  ASSERT_TRUE(server_->pause());
  app.ok({{"cmd", "advance"}, {"ms", 1000}});
  EXPECT_FALSE(app.find("Report", kPage).empty());
  EXPECT_TRUE(app.find("bar", "Graph").empty());
  ASSERT_TRUE(server_->resume());
  app.send({{"cmd", "settle"}, {"timeout_ms", 5000}});
  app.ok({{"cmd", "advance"}, {"ms", 150}});
  const Json bars = app.find("bar", "Graph");
  ASSERT_FALSE(bars.empty());
  const double mid = bars[0].value("scaleY", 0.0);
  shots(app, "report_mid_tween");
  settle(app, 1200);
  const double end = app.find("bar", "Graph")[0].value("scaleY", 0.0);
  // A quintic ease-out: at 0.15 s of 1 s the bars have about 56 % of their height.
  EXPECT_GT(mid, 0.4 * end);
  EXPECT_LT(mid, 0.7 * end);
  EXPECT_TRUE(shown(app.shown("percent_stage", "report_Inner")));
  shots(app, "report_end_header_ring");
  bring_into_view(app, "total_quantity", kPage, 0);
  shots(app, "report_total_sales");
}

TEST_F(DayRecordsFlow, WithTheServerStoppedTheRowReturnsToIdleKeepingTheFigure) {
  DriverClient& app = open_project(1, kEastgate);
  ASSERT_TRUE(open_records(app, "sales_button")) << app.error();
  server_->stop();
  ASSERT_TRUE(app.ok({{"cmd", "focus"}, {"name", "quantity"}})) << app.error();
  ASSERT_TRUE(app.ok({{"cmd", "type"}, {"text", "55"}}));
  ASSERT_TRUE(app.ok({{"cmd", "blur"}}));
  ASSERT_TRUE(tap(app, "update_button", kPage)) << app.error();
  settle(app, 1000);
  EXPECT_TRUE(has(texts(app, "quantity"), "55"));
  const Json buttons = app.find("update_button", kPage);
  ASSERT_FALSE(buttons.empty());
  EXPECT_TRUE(buttons.front().value("shown", false));
}

// A scroll that starts on a row's box moves the page and keeps what was typed there; a tap
// on the box still takes the focus (and empties it for a new figure).
TEST_F(DayRecordsFlow, AScrollStartingOnABoxKeepsTheTypedFigure) {
  DriverClient& app = open_project(1, kEastgate);
  ASSERT_TRUE(open_records(app, "sales_button")) << app.error();
  tap_on(app, "quantity", "list_quantity", 0);
  ASSERT_TRUE(app.ok({{"cmd", "type"}, {"text", "42"}})) << app.error();
  ASSERT_TRUE(app.ok({{"cmd", "blur"}}));
  const Bounds before = bounds_of(nth(app, "quantity", "list_quantity", 0));
  const double x = before.centre_x();
  const double y = before.centre_y();
  app.ok({{"cmd", "press"}, {"x", x}, {"y", y}});
  for (int i = 1; i <= 10; ++i) {
    app.ok({{"cmd", "move"}, {"x", x}, {"y", y - 10 * i}});
    app.ok({{"cmd", "advance"}, {"ms", 16}});
  }
  app.ok({{"cmd", "advance"}, {"ms", 200}});
  app.ok({{"cmd", "release"}, {"x", x}, {"y", y - 100}});
  app.ok({{"cmd", "advance"}, {"ms", 500}});
  const Json after = nth(app, "quantity", "list_quantity", 0);
  EXPECT_EQ(after.value("text", ""), "42");
  EXPECT_LT(bounds_of(after).y, before.y - 50);  // the page moved with the finger
  shots(app, "sales_scrolled_from_a_box");
  EXPECT_FALSE(app.ok({{"cmd", "type"}, {"text", "7"}}));  // nothing has the focus
  const Json hit = tap_on(app, "quantity", "list_quantity", 0);
  EXPECT_NE(hit.value("hit", "").find("list_quantity/quantity"), std::string::npos) << hit.dump();
  EXPECT_EQ(nth(app, "quantity", "list_quantity", 0).value("text", "<none>"), "");
  shots(app, "sales_box_tapped");
}

}  // namespace
}  // namespace kestrum::e2e
