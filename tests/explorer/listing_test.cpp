/*
 * Tests the explorer's listing from request to rows: which URL live() builds from the page, mode,
 * label and chosen master, which row type the answer becomes, and what a tap on a row opens.
 * ListingTest starts on a master list of three rows; the tests then either tap their way down to
 * days and projects or set the overview's state directly and call live(). Answers are given by
 * hand through the fake HTTP layer, so a test can look at the state between a request and its
 * answer.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "explorer/listing_rows.h"
#include "explorer_fixture.h"
#include "listing_feeds.h"
#include "platform/display/shape.h"

namespace kestrum::testing {
namespace {

// Two masters share a title on purpose, so a row that looked up its record by title would open the
// wrong one.
const std::string kMasters =
    listing_feed({{"m1", "Summer Roadshow"}, {"m2", "Campus Tour"}, {"m1b", "Summer Roadshow"}});
const std::string kDays = listing_feed({{"d1", "Day 1 · Mall"}, {"d2", "Day 2 · Mall"}});
// Each record brings its own edge: a plain figure, a fraction, a missing actual, a repeated title
// with the target met, and markup in a title with the target exceeded.
const std::string kProjects = listing_feed({{"p1", "Booth A", "12", "40"},
                                            {"p2", "Booth B", "12.5", "40"},
                                            {"p3", "Booth C", "", "40"},
                                            {"p4", "Booth C", "7", "7"},
                                            {"p5", "<b>A & B</b>", "50", "40"}});

std::string url(const std::string& file, const std::string& query) {
  return std::string(kExplorerBase) + "/kestrum/" + file + "?" + query;
}

class ListingTest : public ExplorerTest {
 protected:
  ListingTest() {
    // The base fixture has already entered screen 3 with an empty list. Going by way of the login
    // screen and entering again lets the test begin with the masters answered.
    shell.show_screen(Screen::kLogin);
    advance(100);
    enter(kMasters);
  }
  ListingPage& listing() { return overview().listing_page(); }
  // The stamp the next listing request carries.
  std::string stamp() const { return std::to_string(clock.wall_ms()); }
  // The listing request sent last (the background notification check goes beside them).
  std::string last_url() const {
    // Counts down with the decrement inside the condition, because an unsigned index tested with i
    // >= 0 would never end the loop.
    for (size_t i = http.count(); i-- > 0;) {
      const std::string& u = http.request(i).url;
      if (u.find("notification.php") == std::string::npos) return u;
    }
    return {};
  }
  // Taps the listing row at index i (its face, where a finger would).
  void tap_row(size_t i) {
    // A failed ASSERT returns from this helper alone; the calling test goes on.
    ASSERT_LT(i, overview().holderArray().size());
    tap(static_cast<ListingRow*>(overview().holderArray()[i].row)->face());
  }
  void answer_last(const std::string& body) {
    // The 600 ms let the overlay go, so that the next tap reaches a row.
    http.complete_last(body);
    advance(600);
  }
  std::vector<std::string> row_names() {
    std::vector<std::string> out;
    for (const HeldRow& held : overview().holderArray()) out.push_back(held.row->name());
    return out;
  }
  bool back_shown() { return header().back_button().visible(); }
  bool title_shown() { return header().header_text().visible(); }
};

TEST_F(ListingTest, TheFirstRequestIsTheMasterListAskedForPast) {
  // rfind with position 0 matches at the start of the string or not at all. The stamp after the
  // last & is left unchecked.
  EXPECT_EQ(http.request(0).url.rfind(url("master_list.php", "idNum=77&barName=past&"), 0), 0u);
  EXPECT_EQ(row_names(),
            (std::vector<std::string>{"Summer Roadshow", "Campus Tour", "Summer Roadshow"}));
  // Rows stand 113 apart from 170 down, so the second is at 283.
  EXPECT_EQ(overview().holderArray()[1].row->y(), 170 + 113);
  EXPECT_FALSE(shown("no_live_event"));
  EXPECT_FALSE(shown("no_past_event"));
}

// One row of the selection table: a state, a call of live(status), the request sent.
struct SelectCase {
  const char* name;
  const char* master_id;  // nullptr: unset
  bool label;
  int status;
  int page;
  int mode;
  const char* file;   // nullptr: the previous request again
  const char* query;  // before the stamp
  int page_after;
  int forcedate_after;  // before the answer
  bool back;
  bool title;
};

// A failing case prints its name.
void PrintTo(const SelectCase& c, std::ostream* os) {
  *os << c.name;
}

class LiveSelection : public ListingTest, public ::testing::WithParamInterface<SelectCase> {};

TEST_P(LiveSelection, TheFirstMatchingRuleBuildsTheRequest) {
  const SelectCase& c = GetParam();
  Overview& o = overview();
  // A null pointer leaves the id unset, while "" sets it to an empty string; the table expects
  // both to lead to the master list.
  if (c.master_id != nullptr) o.master_id = std::string(c.master_id);
  o.date_id = "d7";
  header().master_list().set_visible(c.label);
  header().header_text().set_visible(false);
  header().back_button().set_visible(false);
  header().set_mode(c.mode);
  // Switching to mode 3 has just shown the back button. It is hidden again so that what is checked
  // later comes from live() and not from this setup.
  if (c.mode == 3) header().back_button().set_visible(false);
  o.currentpage = c.page;
  const std::string previous = last_url();
  // Moves the clock so that a freshly built request has another stamp than the previous one.
  // Without this a resend could not be told from a rebuilt URL.
  advance(1000);
  const std::string now = stamp();
  o.live(c.status);

  if (c.file == nullptr) {
    EXPECT_EQ(last_url(), previous);  // byte for byte, its old stamp too
  } else {
    EXPECT_EQ(last_url(), url(c.file, std::string(c.query) + "&" + now));
  }
  EXPECT_EQ(o.currentpage, c.page_after);
  EXPECT_EQ(o.forcedate, c.forcedate_after);
  EXPECT_EQ(back_shown(), c.back);
  EXPECT_EQ(title_shown(), c.title);
  // The stamp moves on even where the old request was sent again.
  EXPECT_EQ(o.todayDate, std::stoll(now));
}

// The rules are tried in order. No master, or a visible label, asks for the master list whatever
// the mode. Next, status 1 asks for the days and resets the page: TabPressLive goes in on page 2
// and comes out on page 1 with forcedate 1. After that the page decides, 1 for days and 2 for
// projects, as long as the mode is one the rule knows. What is left, such as page 1 in mode 3 or
// page 3, resends the previous request.
INSTANTIATE_TEST_SUITE_P(
    Rules, LiveSelection,
    ::testing::Values(
        SelectCase{"Unset", nullptr, false, 0, 1, 1, "master_list.php", "idNum=77&barName=past", 1,
                   0, false, true},
        SelectCase{"EmptyIsUnset", "", false, 1, 2, 2, "master_list.php", "idNum=77&barName=past",
                   2, 0, false, true},
        SelectCase{"LabelShown", "m1", true, 1, 1, 2, "master_list.php", "idNum=77&barName=past", 1,
                   0, false, true},
        SelectCase{"TabPressLive", "m1", false, 1, 2, 1, "list_date.php",
                   "idNum=77&barName=live&idMaster=m1", 1, 1, true, false},
        SelectCase{"TabPressPast", "m1", false, 1, 0, 2, "list_date.php",
                   "idNum=77&barName=past&idMaster=m1", 1, 1, true, false},
        SelectCase{"DaysLive", "m1", false, 0, 1, 1, "list_date.php",
                   "idNum=77&barName=live&idMaster=m1", 1, 0, true, false},
        SelectCase{"DaysPast", "m1", false, 0, 1, 2, "list_date.php",
                   "idNum=77&barName=past&idMaster=m1", 1, 0, true, false},
        SelectCase{"ProjectsPast", "m1", false, 0, 2, 2, "list.php",
                   "idNum=77&barName=past&idDate=d7&idMaster=m1", 2, 0, true, false},
        SelectCase{"DaysInDetailModeResends", "m1", false, 0, 1, 3, nullptr, "", 1, 0, true, false},
        SelectCase{"ProjectsInOverviewModeResends", "m1", false, 0, 2, 4, nullptr, "", 2, 0, true,
                   false},
        SelectCase{"NoRuleResends", "m1", false, 0, 3, 1, nullptr, "", 3, 0, false, false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(ListingTest, AResendKeepsItsOldStampWhileTheStampMovesOn) {
  overview().master_id = "m1";
  header().master_list().set_visible(false);
  overview().currentpage = 1;
  overview().live();
  const std::string days = last_url();
  // Page 1 in mode 3 matches no rule, so the next live() has to send the days' URL again.
  header().set_mode(3);
  advance(5000);
  overview().live();
  EXPECT_EQ(last_url(), days);
  // The stamp of the requests that follow is the new one.
  EXPECT_EQ(overview().todayDate, clock.wall_ms());
  EXPECT_EQ(days.find(std::to_string(overview().todayDate)), std::string::npos);
}

struct RowCase {
  const char* name;
  int page;
  bool label;
  int forcedate;
  bool project_rows;
};

// A failing case prints its name.
void PrintTo(const RowCase& c, std::ostream* os) {
  *os << c.name;
}

class AnswerRows : public ListingTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(AnswerRows, TheRowTypeFollowsTheFirstMatchingRule) {
  const RowCase& c = GetParam();
  overview().master_id = "m1";
  overview().currentpage = c.page;
  header().master_list().set_visible(c.label);
  overview().live();
  // Set after live(), which leaves it at 0 when called without a status, and before the answer,
  // which is when it is read.
  overview().forcedate = c.forcedate;
  // The same project feed answers all four cases, so a difference in row type can come only from
  // the state and not from the data.
  answer_last(kProjects);
  ASSERT_EQ(overview().holderArray().size(), 5u);
  auto* list = dynamic_cast<List*>(overview().holderArray()[0].row);
  EXPECT_EQ(list != nullptr, c.project_rows);
  // The answer uses the flag up, so it cannot affect the listing after it.
  EXPECT_EQ(overview().forcedate, 0);
}

// The second and last cases differ in forcedate alone: on page 2 with the label hidden, 1 gives
// day rows and 0 gives project rows.
INSTANTIATE_TEST_SUITE_P(Rules, AnswerRows,
                         ::testing::Values(RowCase{"MasterLabel", 2, true, 0, false},
                                           RowCase{"DayListAfterATab", 2, false, 1, false},
                                           RowCase{"Days", 1, false, 0, false},
                                           RowCase{"Projects", 2, false, 0, true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(ListingTest, ProjectRowsShowTheirFiguresAndRings) {
  // Goes down the way a user would: master, then day, then projects.
  tap_row(0);
  answer_last(kDays);
  tap_row(0);
  answer_last(kProjects);
  ASSERT_EQ(overview().holderArray().size(), 5u);
  const double ys[] = {170, 283, 396, 509, 622};
  // The missing actual of the third record shows as 0. For the second, 12.5 of 40 is 31.25, shown
  // as 31%.
  const char* figures[] = {"12 / 40", "12.5 / 40", "0 / 40", "7 / 7", "50 / 40"};
  const char* percents[] = {"30%", "31%", "0%", "100%", "125%"};
  for (size_t i = 0; i < 5; ++i) {
    auto* row = dynamic_cast<List*>(overview().holderArray()[i].row);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->y(), ys[i]);
    EXPECT_EQ(row->actual_().text(), figures[i]);
    EXPECT_EQ(row->percent_stage().text(), percents[i]);
    EXPECT_EQ(row->id(), static_cast<int>(i));
  }
  auto* first = dynamic_cast<List*>(overview().holderArray()[0].row);
  ASSERT_NE(first, nullptr);
  // 30% ends at degree 108, and degree 0 has a segment too, which makes 109.
  EXPECT_EQ(first->circle().segment_count(), 109u);
  // Feed text is plain text: markup characters show as written.
  EXPECT_EQ(overview().holderArray()[4].row->name(), "<b>A & B</b>");
  auto* marked_up = dynamic_cast<List*>(overview().holderArray()[4].row);
  ASSERT_NE(marked_up, nullptr);
  EXPECT_EQ(marked_up->titlename_().text(), "<b>A & B</b>");
}

struct NoticeCase {
  const char* name;
  int mode;
  bool label;
  bool live_notice, past_notice;
};

// A failing case prints its name.
void PrintTo(const NoticeCase& c, std::ostream* os) {
  *os << c.name;
}

class EmptyAnswer : public ListingTest, public ::testing::WithParamInterface<NoticeCase> {};

TEST_P(EmptyAnswer, ShowsTheNoticeOfItsTab) {
  const NoticeCase& c = GetParam();
  overview().master_id = "m1";
  overview().currentpage = 1;
  header().set_mode(c.mode);
  // With the label shown the listing is the master list, and an empty one brings up neither
  // notice, even in mode 1.
  header().master_list().set_visible(c.label);
  overview().live();
  answer_last("<records/>");
  EXPECT_EQ(overview().no_live_event().visible(), c.live_notice);
  EXPECT_EQ(overview().no_past_event().visible(), c.past_notice);
}

INSTANTIATE_TEST_SUITE_P(Notices, EmptyAnswer,
                         ::testing::Values(NoticeCase{"Live", 1, false, true, false},
                                           NoticeCase{"Past", 2, false, false, true},
                                           NoticeCase{"MasterList", 1, true, false, false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(ListingTest, ASupersededListingAnswerIsIgnored) {
  tap_row(1);
  // Keeps the index of the days' request, since live() sends another one that takes its place.
  const size_t first = http.count() - 1;
  overview().live();
  // The outdated answer is well formed and holds five records, so the empty list below shows that
  // it was dropped and not that it failed to parse.
  http.complete(first, kProjects);
  EXPECT_TRUE(overview().holderArray().empty());
  answer_last(kDays);
  EXPECT_EQ(row_names(), (std::vector<std::string>{"Day 1 · Mall", "Day 2 · Mall"}));
}

TEST_F(ListingTest, EachRowOpensItsOwnRecordEvenWhenTitlesRepeat) {
  // The third master has the first one's title; it opens its own days.
  tap_row(2);
  EXPECT_EQ(overview().master_id, "m1b");
  EXPECT_EQ(last_url(), url("list_date.php", "idNum=77&barName=live&idMaster=m1b&" + stamp()));
  EXPECT_FALSE(header().master_list().visible());
  EXPECT_TRUE(back_shown());
  EXPECT_FALSE(title_shown());
  EXPECT_FALSE(explorer().navigation().ismaster);
  answer_last(kDays);
  tap_row(1);
  EXPECT_EQ(overview().date_id, "d2");
  // The page number counts the levels: 0 for masters, 1 for days, 2 for projects and 3 for an
  // opened project.
  EXPECT_EQ(overview().currentpage, 2);
  answer_last(kProjects);
  tap_row(3);  // the second "Booth C"
  EXPECT_EQ(overview().currentpage, 3);
  EXPECT_EQ(overview().current_inner, 3);
  ASSERT_NE(overview().selected(), nullptr);
  // Index 3 is p4. A lookup by the title "Booth C" would have found p3 first.
  EXPECT_EQ(overview().selected()->record.projectid, "p4");
}

TEST_F(ListingTest, ADragEndingOnARowOpensNothing) {
  const size_t sent = http.count();
  const Point p = overview().holderArray()[0].row->stage_bounds().center();
  press(p.x, p.y);
  move(p.x, p.y + 30);
  // The finger comes back to 6 from where it went down and lifts over the same row. The earlier
  // move of 30 is what must keep this from counting as a tap.
  move(p.x, p.y + 6);
  release(p.x, p.y + 6);
  EXPECT_EQ(overview().currentpage, 0);
  EXPECT_EQ(http.count(), sent);
}

}  // namespace
}  // namespace kestrum::testing
