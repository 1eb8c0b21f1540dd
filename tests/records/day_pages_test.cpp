/*
 * Drives the report page and the sales page from the click that opens them to the blocks they
 * build. A test opens a page, answers its pending request with a feed, usually made by day(), and
 * advances the clock before it looks at the page's nodes. The report page sends a second request
 * for its chart, which its tests answer or fail separately. The sales tests go on to send a row
 * and to drag across a text box.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/text_input.h"
#include "records/graph.h"
#include "records/report.h"
#include "records/report_header.h"
#include "records/sales_row.h"
#include "records/sales_sku.h"
#include "records_fixture.h"

namespace kestrum::testing {
namespace {

// n has to be a single digit, because the date is built by putting it after a 0. The pax quantity
// 7.9 lets tests see it cut to 7, and the trailing comma leaves the second race without a value.
// remarks goes in unescaped, so it must be valid inside XML.
std::string day(const std::string& n, const std::string& remarks = "") {
  return "<day><days>Day " + n + "</days><dates>" + n + " May</dates><date_>2026-05-0" + n +
         "</date_><sales_name>Cola,Tea</sales_name><sales_quantity>10,8</sales_quantity>"
         "<sku_name>Cola,Tea</sku_name><sku_quantity>3,5</sku_quantity>"
         "<pax_name>Pax</pax_name><pax_quantity>7.9</pax_quantity><race_title>Race</race_title>"
         "<race_name>A,B</race_name><race_quantity>45,</race_quantity>"
         "<reject_name>Reject</reject_name><reject_quantity>1</reject_quantity>"
         "<competitor_promotion_name>Promotion</competitor_promotion_name>"
         "<competitor_promotion>Two for one</competitor_promotion>"
         "<remarks_name>Remarks</remarks_name><remarks>" +
         remarks + "</remarks></day>";
}

class DayPagesTest : public RecordsTest {
 protected:
  // Calls the click handler directly; after the short advance the request is out, and the caller
  // has to answer it.
  void open_report() {
    records().onClickReport(PointerEvent{});
    advance(10);
  }
  void open_sales() {
    records().onClickSalesSKURecord(PointerEvent{});
    advance(10);
  }
  std::vector<Node*> blocks(std::string_view name) {
    std::vector<Node*> out;
    page().find_all(name, out);
    return out;
  }
};

TEST_F(DayPagesTest, ReportBuildsChartHeaderAndDays) {
  // Set before the page opens, since the header shows this row's figures: 12 of 40 gives 30%. The
  // markup characters in the name must appear as typed.
  overview().listing()[0].record.actual = 12;
  overview().listing()[0].record.kpi = 40;
  overview().listing()[0].record.moderator = "<b>&";
  open_report();
  ASSERT_TRUE(pending("report_record.php"));
  EXPECT_NE(http.last().url.find("report_record.php?"), std::string::npos);
  answer("report_record.php", "<report>" + day("1") + day("2") + day("3") + "</report>");
  advance(600);
  EXPECT_NE(std::find(log.lines().begin(), log.lines().end(), "request success for report"),
            log.lines().end());

  auto* chart = page().find_as<Graph>("Graph");
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->x(), 35);
  EXPECT_EQ(chart->y(), 160);
  EXPECT_EQ(records().report().arrayGraph.size(), 1u);
  EXPECT_TRUE(pending("graph.php"));

  auto* header = page().find_as<ReportInner>("report_Inner");
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->x(), 60);
  EXPECT_EQ(header->TitleName->y(), 140);
  EXPECT_EQ(header->TitleName->text(), "Eastgate");
  EXPECT_EQ(header->date_time->y(), 160);
  EXPECT_EQ(header->Moderator->text(),
            "Total:\n12\nOperations KPI target 12 / 40 \nModerator by <b>&");
  EXPECT_NEAR(header->Moderator->y(), 455.5, 0.01);
  EXPECT_EQ(header->percent_stage->text(), "30%");
  EXPECT_GT(header->circle->y(), header->Moderator->y());

  std::vector<Node*> days = blocks("Report");
  ASSERT_EQ(days.size(), 3u);
  EXPECT_EQ(days[0]->y(), 730);
  // Day blocks stack by their real height with a gap of 40, so a change in one block's bounds
  // moves those below it.
  for (size_t i = 1; i < days.size(); ++i) {
    EXPECT_DOUBLE_EQ(days[i]->y(), days[i - 1]->y() + days[i - 1]->local_bounds().height + 40);
  }
  // These come from date_, not from the displayed dates text.
  EXPECT_EQ(records().report().lists.arrayDay,
            (std::vector<std::string>{"2026-05-01", "2026-05-02", "2026-05-03"}));
  auto* first = dynamic_cast<Report*>(days[0]);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->total_sale, 10);
  EXPECT_EQ(first->paxHolder[0]->find_descendant("quantity")->text(), "7");

  // The chart's request failing leaves the rest whole.
  fail("graph.php");
  advance(100);
  EXPECT_EQ(blocks("Report").size(), 3u);
  EXPECT_TRUE(screenshot(std::string(KESTRUM_RECORDS_SHOTS_DIR) + "/report_page.png"));
}

// With no days in the feed, the chart and header must still be built. The two shots are taken 500
// and 1100 after the chart's answer, the first with the bars still in their tween.
TEST_F(DayPagesTest, ReportChartAnswerDrawsBarsAndAnEmptyFeedShowsChartAndHeader) {
  open_report();
  answer("report_record.php", "<report></report>");
  advance(600);
  EXPECT_NE(page().find_descendant("Graph"), nullptr);
  EXPECT_NE(page().find_descendant("report_Inner"), nullptr);
  EXPECT_TRUE(blocks("Report").empty());
  answer("graph.php", R"(<graph><series width="40"><bar value="5" color="0x2EC4B6" name="Cola"/>)"
                      R"(<bar value="10" color="0xFF6B6B" name="Tea"/></series></graph>)");
  advance(500);
  EXPECT_TRUE(screenshot(std::string(KESTRUM_RECORDS_SHOTS_DIR) + "/report_mid_tween.png"));
  advance(600);
  EXPECT_TRUE(screenshot(std::string(KESTRUM_RECORDS_SHOTS_DIR) + "/report_empty.png"));
}

// A target of 0 takes the ring's special cases: a full turn and "Infinity%" for work done,
// nothing drawn and "NaN%" for none.
TEST_F(DayPagesTest, ReportRingWithATargetOfZeroTakesTheRingsSpecialCases) {
  // Dividing by the zero target gives infinity for 12 / 0 and not-a-number for 0 / 0, hence the
  // two texts. segments is the ring's expected segment count.
  struct Case {
    double actual;
    const char* percent;
    size_t segments;
  };
  for (const Case& c : {Case{12, "Infinity%", 361}, Case{0, "NaN%", 0}}) {
    SCOPED_TRACE(c.percent);
    ProjectRow& row = overview().listing()[0];
    // Leaving the page before refreshed the figures; the listing's own stand again.
    row.received_actual.reset();
    row.received_kpi.reset();
    row.record.actual = c.actual;
    row.record.kpi = 0;
    open_report();
    answer("report_record.php", "<report>" + day("1") + "</report>");
    advance(600);
    auto* header = page().find_as<ReportInner>("report_Inner");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->percent_stage->text(), c.percent);
    EXPECT_EQ(header->ring->segment_count(), c.segments);
    EXPECT_NE(header->Moderator->text().find(" / 0 "), std::string::npos);
    back_to_project();
  }
}

// The page is opened twice without going back, so two chart requests are sent. One answer arrives
// and must not draw a bar in the chart now on the page; the wait gives a wrongly accepted bar time
// to appear.
TEST_F(DayPagesTest, RetriedReportDropsTheOldChartsAnswer) {
  open_report();
  answer("report_record.php", "<report>" + day("1") + "</report>");
  advance(600);
  open_report();
  answer("report_record.php", "<report>" + day("1") + "</report>");
  advance(600);
  ASSERT_EQ(sent_to("graph.php"), 2u);
  answer("graph.php", R"(<graph><series width="40"><bar value="5"/></series></graph>)");
  advance(1000);
  EXPECT_EQ(page().find_descendant("bar"), nullptr);
}

TEST_F(DayPagesTest, SalesPageBuildsEditableDaysAndSendsARow) {
  // These two come back in the body of the row's update as cd and pd.
  overview().listing()[0].record.crewsID = "c9";
  overview().listing()[0].record.players_id = "pl3";
  open_sales();
  ASSERT_TRUE(pending("sales_sku_record.php"));
  // Kept before the answer, as http.last() changes with later requests; the page must have logged
  // this exact address.
  const std::string url = http.last().url;
  answer("sales_sku_record.php", "<report>" + day("1") + day("2", "Busy day") + "</report>");
  advance(600);
  std::vector<std::string> lines = log.lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), url), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "request success for inventory"), lines.end());
  std::vector<Node*> days = blocks("SalesSKU");
  ASSERT_EQ(days.size(), 2u);
  EXPECT_EQ(days[0]->y(), 280);
  EXPECT_DOUBLE_EQ(days[1]->y(), days[0]->y() + days[0]->local_bounds().height + 40);
  auto* block = dynamic_cast<SalesSKU*>(days[1]);
  ASSERT_NE(block, nullptr);
  auto* pax = dynamic_cast<SalesRow*>(block->paxHolder[0]);
  ASSERT_NE(pax, nullptr);
  EXPECT_EQ(pax->quantity->text(), "7");
  // The row belongs to the second block, so the update carries that day's date, 2026-05-02, and
  // the quantity already cut to 7. The @ in the user name must be percent-encoded in the body.
  pax->onClickUpdate(PointerEvent{});
  EXPECT_EQ(http.last().url, std::string(kRecordsBase) +
                                 "/kestrum/update_quantity.php?status=pax&quantity=7&titleName=Pax"
                                 "&idName=77&days=2026-05-02&projectid=p7");
  EXPECT_EQ(http.last().body, "cd=c9&un=MAYA.SANTOS%40KESTRUM.DEMO&pn=Eastgate&pd=pl3");
  EXPECT_TRUE(screenshot(std::string(KESTRUM_RECORDS_SHOTS_DIR) + "/sales_page.png"));
  // The page left while the row's request is out: its answer reaches nothing.
  back_to_project();
  EXPECT_TRUE(answer("update_quantity.php", "ok"));
  // Gives anything the row might have left scheduled time to run.
  advance(3000);
}

// A scroll that starts on a row's box moves the page and leaves the typed, unsent value in
// the box; a tap on the box still focuses (and so empties) it.
TEST_F(DayPagesTest, AScrollStartingOnABoxKeepsItsTypedValue) {
  open_sales();
  answer("sales_sku_record.php", "<report>" + day("1") + day("2") + "</report>");
  advance(600);
  auto* block = dynamic_cast<SalesSKU*>(blocks("SalesSKU").at(0));
  ASSERT_NE(block, nullptr);
  auto* row = dynamic_cast<SalesRow*>(block->arrayHolder.at(0));
  ASSERT_NE(row, nullptr);
  TextInput& box = *row->quantity;
  tap(box);
  type("42");
  // Clears the focus, so the later check for no focus shows that the drag did not set it.
  blur();
  ASSERT_EQ(box.text(), "42");

  const Rect at = box.stage_bounds();
  const double x = at.x + at.width / 2;
  const double y = at.y + at.height / 2;
  press(x, y);
  // Ten steps of 10 upward end where the release happens, 100 above the start; dragging up makes
  // the scroll offset positive.
  for (int step = 1; step <= 10; ++step) move(x, y - 10 * step);
  advance(500);  // held still: no fling
  release(x, y - 100);
  EXPECT_EQ(stage.focus(), nullptr);
  EXPECT_EQ(box.text(), "42");
  ASSERT_NE(explorer().scroller(), nullptr);
  EXPECT_GT(explorer().scroller()->offset(), 0);

  tap(box);
  EXPECT_EQ(stage.focus(), &box);
  EXPECT_EQ(box.text(), "");
}

}  // namespace
}  // namespace kestrum::testing
