/*
 * Checks where the tabs, the back button and the rows of the explorer lead: which listing is
 * requested, and which page, header state and rows follow. The fixture enters past the login with
 * a master list; each press then taps one control and answers what it caused, so the next press
 * meets a filled list. Requests are indexed in sending order, and a test notes the count before a
 * press to examine only what came after.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "explorer/listing_rows.h"
#include "explorer_fixture.h"
#include "listing_feeds.h"

namespace kestrum::testing {
namespace {

// The first names here and in kDays differ, so the name of the first row tells which list is
// showing.
const std::string kMasters = listing_feed({{"m1", "Summer Roadshow"}, {"m2", "Campus Tour"}});
const std::string kDays = listing_feed({{"d1", "Day 1"}, {"d2", "Day 2"}});
const std::string kProjects = listing_feed({{"p1", "Booth A", "3", "6"}});

// Drives the explorer by its header and rows, answering each listing request by its feed.
class TabsBackTest : public ExplorerTest {
 protected:
  TabsBackTest() {
    shell.show_screen(Screen::kLogin);
    enter(kMasters);
    first_ = http.count();
  }
  // Answers every listing request still out, by what it asks for.
  void answer_all() {
    // http.count() is read anew on each pass, so a request sent while another is being answered
    // gets its answer too.
    for (size_t i = first_; i < http.count(); ++i) {
      if (http.sent()[i].answered) continue;
      const std::string& u = http.request(i).url;
      if (u.find("master_list.php") != std::string::npos) http.complete(i, kMasters);
      if (u.find("list_date.php") != std::string::npos) http.complete(i, kDays);
      // The slash matters: "/list.php" occurs in neither "/master_list.php" nor "/list_date.php",
      // so each URL gets one feed.
      if (u.find("/list.php") != std::string::npos) http.complete(i, kProjects);
    }
    advance(600);
  }
  // Takes "live", "past", "back" or "row" with an index from 0, as in "row1" for the second row.
  // An index out of range is a failure that leaves only this method, before answer_all; the
  // calling test goes on.
  void press(const std::string& what) {
    if (what == "live") tap(header().live_btn());
    if (what == "past") tap(header().past_btn());
    if (what == "back") tap(header().back_button());
    if (what.rfind("row", 0) == 0) {
      const size_t i = std::stoul(what.substr(3));
      ASSERT_LT(i, overview().holderArray().size());
      tap(static_cast<ListingRow*>(overview().holderArray()[i].row)->face());
    }
    answer_all();
  }
  // The files and tabs of the requests sent since `from`, as "list_date.php live".
  std::vector<std::string> requests_since(size_t from) {
    std::vector<std::string> out;
    for (size_t i = from; i < http.count(); ++i) {
      const std::string& u = http.request(i).url;
      // 9 and 8 are the lengths of "/kestrum/" and "barName=", so both positions fall just behind
      // the match. The URL must hold both parts. Four letters are enough for the tab, as "live"
      // and "past" both have four.
      const size_t file = u.find("/kestrum/") + 9;
      const size_t bar = u.find("barName=") + 8;
      out.push_back(u.substr(file, u.find('?') - file) + " " + u.substr(bar, 4));
    }
    return out;
  }
  bool day_rows() {
    return !overview().holderArray().empty() &&
           overview().holderArray().front().row->name().rfind("Day", 0) == 0;
  }

  // Index of the first request after those of the constructor; answer_all leaves the earlier ones
  // alone.
  size_t first_ = 0;
};

// The table fills these fields by position, so their order must match its rows. From requests on
// they hold what is expected after the last press: label is the visibility of the header's master
// list, back that of its back button.
struct Road {
  const char* name;
  std::vector<std::string> start;    // presses that lead to the start
  std::vector<std::string> presses;  // the presses the case is about
  std::vector<std::string> requests;
  int mode;
  int page;
  bool label;
  bool back;
  const char* first_row;
};

// A failing case prints its name.
void PrintTo(const Road& c, std::ostream* os) {
  *os << c.name;
}

class BackAndTabs : public TabsBackTest, public ::testing::WithParamInterface<Road> {};

TEST_P(BackAndTabs, LeadWhereTheTableSays) {
  const Road& r = GetParam();
  for (const std::string& p : r.start) press(p);
  // Taken after the start presses, so that their requests stay out of the comparison.
  const size_t from = http.count();
  for (const std::string& p : r.presses) press(p);
  EXPECT_EQ(requests_since(from), r.requests);
  EXPECT_EQ(header().mode(), r.mode);
  EXPECT_EQ(overview().currentpage, r.page);
  EXPECT_EQ(header().master_list().visible(), r.label);
  EXPECT_EQ(header().back_button().visible(), r.back);
  ASSERT_FALSE(overview().holderArray().empty());
  EXPECT_EQ(overview().holderArray().front().row->name(), r.first_row);
}

// In BackFromProjectsKeepsTheTab, row0 opens the days, past lists the past days and row1 opens the
// projects; back then requests list_date.php past and ends on page 1. Each name becomes part of a
// test name, so it must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Roads, BackAndTabs,
                         ::testing::Values(Road{"BackFromLiveDays",
                                                {"row0"},
                                                {"back"},
                                                {"master_list.php past"},
                                                1,
                                                0,
                                                true,
                                                false,
                                                "Summer Roadshow"},
                                           Road{"BackFromPastDays",
                                                {"row0", "past"},
                                                {"back"},
                                                {"master_list.php past"},
                                                1,
                                                0,
                                                true,
                                                false,
                                                "Summer Roadshow"},
                                           Road{"BackFromProjectsKeepsTheTab",
                                                {"row0", "past", "row1"},
                                                {"back"},
                                                {"list_date.php past"},
                                                2,
                                                1,
                                                false,
                                                true,
                                                "Day 1"},
                                           Road{"ATabOnTheProjectsListsTheDays",
                                                {"row0", "row0"},
                                                {"past"},
                                                {"list_date.php past"},
                                                2,
                                                1,
                                                false,
                                                true,
                                                "Day 1"},
                                           Road{"PastOnTheMasterListAfterComingBack",
                                                {"row1", "back"},
                                                {"past"},
                                                {"master_list.php past"},
                                                2,
                                                0,
                                                true,
                                                false,
                                                "Summer Roadshow"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(TabsBackTest, AfterComingBackTheMasterRowsOpenTheDaysOfTheMasterTapped) {
  press("row1");
  press("back");
  press("past");
  const size_t from = http.count();
  press("row0");
  EXPECT_EQ(requests_since(from), std::vector<std::string>{"list_date.php past"});
  // The days opened earlier were those of m2, so m1 shows that the row tapped now decides. The
  // closing & keeps an id such as m10 from matching.
  EXPECT_NE(http.request(from).url.find("idMaster=m1&"), std::string::npos);
  EXPECT_TRUE(day_rows());
}

TEST_F(TabsBackTest, AFailedTabPressOnTheProjectsRetriesTheDays) {
  press("row0");
  press("row0");
  ASSERT_EQ(overview().currentpage, 2);
  // A plain tap, because press would answer the request at once and leave nothing to fail.
  tap(header().past_btn());
  ASSERT_TRUE(fail("list_date.php"));
  EXPECT_EQ(overview().currentpage, 1);
  // forcedate stays 1 through the failure and the retry, and is 0 again only once the days have
  // been answered.
  EXPECT_EQ(overview().forcedate, 1);
  const size_t from = http.count();
  tap(checking().retry_button());
  EXPECT_EQ(requests_since(from), std::vector<std::string>{"list_date.php past"});
  EXPECT_EQ(overview().currentpage, 1);
  EXPECT_EQ(overview().forcedate, 1);
  answer_all();
  EXPECT_EQ(overview().forcedate, 0);
  EXPECT_TRUE(day_rows());
}

}  // namespace
}  // namespace kestrum::testing
