/*
 * Checks what the back button does from the project page and from the pages that cover it, and how
 * the KPI answer asked for on the way back is applied. Each test starts with one project open,
 * covers the page where needed, taps back, then serves, fails or delays get_kpi.php. A good answer
 * rewrites the figures and lets the overlay fade, while a late one must not touch a newer listing,
 * another request's overlay or the login screen. The request has to be pending before it can be
 * answered, so back_from_records() comes first in the KPI tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/display/container.h"
#include "platform/display/text_box.h"
#include "project_fixture.h"

namespace kestrum::testing {
namespace {

// The project page open on one project, with the ways back from what covers it.
class ProjectBackTest : public ProjectPageTest {
 protected:
  // Role 1, mode 1, 12 of 40 and Maya Santos are the defaults here, and the expected texts below
  // build on them.
  void SetUp() override {
    list_projects({ProjectFeed{}});
    open(0);
    log.take_new();
  }
  std::string text(const std::string& name) {
    Node* node = page().inner_text().find_descendant(name);
    return node != nullptr ? node->text() : "<missing>";
  }
  // What the records frame does when one of its buttons opens a page.
  void cover_with_records() {
    // The page is hidden and also set to height 0, so a test can tell whether going back restores
    // its height. The added block gives the way back something to remove.
    header().not_button().set_visible(false);
    explorer().detach_scroller();
    overview().inner().set_visible(false);
    overview().inner().set_height(0);
    overview().checkinRecord_inter().set_visible(true);
    overview().checkinRecord_inter().emplace_child<Container>("a_record_block");
  }
  void back() { tap(header().back_button()); }
  void back_from_records() {
    cover_with_records();
    back();
  }
};

TEST_F(ProjectBackTest, BackFromThePageListsTheDayAgainWithTheTabsBack) {
  // Counted before the tap, so the test can find the requests that this tap sent by their
  // position.
  const size_t from = http.count();
  back();
  EXPECT_FALSE(overview().inner().visible());
  EXPECT_EQ(overview().inner().height(), 0);
  EXPECT_EQ(header().mode(), ExplorerHeader::kLive);
  EXPECT_TRUE(header().live_btn().visible());
  EXPECT_TRUE(header().not_button().visible());
  EXPECT_FALSE(explorer().navigation().ismaster);
  EXPECT_EQ(overview().currentpage, 2);
  // The day's projects again, and the badge refreshed beside them.
  ASSERT_EQ(http.count(), from + 2);
  EXPECT_NE(http.request(from).url.find("/kestrum/notification.php?"), std::string::npos);
  EXPECT_NE(http.last().url.find("/kestrum/list.php?"), std::string::npos);
  answer("list.php", projects_);
  advance(600);
  EXPECT_EQ(overview().holderArray().size(), 1u);
}

TEST_F(ProjectBackTest, BackFromThePageOpenedOnThePastTabRestoresThePastTab) {
  // Set after the page was opened, so going back must read the tab at that moment and not assume
  // the live one.
  explorer().navigation().status_live_past = "past";
  back();
  EXPECT_EQ(header().mode(), ExplorerHeader::kPast);
  EXPECT_TRUE(header().past_btn().visible());
  EXPECT_NE(http.last().url.find("barName=past"), std::string::npos);
}

TEST_F(ProjectBackTest, BackFromTheCameraPageShowsThePageUnderAFadingOverlay) {
  header().not_button().set_visible(false);
  // Sets up by hand what an open camera page looks like: the scroller off and the canvas over the
  // page.
  explorer().detach_scroller();
  overview().camera_canvas().set_visible(true);
  const size_t from = http.count();
  back();
  EXPECT_FALSE(overview().camera_canvas().visible());
  EXPECT_TRUE(overview().inner().visible());
  EXPECT_TRUE(header().not_button().visible());
  EXPECT_TRUE(checking().shown());
  // No listing, no KPI: only the badge refreshed.
  ASSERT_EQ(http.count(), from + 1);
  EXPECT_NE(http.last().url.find("/kestrum/notification.php?"), std::string::npos);
  // The overlay takes 550 ms to go, and the scroller returns only with its end. One millisecond
  // earlier the page must not scroll yet.
  advance(549);
  EXPECT_FALSE(explorer().scroller()->attached());
  advance(1);
  EXPECT_FALSE(checking().shown());
  EXPECT_TRUE(explorer().scroller()->attached());
  EXPECT_EQ(overview().currentpage, 3);
}

TEST_F(ProjectBackTest, BackFromARecordsPageRestoresThePageAndKeepsTheOverlayForTheKpi) {
  // Read while the page is still open, because covering it sets its height to 0.
  const double height = overview().currentHeight;
  back_from_records();
  EXPECT_FALSE(overview().checkinRecord_inter().visible());
  EXPECT_EQ(overview().checkinRecord_inter().num_children(), 0u);
  EXPECT_TRUE(overview().inner().visible());
  EXPECT_DOUBLE_EQ(overview().inner().height(), height);
  EXPECT_TRUE(header().not_button().visible());
  EXPECT_FALSE(explorer().navigation().ismaster);
  ASSERT_TRUE(pending("get_kpi.php").has_value());
  // Far longer than the 550 ms fade, so an overlay that closed by itself would be gone by now.
  advance(5000);
  EXPECT_TRUE(checking().shown());  // no countdown, no retry: it waits for the answer
  ASSERT_TRUE(answer("get_kpi.php", "actual=12&kpi=40&moderator=Maya%20Santos"));
  advance(550);
  EXPECT_FALSE(checking().shown());
  EXPECT_TRUE(explorer().scroller()->attached());
}

TEST_F(ProjectBackTest, TheKpiRequestIsAPlainPostForTheOpenProject) {
  back_from_records();
  // Checked before the next line dereferences it, since reading an empty optional is undefined.
  ASSERT_TRUE(pending("get_kpi.php").has_value());
  const HttpRequest& r = http.request(*pending("get_kpi.php"));
  EXPECT_EQ(r.method, HttpMethod::kPost);
  // The project id travels in the query, and the body is the same short text whichever project is
  // open.
  EXPECT_EQ(r.url, std::string(kExplorerBase) + "/kestrum/get_kpi.php?projectid=p1");
  ASSERT_TRUE(r.header.has_value());
  EXPECT_EQ(*r.header, (HttpHeader{"Content-type", "application/octet-stream"}));
  EXPECT_EQ(r.body, "wut");
}

// The figures from this answer are kept as the text received, so 12.50 keeps its zero, unlike when
// the page opens from the list. The ring works with the number: 12.5 of 40 is 31.25, shown as 31%.
// The escaped blank in the moderator's name is decoded.
TEST_F(ProjectBackTest, TheAnswerRewritesTheFiguresTheRingAndTheModerator) {
  back_from_records();
  ASSERT_TRUE(answer("get_kpi.php", "status=yes&actual=12.50&kpi=40&moderator=Ravi%20Kumar"));
  EXPECT_EQ(text("Moderator"), "Operations KPI target 12.50 / 40 \nModerator by Ravi Kumar");
  EXPECT_EQ(text("Description"), "KPI Target 12.50 / 40\nOpen the booth by the food hall.");
  EXPECT_EQ(text("percent_stage"), "31%");
  EXPECT_EQ(overview().listing()[0].received_actual, "12.50");
  EXPECT_EQ(overview().listing()[0].record.moderator, "Ravi Kumar");
  advance(550);
  EXPECT_FALSE(checking().shown());
}

TEST_F(ProjectBackTest, FailuresDismissTheOverlayAndKeepTheFigures) {
  // Both failures run on the same page: a request that fails, and an answer that can't be read.
  // The second round works only because the first has brought the page back, so it also shows that
  // a failure leaves nothing stuck.
  for (const bool unreadable : {false, true}) {
    back_from_records();
    if (unreadable) {
      ASSERT_TRUE(answer("get_kpi.php", "not a key value text"));
    } else {
      ASSERT_TRUE(fail("get_kpi.php"));
    }
    EXPECT_EQ(text("Moderator"), "Operations KPI target 12 / 40 \nModerator by Maya Santos");
    EXPECT_EQ(text("percent_stage"), "30%");
    advance(550);
    EXPECT_FALSE(checking().shown()) << unreadable;
  }
}

// The first answer brings new figures but no moderator, so the old name stays. The second brings
// no fields at all, so 20 of 40 and its 50% must stay, not the 12 of 40 the page opened with.
TEST_F(ProjectBackTest, AnAnswerWithoutAFieldKeepsWhatIsHeld) {
  back_from_records();
  ASSERT_TRUE(answer("get_kpi.php", "actual=20&kpi=40"));
  EXPECT_EQ(text("Moderator"), "Operations KPI target 20 / 40 \nModerator by Maya Santos");
  back_from_records();
  ASSERT_TRUE(answer("get_kpi.php", "status=no"));
  EXPECT_EQ(text("Moderator"), "Operations KPI target 20 / 40 \nModerator by Maya Santos");
  EXPECT_EQ(text("percent_stage"), "50%");
}

TEST_F(ProjectBackTest, AnAnswerForAReplacedListingIsDroppedWhole) {
  back_from_records();
  // A tab press lists the days afresh while the KPI answer is out.
  tap(header().back_button());  // to the projects: a new listing
  // The new project takes index 0 just as the old one did, so an answer matched by position alone
  // would land on the wrong project.
  ProjectFeed other;
  other.projectid = "q9";
  other.titlename = "Another stand";
  answer("list.php", project_feed({other}));
  // Noted just before the late answer, so the last check asks only that this answer doesn't change
  // the overlay, whichever state it was in.
  const bool shown_before = checking().shown();
  ASSERT_TRUE(answer("get_kpi.php", "actual=99&kpi=100&moderator=Nobody"));
  ASSERT_EQ(overview().listing().size(), 1u);
  EXPECT_FALSE(overview().listing()[0].received_actual.has_value());
  EXPECT_EQ(overview().listing()[0].record.moderator, "Maya Santos");
  EXPECT_EQ(text("Moderator"), "Operations KPI target 12 / 40 \nModerator by Maya Santos");
  EXPECT_EQ(checking().shown(), shown_before);
}

TEST_F(ProjectBackTest, AnAnswerAfterAnotherOverlayRequestLeavesThatOverlayUp) {
  back_from_records();
  // Another page puts the overlay up for its own request, with its own countdown.
  [[maybe_unused]] OverlayRequest other = overview().begin_request();
  // The overlay now belongs to the newer request. The KPI answer still updates the figures, 30 of
  // 40 being 75%, but it must leave the overlay to its new owner.
  overview().show_overlay();
  ASSERT_TRUE(answer("get_kpi.php", "actual=30&kpi=40"));
  EXPECT_EQ(text("percent_stage"), "75%");
  // Longer than the fade of 550 ms, so an overlay wrongly dismissed would be gone by the check.
  advance(600);
  EXPECT_TRUE(checking().shown());
}

TEST_F(ProjectBackTest, AnAnswerAfterLogoutDoesNothing) {
  back_from_records();
  // The request is still open when the explorer leaves the screen, so its answer arrives with no
  // project page to write to and must not bring one back.
  explorer().logout(PointerEvent{});
  ASSERT_EQ(shell.current_screen(), Screen::kLogin);
  EXPECT_TRUE(answer("get_kpi.php", "actual=30&kpi=40"));
  advance(600);
  EXPECT_EQ(shell.current_screen(), Screen::kLogin);
}

TEST_F(ProjectBackTest, ATallerModeratorTextMovesTheSectionsBelowAndTheSavedHeight) {
  // Both values are read before the page is covered, to compare with the layout after the answer.
  const double checkin_y = page().inner_text().find_descendant("Checkin")->y();
  const double height = overview().currentHeight;
  back_from_records();
  std::string names = "Ravi%20Kumar";
  // In the answer, %26 stands for an ampersand inside the name, as a bare one would start a new
  // field. Twelve more names make the text wrap over several lines.
  for (int i = 0; i < 12; ++i) names += "%20%26%20Someone%20Else";
  ASSERT_TRUE(answer("get_kpi.php", "actual=12&kpi=40&moderator=" + names));
  Node* checkin = page().inner_text().find_descendant("Checkin");
  EXPECT_GT(checkin->y(), checkin_y + 30);
  EXPECT_GT(overview().currentHeight, height + 30);
  // The saved height has to follow the new layout, because it is what the page's height is
  // restored from on the next way back.
  EXPECT_DOUBLE_EQ(overview().currentHeight, std::round(overview().inner().height()));
}

// With the viewer at x 0, back closes only the viewer. The records page under it stays and no KPI
// is asked for, as the project page has not come back.
TEST_F(ProjectBackTest, BackOnTheViewerSlidesItOutAndTheRecordsScrollFromTheTop) {
  cover_with_records();
  explorer().bigPhoto().set_x(0);
  back();
  EXPECT_TRUE(overview().checkinRecord_inter().visible());  // the page stays
  EXPECT_TRUE(explorer().scroller()->attached());
  EXPECT_EQ(explorer().scroller()->offset(), 0);
  EXPECT_EQ(sent_to("get_kpi.php"), 0u);
  // The viewer slides out to x 480, one screen width to the right, within 250 ms.
  advance(250);
  EXPECT_EQ(explorer().bigPhoto().x(), 480);
}

// At x 200 the viewer is neither fully in nor fully out. Only x 0 counts as open, so back acts on
// the project page and returns to the list.
TEST_F(ProjectBackTest, AViewerStillSlidingIsNotOnScreenAndBackGoesOn) {
  explorer().bigPhoto().set_x(200);
  back();
  EXPECT_FALSE(overview().inner().visible());
  EXPECT_EQ(overview().currentpage, 2);
}

}  // namespace
}  // namespace kestrum::testing
