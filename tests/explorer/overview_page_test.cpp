/*
 * Tests the overview page of an event: which request opening it sends, how the answer fills the
 * title and the text, and what becomes of that answer if the user moves on first. The usual path
 * is to open a master, return to the list, press the overview button and answer overview.php by
 * hand. Without a master opened before, the page shows a hint and asks nothing. The last suite
 * opens the page from deeper listing levels and checks that going back asks for the same level
 * again.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "notification_fixture.h"

namespace kestrum::testing {
namespace {

const std::string kOverviewHtml =
    "<p><b>Roadshow</b> across <font color=\"#2EC4B6\">six</font> "
    "malls.</p>";

class OverviewPageTest : public NotificationTest {
 protected:
  // Settles the notification check made on entry, so a later answer to notification.php belongs to
  // a request the test itself caused.
  OverviewPageTest() { answer("notification.php", "status=no"); }
  void open_overview() { tap(header().overview_btn()); }
  TextBox& t_txt() { return overview().overview_text(); }
  std::string description() { return overview().overview_description().text(); }
  // Needs both conditions, because closing the page hides it and also parks it at x = -480.
  bool page_shown() {
    return overview().overview_inter().visible() && overview().overview_inter().x() == 0;
  }
  // Opens master A, and comes back to the master list.
  void open_and_leave_a() {
    tap_row(0);
    back();
  }
};

TEST_F(OverviewPageTest, TheRequestCarriesTheMasterOpenedLastAndTheListingStamp) {
  open_and_leave_a();
  // Taken before the 4 s wait. A stamp made when the button is pressed would be 4000 ms later and
  // fail the URL comparison, so the listing's own stamp has to be reused.
  const std::string stamp = std::to_string(clock.wall_ms() - 600);
  advance(4000);
  open_overview();
  // Checked first because the next line dereferences the optional.
  ASSERT_TRUE(pending("overview.php").has_value());
  const HttpRequest first = http.request(*pending("overview.php"));
  EXPECT_EQ(first.url, std::string(kExplorerBase) + "/kestrum/overview.php?masterid=mA&" + stamp);
  EXPECT_EQ(first.method, HttpMethod::kPost);
  EXPECT_EQ(first.body, "wut");
  // Pressed again: the same suffix.
  open_overview();
  EXPECT_EQ(http.last().url, first.url);
  EXPECT_EQ(header().mode(), ExplorerHeader::kOverview);
  EXPECT_TRUE(header().live_btn().visible());
}

TEST_F(OverviewPageTest, TheAnswerFillsTheTitleAndSizesTheText) {
  open_and_leave_a();
  open_overview();
  EXPECT_TRUE(checking().shown());
  EXPECT_TRUE(page_shown());
  // This is the height with no text in it; a closed page has to return to it, as the tab test
  // below checks.
  EXPECT_DOUBLE_EQ(t_txt().height(), 24.6);
  ASSERT_TRUE(answer("overview.php", overview_answer("Summer Roadshow 2026", kOverviewHtml)));
  EXPECT_EQ(description(), "Summer Roadshow 2026");
  EXPECT_EQ(t_txt().text(), "Roadshow across six malls.");
  ASSERT_EQ(t_txt().num_lines(), 1);
  const LineMetrics line = t_txt().line_metrics(0);
  // The height follows the measured line plus a fixed 54, so it holds whatever font metrics are in
  // use. The assertion above guarantees there is just one line to measure.
  EXPECT_DOUBLE_EQ(t_txt().height(), line.ascent + line.descent + 54);
  EXPECT_GT(t_txt().y(),
            overview().overview_description().y() + overview().overview_description().height());
  advance(550);
  EXPECT_FALSE(checking().shown());
  EXPECT_TRUE(explorer().scroller()->attached());
  EXPECT_EQ(log.take_new().back(), "request success for overview");
}

TEST_F(OverviewPageTest, AMissingPartShowsAsEmpty) {
  open_and_leave_a();
  open_overview();
  ASSERT_TRUE(answer("overview.php", "status=yes&title=Only%20a%20title"));
  EXPECT_EQ(description(), "Only a title");
  EXPECT_EQ(t_txt().text(), "");
  open_overview();
  // The values are percent-encoded, so %3Cb%3E arrives as a bold tag and is then parsed as markup.
  // This answer has no title, and the one from the answer before must not remain.
  ASSERT_TRUE(answer("overview.php", "status=yes&name=%3Cb%3EOnly%20text%3C%2Fb%3E"));
  EXPECT_EQ(description(), "");
  EXPECT_EQ(t_txt().text(), "Only text");
  advance(600);
  EXPECT_FALSE(checking().shown());
}

TEST_F(OverviewPageTest, BeforeAnyMasterNothingIsAskedAndTheHintShows) {
  // Compared after the press to show that no request went out, as there is no master id to put in
  // it.
  const size_t before = http.count();
  open_overview();
  EXPECT_EQ(http.count(), before);
  EXPECT_TRUE(page_shown());
  EXPECT_EQ(description(), "Open an event to read its overview.");
  EXPECT_EQ(t_txt().text(), "");
  // The hint dismisses the overlay in the same 550 ms as a real answer.
  advance(550);
  EXPECT_FALSE(checking().shown());
  // No watchdog runs behind the hint.
  advance(15000);
  EXPECT_FALSE(checking().panels().mc_retry->visible());
}

TEST_F(OverviewPageTest, ATabPressWhileItLoadsDropsTheLateAnswer) {
  open_and_leave_a();
  open_overview();
  tap(header().past_btn());
  EXPECT_FALSE(overview().overview_inter().visible());
  EXPECT_EQ(overview().overview_inter().x(), -480);
  EXPECT_EQ(t_txt().source(), "");
  // The assertion makes sure the answer found its request, so the unchanged text below means it
  // was ignored, not that it never arrived.
  ASSERT_TRUE(answer("overview.php", overview_answer("Late", kOverviewHtml)));
  EXPECT_EQ(t_txt().source(), "");
  EXPECT_DOUBLE_EQ(t_txt().height(), 24.6);
  EXPECT_NE(description(), "Late");
  // The tab's own listing request is still open and has to work normally after the late overview
  // answer.
  answer_listing();
  EXPECT_EQ(rows().front(), "Summer Roadshow");
}

TEST_F(OverviewPageTest, APushWhileItLoadsIsHandledBesideIt) {
  open_and_leave_a();
  open_overview();
  // The push leads to a notification request while the overview is still pending. Its answer may
  // update the badge and the count, but must neither dismiss the overlay nor open the notification
  // list.
  marked_push();
  ASSERT_TRUE(answer("notification.php", notes_answer("<b>New</b>", "2")));
  EXPECT_TRUE(header().badge().alpha() == 1.0);
  EXPECT_EQ(header().count().text(), "2");
  EXPECT_TRUE(checking().shown());
  ASSERT_TRUE(answer("overview.php", overview_answer("Summer Roadshow", kOverviewHtml)));
  EXPECT_EQ(description(), "Summer Roadshow");
  EXPECT_FALSE(overview().notification_list().visible());
  advance(600);
  EXPECT_FALSE(checking().shown());
}

TEST_F(OverviewPageTest, NotificationsOpenedWhileItLoadsIgnoreTheOverviewAnswer) {
  open_and_leave_a();
  open_overview();
  tap(header().not_button());
  EXPECT_FALSE(overview().overview_inter().visible());
  ASSERT_TRUE(answer("overview.php", overview_answer("Late", kOverviewHtml)));
  EXPECT_NE(description(), "Late");
  EXPECT_EQ(t_txt().source(), "");
  // The overlay now waits for the notifications, so the overview's late answer must not take it
  // down.
  EXPECT_TRUE(checking().shown());
  ASSERT_TRUE(answer("notification.php", notes_answer("<b>New</b>", "1")));
  EXPECT_TRUE(overview().notification_list().visible());
}

// Back from an overview page opened on a listing level: that level again, on the tab held
// before the overview opened.
struct OverviewRoad {
  // rows holds the row tapped at each level, starting from the masters: {0} ends at the days and
  // {0, 0} at the projects. request is a piece of the URL expected after going back.
  const char* name;
  std::vector<int> rows;
  bool past;
  const char* request;
  int mode;
  int page;
  const char* first_row;
};

// A failing case prints its name.
void PrintTo(const OverviewRoad& c, std::ostream* os) {
  *os << c.name;
}

class OverviewBack : public OverviewPageTest, public ::testing::WithParamInterface<OverviewRoad> {};

TEST_P(OverviewBack, ReturnsToTheLevelOnTheLastTab) {
  const OverviewRoad& r = GetParam();
  // The tab is changed before any row is tapped, since the levels below are listed for the tab
  // held at that time.
  if (r.past) {
    tap(header().past_btn());
    answer_listing();
  }
  for (int i : r.rows) tap_row(static_cast<size_t>(i));
  open_overview();
  answer("overview.php", overview_answer("Summer Roadshow", kOverviewHtml));
  advance(600);
  // Counted once the overview is answered, so the single new request can only come from the back
  // button.
  const size_t from = http.count();
  tap(header().back_button());
  ASSERT_EQ(http.count(), from + 1);
  EXPECT_NE(http.last().url.find(r.request), std::string::npos) << http.last().url;
  answer_listing();
  EXPECT_EQ(explorer().navigation().status_live_past, r.past ? "past" : "live");
  // Opening the overview had changed the mode, so it must return to that of the tab: 1 for live, 2
  // for past.
  EXPECT_EQ(header().mode(), r.mode);
  EXPECT_EQ(overview().currentpage, r.page);
  EXPECT_FALSE(overview().overview_inter().visible());
  ASSERT_FALSE(rows().empty());
  EXPECT_EQ(rows().front(), r.first_row);
}

// The cases vary the tab and the depth separately. The first two differ only in barName and mode,
// the last two in depth, which changes the script asked, the page number and the first row.
INSTANTIATE_TEST_SUITE_P(
    Roads, OverviewBack,
    ::testing::Values(
        OverviewRoad{
            "FromTheDaysOnLive", {0}, false, "list_date.php?idNum=77&barName=live", 1, 1, "Day 1"},
        OverviewRoad{
            "FromTheDaysOnPast", {0}, true, "list_date.php?idNum=77&barName=past", 2, 1, "Day 1"},
        OverviewRoad{"FromTheProjectsOnPast",
                     {0, 0},
                     true,
                     "/list.php?idNum=77&barName=past",
                     2,
                     2,
                     "Booth A"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace kestrum::testing
