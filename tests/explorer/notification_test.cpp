/*
 * Tests the explorer's notification checks, the header badge they drive and the page that lists
 * the notes. Two kinds of check share one URL: the background one, sent with the explorer and on a
 * marked push, updates the totals and the badge, while the one sent by opening the page also fills
 * the list and counts it as read. Since the requests look alike, the tests depend on order:
 * answer() takes the oldest one pending, so the explorer's first background check is usually
 * answered before the page is opened. The later tests cover late answers and where the back button
 * leads.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "explorer/rich_text.h"
#include "notification_fixture.h"
#include "platform/display/multi_state_icon.h"

namespace kestrum::testing {
namespace {

using Counters = std::vector<std::string>;
const std::string kOneNote = "<p><b>Shift moved</b> to 10:00</p>";

TEST_F(NotificationTest, BothChecksPostTheStoredIdWithTheListingStamp) {
  // The stamp is what follows the last & of a URL.
  auto stamp_of = [](const std::string& url) { return url.substr(url.rfind('&') + 1); };
  const std::string listing_stamp = stamp_of(http.request(first_).url);
  ASSERT_EQ(checks_sent(), 1u);
  // A copy, because it is compared with requests sent further down.
  const HttpRequest background = http.request(*pending("notification.php"));
  EXPECT_EQ(background.url,
            std::string(kExplorerBase) + "/kestrum/notification.php?barName=77&" + listing_stamp);
  EXPECT_EQ(background.method, HttpMethod::kPost);
  EXPECT_EQ(background.body, "wut");
  ASSERT_TRUE(background.header.has_value());
  EXPECT_EQ(background.header->name, "Content-type");
  EXPECT_EQ(background.header->value, "application/octet-stream");

  // Between two listing requests every check carries the same suffix.
  advance(5000);
  open_notifications();
  marked_push();
  // The explorer's own check, the page's and the push's.
  ASSERT_EQ(checks_sent(), 3u);
  EXPECT_EQ(http.request(http.count() - 2).url, background.url);
  EXPECT_EQ(http.request(http.count() - 2).method, HttpMethod::kPost);
  EXPECT_EQ(http.last().url, background.url);

  // The next listing request renews it.
  answer("notification.php", "status=no");
  answer("notification.php", "status=no");
  back();
  marked_push();
  // back() sends the listing request and then lets 600 ms pass while answering it, so the stamp
  // was taken 600 ms before the present clock.
  const std::string renewed = std::to_string(clock.wall_ms() - 600);
  EXPECT_NE(renewed, listing_stamp);
  EXPECT_EQ(http.last().url,
            std::string(kExplorerBase) + "/kestrum/notification.php?barName=77&" + renewed);
}

// One step of the badge scenario: what happens, then the counters and the badge.
enum class Check { kBackground, kPage, kBackgroundFails, kPageFails };
// The body is left empty for the two failing kinds, which get no answer text.
struct BadgeStep {
  const char* what;
  Check check;
  std::string body;
  Counters counters;  // "notification", "total_notification", "unread"
  bool up;
  std::string count;  // while up
};

// "unread" is the server's total less the seen one: with 3 seen, a total of 5 gives 2, and with 5
// seen, a total of 2 gives -3 and no badge. The page copies the stored total to the seen one and
// leaves "unread" as it was, even when it finds no notes. A missing total, one that is no number,
// or a failed request changes no counter. The steps build on each other, so their order matters.
TEST_F(NotificationTest, TheBadgeFollowsTheServersTotalAgainstTheSeenOne) {
  const std::vector<BadgeStep> steps = {
      {"first check on a fresh device",
       Check::kBackground,
       notes_answer(kOneNote, "3"),
       {"0", "3", "3"},
       true,
       "3"},
      {"the page counts everything as read",
       Check::kPage,
       notes_answer(kOneNote, "3"),
       {"3", "3", "3"},
       false,
       ""},
      {"the same total again",
       Check::kBackground,
       notes_answer(kOneNote, "3"),
       {"3", "3", "3"},
       false,
       ""},
      {"two more", Check::kBackground, notes_answer(kOneNote, "5"), {"3", "5", "2"}, true, "2"},
      {"the page finds none", Check::kPage, "status=no", {"5", "5", "2"}, false, ""},
      {"none in the background", Check::kBackground, "status=no", {"5", "5", "2"}, false, ""},
      {"fewer than were seen",
       Check::kBackground,
       notes_answer(kOneNote, "2"),
       {"5", "2", "-3"},
       false,
       ""},
      {"the page then sees the lower total",
       Check::kPage,
       notes_answer(kOneNote, "2"),
       {"2", "2", "-3"},
       false,
       ""},
      {"one more", Check::kBackground, notes_answer(kOneNote, "3"), {"2", "3", "1"}, true, "1"},
      {"read", Check::kPage, notes_answer(kOneNote, "3"), {"3", "3", "1"}, false, ""},
      {"another spelling of the same total",
       Check::kBackground,
       notes_answer(kOneNote, "03"),
       {"3", "03", "0"},
       true,
       "0"},
      {"no total", Check::kBackground, "status=yes&name=x", {"3", "03", "0"}, true, "0"},
      {"a total that is no number",
       Check::kBackground,
       notes_answer(kOneNote, "abc"),
       {"3", "03", "0"},
       true,
       "0"},
      {"a failed background check", Check::kBackgroundFails, "", {"3", "03", "0"}, true, "0"},
      {"a failed page check", Check::kPageFails, "", {"3", "03", "0"}, true, "0"},
  };
  // The first background check went out with the explorer.
  bool first = true;
  for (const BadgeStep& step : steps) {
    SCOPED_TRACE(step.what);
    // The first step answers the check that went out with the explorer. A push there would leave a
    // second check pending and shift all later answers by one.
    if (!first && (step.check == Check::kBackground || step.check == Check::kBackgroundFails)) {
      marked_push();
    }
    first = false;
    if (step.check == Check::kPage || step.check == Check::kPageFails) open_notifications();
    if (step.check == Check::kBackgroundFails || step.check == Check::kPageFails) {
      ASSERT_TRUE(fail("notification.php"));
    } else {
      ASSERT_TRUE(answer("notification.php", step.body));
    }
    // Lets the fades end before the badge and the overlay are looked at.
    advance(600);
    EXPECT_EQ(counters(), step.counters);
    EXPECT_EQ(badge_up(), step.up);
    if (step.up) {
      EXPECT_EQ(header().badge().alpha(), 1.0);
      EXPECT_EQ(count(), step.count);
    }
    if (step.check == Check::kPageFails) {
      EXPECT_TRUE(checking().panels().mc_retry->visible());
      EXPECT_EQ(checking().panels().error_icon->state(), 2);
      // Counted just before the tap, so that the retry is seen to send exactly one request.
      const size_t before = sent_to("notification.php");
      tap(checking().retry_button());
      EXPECT_EQ(sent_to("notification.php"), before + 1);
      // The retry is the page check again: it reads the list and counts it as read.
      ASSERT_TRUE(answer("notification.php", notes_answer(kOneNote, "3")));
      advance(600);
      EXPECT_TRUE(list_shown());
      EXPECT_FALSE(badge_up());
      // The answer says "3" but the seen total becomes "03": it is copied from the stored total
      // and not from the answer.
      EXPECT_EQ(shell.getdata("notification"), "03");
    }
    // Closes the page, so that the next step starts from the master list again.
    if (step.check == Check::kPage || step.check == Check::kPageFails) back();
  }
}

TEST_F(NotificationTest, TheListIsAsHighAsItsLinesPlus54AndFadesIn) {
  // Takes the background check out of the way; otherwise the page's answer below would go to it.
  answer("notification.php", "status=no");
  open_notifications();
  EXPECT_EQ(header().mode(), ExplorerHeader::kDetail);
  EXPECT_FALSE(header().live_btn().visible());
  EXPECT_TRUE(header().back_button().visible());
  EXPECT_FALSE(header().master_list().visible());
  EXPECT_TRUE(checking().shown());
  ASSERT_TRUE(answer("notification.php", notes_answer("Only one line", "1")));
  TextBox& text = list_text();
  ASSERT_EQ(text.num_lines(), 1);
  const LineMetrics line = text.line_metrics(0);
  // With a single line its leading does not count, just the ascent, the descent and the fixed 54.
  EXPECT_DOUBLE_EQ(text.height(), line.ascent + line.descent + 54);
  // The text fades in from nothing over half a second.
  EXPECT_TRUE(list_shown());
  EXPECT_FALSE(empty_shown());
  EXPECT_EQ(text.alpha(), 0.0);
  // Halfway through the fade the alpha must lie strictly between its ends; the 300 ms that follow
  // take it past the 500 ms mark.
  advance(250);
  EXPECT_GT(text.alpha(), 0.0);
  EXPECT_LT(text.alpha(), 1.0);
  advance(300);
  EXPECT_EQ(text.alpha(), 1.0);
  EXPECT_FALSE(checking().shown());
}

TEST_F(NotificationTest, ThreeLinesAddTheLeadingOfTheFirstTwo) {
  answer("notification.php", "status=no");
  open_notifications();
  ASSERT_TRUE(answer("notification.php", notes_answer("one<br>two<br>three", "3")));
  TextBox& text = list_text();
  ASSERT_EQ(text.num_lines(), 3);
  double expected = 54;
  for (int i = 0; i < 3; ++i) {
    const LineMetrics m = text.line_metrics(i);
    // The last line's leading is left out, so three lines add two leadings.
    expected += m.ascent + m.descent + (i < 2 ? m.leading : 0);
  }
  // With a leading of zero the sum would come out the same whether or not it was counted, and the
  // test would show nothing.
  EXPECT_GT(text.line_metrics(0).leading, 0.0);
  EXPECT_DOUBLE_EQ(text.height(), expected);
}

TEST_F(NotificationTest, TheScrollerTakesInTheWholeListAnd50More) {
  answer("notification.php", "status=no");
  open_notifications();
  std::string html;
  for (int i = 0; i < 30; ++i) html += "<p><b>Note " + std::to_string(i) + "</b> body text</p>";
  ASSERT_TRUE(answer("notification.php", notes_answer(html, "30")));
  // Pins the moment: the scroller is still detached at 549 ms and attached at 550 ms.
  advance(549);
  EXPECT_FALSE(explorer().scroller()->attached());
  advance(1);
  ASSERT_TRUE(explorer().scroller()->attached());
  TextBox& text = list_text();
  const double bottom = text.local_to_global({0, text.height()}).y;
  // Makes sure the thirty notes really give a long list, since a short one would hardly test the
  // scroll range.
  EXPECT_GT(text.height(), 800.0);
  EXPECT_GE(explorer().scroller()->content_height(), bottom);
  // The box reaches at least 50 below its last line, so a content height that takes in the box
  // leaves that room too.
  EXPECT_GE(bottom, text.local_to_global({0, 0}).y + lines_height(text) + 50);
}

TEST_F(NotificationTest, BackEmptiesTheListAndGivesIt30Point6) {
  answer("notification.php", "status=no");
  open_notifications();
  answer("notification.php", notes_answer(kOneNote, "1"));
  advance(600);
  back();
  EXPECT_EQ(list_text().source(), "");
  // An open list is at least 54 high by its own formula, so this height is set on leaving and not
  // measured from the emptied text.
  EXPECT_DOUBLE_EQ(list_text().height(), 30.6);
  EXPECT_FALSE(list_shown());
  EXPECT_FALSE(empty_shown());
}

TEST_F(NotificationTest, AnEmptyListShowsTheNotice) {
  answer("notification.php", "status=no");
  // Three ways to have nothing to show: a plain no, a yes without any text, and a yes with an
  // empty text. The total of 2 in the last two does not stop the notice.
  for (const std::string& body :
       {std::string("status=no"), std::string("status=yes&numbers=2"), notes_answer("", "2")}) {
    SCOPED_TRACE(body);
    open_notifications();
    ASSERT_TRUE(answer("notification.php", body));
    advance(600);
    EXPECT_TRUE(empty_shown());
    EXPECT_FALSE(list_shown());
    ASSERT_NE(notice_line("notice_title"), nullptr);
    EXPECT_EQ(notice_line("notice_title")->text(), "No notifications yet");
    back();
  }
}

TEST_F(NotificationTest, NoImageInTheListIsFetched) {
  answer("notification.php", "status=no");
  open_notifications();
  const size_t before = http.count();
  answer("notification.php", notes_answer("<p>Look <img src=\"http://elsewhere.test/a.png\"> here "
                                          "<a href=\"http://elsewhere.test/\">link</a></p>",
                                          "1"));
  // Leaves time for a fetch to start if the image tag were to cause one.
  advance(2000);
  EXPECT_EQ(http.count(), before);
  EXPECT_EQ(list_text().text().find("elsewhere"), std::string::npos);
  // The link's text stays, but a tap on it must open nothing in the system.
  tap(list_text());
  EXPECT_TRUE(system.opened().empty());
}

// ---- answers that arrive late ---------------------------------------------------------

TEST_F(NotificationTest, APageAnswerAfterBackChangesNothing) {
  answer("notification.php", "status=no");
  tap_row(0);
  open_notifications();
  // Puts a background check behind the page's, so two are pending and the next answer goes to the
  // page's.
  marked_push();
  // Tapped directly, because back() would also answer the listing and so end the overlay this test
  // needs.
  tap(header().back_button());
  // The listing's request is out under the overlay with its watchdog.
  ASSERT_TRUE(pending("master_list.php").has_value());
  ASSERT_TRUE(answer("notification.php", notes_answer(kOneNote, "4")));  // the page check's
  EXPECT_FALSE(list_shown());
  EXPECT_TRUE(checking().shown());
  // Had the late answer been taken for a current one, the overlay would have begun to fade.
  EXPECT_EQ(checking().node().alpha(), 1.0);
  // The timeout panel shows that the listing's watchdog is still running and was not stopped by
  // the page's answer.
  advance(3000);
  EXPECT_TRUE(checking().panels().mc_timeout->visible());
  // The background check still counts.
  ASSERT_TRUE(answer("notification.php", notes_answer(kOneNote, "4")));
  EXPECT_TRUE(badge_up());
  // Also shows that the page's late answer did not count as read: with 4 already seen, a total of
  // 4 would raise no badge.
  EXPECT_EQ(count(), "4");
  answer_listing();
  EXPECT_EQ(rows(), (std::vector<std::string>{"Summer Roadshow", "Campus Tour"}));
}

TEST_F(NotificationTest, APageCheckTimedOutIgnoresItsLateAnswer) {
  answer("notification.php", "status=no");
  open_notifications();
  marked_push();
  // Long enough without an answer for the overlay to reach its retry panel.
  advance(12500);
  ASSERT_TRUE(checking().panels().mc_retry->visible());
  ASSERT_TRUE(answer("notification.php", notes_answer(kOneNote, "2")));  // the page check's
  EXPECT_FALSE(list_shown());
  EXPECT_FALSE(empty_shown());
  EXPECT_TRUE(checking().panels().mc_retry->visible());
  ASSERT_TRUE(answer("notification.php", notes_answer(kOneNote, "2")));  // the background's
  EXPECT_TRUE(badge_up());
  // The seen total is still 0, so the page's late answer left it alone; the background one then
  // gives 2 - 0 = 2 unread.
  EXPECT_EQ(counters(), (Counters{"0", "2", "2"}));
}

TEST_F(NotificationTest, ABackgroundAnswerLeavesAnOpenPageShown) {
  answer("notification.php", "status=no");
  open_notifications();
  answer("notification.php", notes_answer(kOneNote, "1"));
  advance(600);
  ASSERT_TRUE(list_shown());
  marked_push();
  answer("notification.php", notes_answer(kOneNote + kOneNote, "2"));
  EXPECT_TRUE(list_shown());
  // Both answers contain these words, so this tells that the text is still there, not which answer
  // it came from.
  EXPECT_NE(list_text().text().find("Shift moved"), std::string::npos);
  EXPECT_TRUE(badge_up());
  // The open page had counted 1 as seen, so the new total of 2 leaves 1 unread.
  EXPECT_EQ(count(), "1");
  back();
  EXPECT_FALSE(list_shown());
  EXPECT_EQ(header().mode(), ExplorerHeader::kLive);
  EXPECT_TRUE(header().live_btn().visible());
  EXPECT_TRUE(header().master_list().visible());
  EXPECT_FALSE(header().back_button().visible());
  EXPECT_EQ(rows(), (std::vector<std::string>{"Summer Roadshow", "Campus Tour"}));
}

// ---- back from the notification page ------------------------------------------------

struct NotificationRoad {
  const char* name;
  std::vector<int> rows;  // rows tapped before the page opens
  const char* tab;        // "past" or nothing
  // The files asked for by the tap on back, in the order they are sent.
  std::vector<std::string> requests;
  int mode;
  int page;
  bool label;
  const char* first_row;
};

// A failing case prints its name, not its bytes.
void PrintTo(const NotificationRoad& c, std::ostream* os) {
  *os << c.name;
}

class NotificationBack : public NotificationTest,
                         public ::testing::WithParamInterface<NotificationRoad> {};

TEST_P(NotificationBack, LeadsWhereTheTableSays) {
  const NotificationRoad& r = GetParam();
  answer("notification.php", "status=no");
  // tap_row() also answers the listing it asks for, so the next index applies to the new rows.
  for (int i : r.rows) tap_row(static_cast<size_t>(i));
  if (r.tab != nullptr) {
    tap(header().past_btn());
    answer_listing();
  }
  open_notifications();
  answer("notification.php", notes_answer(kOneNote, "1"));
  advance(600);
  const size_t from = http.count();
  // Tapped directly instead of through back(), so that the requests can be listed before they are
  // answered.
  tap(header().back_button());
  std::vector<std::string> sent;
  for (size_t i = from; i < http.count(); ++i) {
    const std::string& u = http.request(i).url;
    // "/kestrum/" is 9 characters long, so the name runs from just behind it to the question mark:
    // "/kestrum/list_date.php?idNum=77" gives "list_date.php".
    const size_t file = u.find("/kestrum/") + 9;
    sent.push_back(u.substr(file, u.find('?') - file));
  }
  EXPECT_EQ(sent, r.requests);
  answer_listing();
  EXPECT_EQ(header().mode(), r.mode);
  EXPECT_EQ(overview().currentpage, r.page);
  EXPECT_EQ(header().master_list().visible(), r.label);
  // The label and the back button exclude each other: the master list has the label, the levels
  // below it the button.
  EXPECT_EQ(header().back_button().visible(), !r.label);
  EXPECT_TRUE(header().live_btn().visible());
  ASSERT_FALSE(rows().empty());
  EXPECT_EQ(rows().front(), r.first_row);
  // One list on screen: the rows are exactly the answer's.
  EXPECT_EQ(overview().holderArray().size(), overview().listing().size());
  EXPECT_FALSE(list_shown());
}

// Back ends in mode 1 on each road, so a Past tab chosen before is not kept. From the master list
// or the days it leads to the masters, and from the projects one level up, to the days of the same
// master.
INSTANTIATE_TEST_SUITE_P(
    Roads, NotificationBack,
    ::testing::Values(
        NotificationRoad{
            "FromTheMasterList", {}, nullptr, {"master_list.php"}, 1, 0, true, "Summer Roadshow"},
        NotificationRoad{"FromTheMasterListOnPast",
                         {},
                         "past",
                         {"master_list.php"},
                         1,
                         0,
                         true,
                         "Summer Roadshow"},
        NotificationRoad{"FromTheDaysTwoMasterListRequests",
                         {0},
                         nullptr,
                         {"master_list.php", "master_list.php"},
                         1,
                         0,
                         true,
                         "Summer Roadshow"},
        NotificationRoad{"FromTheProjectsToThatMastersDays",
                         {0, 0},
                         nullptr,
                         // In the detail mode the first resends the projects' request; the
                         // days' request replaces it.
                         {"list.php", "list_date.php"},
                         1,
                         1,
                         false,
                         "Day 1"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace kestrum::testing
