/*
 * Checks how one day's record becomes the rows of two kinds of block, the editable SalesSKU and
 * the Report with its sales total. Both are built from the same sample record and held to one
 * layout check, whose shift stands for the extra row in Report. Further tests cover empty and
 * short lists, a table of totals, and a drawing of both blocks on the stage.
 */
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "explorer/tap_rule.h"
#include "platform/display/text_box.h"
#include "platform/display/text_input.h"
#include "records/report.h"
#include "records/sales_sku.h"
#include "test_platform.h"

namespace kestrum {
namespace {

using protocol::DayReportRecord;
using testing::TestPlatformTest;

// The second race quantity is empty and remarks stays unset; tests below rely on both. Opening
// stock adds up to 18 and closing stock to 8, which gives the expected sale of 10.
DayReportRecord two_of_each() {
  DayReportRecord r;
  r.days = "Day 1";
  r.dates = "1 May";
  r.date_ = "2024-05-01";
  r.sales_name = {"Cola", "Tea"};
  r.sales_quantity = {"10", "8"};
  r.sku_name = {"Cola", "Tea"};
  r.sku_quantity = {"3", "5"};
  r.pax_name = "Pax";
  r.pax_quantity = 7;
  r.race_title = "Race";
  r.race_name = {"Malay", "Chinese"};
  r.race_quantity = {"45", ""};
  r.reject_name = "Reject";
  r.reject_quantity = "2";
  r.competitor_promotion_name = "Competitor promotion";
  r.competitor_promotion = "Two for one";
  r.remarks_name = "Remarks";
  return r;
}

std::vector<double> ys(const std::vector<Node*>& rows) {
  std::vector<double> out;
  for (const Node* row : rows) out.push_back(row->y());
  return out;
}

// Members are initialised in declaration order, so tap_rule must stay above context, which is
// constructed with it.
struct DayBlockTest : TestPlatformTest {
  TapRule tap_rule{stage};
  SalesUpdateContext context{loop, http, log,    tap_rule, "http://h/", "77",
                             "9",  "c1", "ANNA", "Launch", "p5"};
};

// The shift applies to everything below the closing stock rows: 0 for SalesSKU, 50 for Report,
// where the total takes one more row. The first pax row is thus at 205 or 255. A failing ASSERT
// here returns from this helper alone, and the calling test carries on.
void expect_common_layout(const DayBlock& block, double shift) {
  EXPECT_EQ(ys(block.arrayHolder), (std::vector<double>{-60, -10}));
  ASSERT_EQ(block.myText.size(), 6u);
  EXPECT_EQ(block.myText[0]->y(), -150);
  EXPECT_EQ(block.myText[1]->y(), -90);
  EXPECT_EQ(block.myText[2]->y(), 50);
  EXPECT_EQ(ys(block.arraySKUHolder), (std::vector<double>{80, 130}));
  EXPECT_EQ(ys(block.paxHolder),
            (std::vector<double>{205 + shift, 440 + shift, 550 + shift, 900 + shift}));
  EXPECT_EQ(block.myText[3]->y(), 285 + shift);
  EXPECT_EQ(ys(block.arrayRaceHolder), (std::vector<double>{315 + shift, 365 + shift}));
  EXPECT_EQ(block.myText[4]->y(), 520 + shift);
  EXPECT_EQ(block.myText[5]->y(), 870 + shift);
  ASSERT_EQ(block.arrayLineHolder.size(), 1u);
  EXPECT_EQ(block.arrayLineHolder[0]->y(), 1240 + shift);
  EXPECT_EQ(block.arrayLineHolder[0]->x(), -260);
  EXPECT_EQ(block.arrayHolder[0]->x(), -200);
  EXPECT_EQ(block.myText[0]->x(), -200);
  EXPECT_EQ(block.current_height, 900 + shift);
}

std::string value_of(const Node& row) {
  return row.find_descendant("quantity")->text();
}
// A missing title node gives a marker text, which keeps it apart from a title that is an empty
// string.
std::string title_of(const Node& row) {
  const Node* title = row.find_descendant("titleName");
  return title ? title->text() : "<none>";
}

TEST_F(DayBlockTest, SalesBlockRowsAndValues) {
  SalesSKU block(context, two_of_each());
  expect_common_layout(block, 0);
  EXPECT_EQ(block.myText[0]->text(), "Day 1, 1 May");
  EXPECT_EQ(block.myText[1]->text(), "Opening Stock Inventory Quantity");
  EXPECT_EQ(block.myText[2]->text(), "Closing Stock Inventory Quantity");
  EXPECT_EQ(block.myText[0]->format().size, 26);
  EXPECT_EQ(block.myText[1]->format().size, 18);
  EXPECT_EQ(block.myText[1]->box_width(), 350);
  EXPECT_EQ(title_of(*block.arrayHolder[1]), "Tea");
  EXPECT_EQ(value_of(*block.arrayHolder[1]), "8");
  EXPECT_EQ(value_of(*block.arrayRaceHolder[0]), "45");  // no "%" on the entry page
  EXPECT_EQ(value_of(*block.paxHolder[0]), "7");
  EXPECT_EQ(value_of(*block.paxHolder[2]), "Two for one");
  EXPECT_EQ(value_of(*block.paxHolder[3]), SalesSKU::kFeedbackInvite);
  std::vector<std::string> statuses;
  // The rows are walked in list order, so the statuses must come out as two opening, two closing,
  // then the four pax rows.
  for (const auto* holder : {&block.arrayHolder, &block.arraySKUHolder, &block.paxHolder}) {
    for (Node* row : *holder) {
      auto* sales_row = dynamic_cast<SalesRow*>(row);
      ASSERT_NE(sales_row, nullptr);
      statuses.push_back(sales_row->status);
      EXPECT_EQ(sales_row->dates, "2024-05-01");
    }
  }
  EXPECT_EQ(statuses, (std::vector<std::string>{"sales", "sales", "sku", "sku", "pax", "reject",
                                                "promotion", "feedback"}));
  EXPECT_EQ(block.paxHolder[2]->find_descendant("titleName"), nullptr);
}

TEST_F(DayBlockTest, ReportBlockAddsTotalAndPercent) {
  Report block(two_of_each());
  expect_common_layout(block, 50);
  const Node* total = block.find_descendant("total_quantity");
  ASSERT_NE(total, nullptr);
  EXPECT_EQ(total->y(), 180);
  EXPECT_EQ(title_of(*total), "Total Sales");
  EXPECT_EQ(value_of(*total), "10");
  EXPECT_EQ(value_of(*block.arrayRaceHolder[0]), "45%");
  // The percent sign is appended even to an empty quantity.
  EXPECT_EQ(value_of(*block.arrayRaceHolder[1]), "%");
  EXPECT_EQ(value_of(*block.paxHolder[2]), "Two for one");
  EXPECT_EQ(value_of(*block.paxHolder[3]), Report::kNoAnswer);
  EXPECT_EQ(block.paxHolder[0]->name(), "report_quantity");
  EXPECT_EQ(block.paxHolder[3]->name(), "report_message");
}

// A list holding one empty string still makes one row with blank texts, and a quantity list
// shorter than its names leaves the later row blank instead of dropping it.
TEST_F(DayBlockTest, EmptyAndShortLists) {
  DayReportRecord r = two_of_each();
  r.sales_name = {""};
  r.sales_quantity = {""};
  r.sku_quantity = {"3"};
  SalesSKU block(context, r);
  ASSERT_EQ(block.arrayHolder.size(), 1u);
  EXPECT_EQ(title_of(*block.arrayHolder[0]), "");
  EXPECT_EQ(value_of(*block.arrayHolder[0]), "");
  EXPECT_EQ(value_of(*block.arraySKUHolder[1]), "");
  // One opening row fewer lifts the closing heading by 50, from 50 to 0.
  EXPECT_EQ(block.myText[2]->y(), 0);
}

// sale is sold minus used, the sums of opening and closing. opening needs at least one entry,
// because the test reads its first element.
struct TotalCase {
  const char* name;
  std::vector<std::string> opening, closing;
  int64_t sold, used, sale;
  const char* shown;
};

// A failing case prints its name.
void PrintTo(const TotalCase& c, std::ostream* os) {
  *os << c.name;
}

class ReportTotalTest : public ::testing::TestWithParam<TotalCase> {};

TEST_P(ReportTotalTest, SumsWholePiecesIn64Bits) {
  const TotalCase& c = GetParam();
  DayReportRecord r = two_of_each();
  r.sales_name.assign(c.opening.size(), "x");
  r.sales_quantity = c.opening;
  r.sku_name.assign(c.closing.size(), "y");
  r.sku_quantity = c.closing;
  Report block(r);
  EXPECT_EQ(block.total_sold, c.sold);
  EXPECT_EQ(block.total_SKU_used, c.used);
  EXPECT_EQ(block.total_sale, c.sale);
  EXPECT_EQ(value_of(*block.find_descendant("total_quantity")), c.shown);
  EXPECT_EQ(value_of(*block.arrayHolder[0]), c.opening[0]);  // pieces as received
}

// Each quantity is cut to a whole number before adding: "1.9" counts 1, so 5 + 1 = 6 and 2 - 6 =
// -4. Text such as "abc" counts 0. The last case adds 2147483647 twice, more than a signed 32-bit
// sum can hold.
INSTANTIATE_TEST_SUITE_P(
    Table, ReportTotalTest,
    ::testing::Values(TotalCase{"whole_numbers", {"10", "8"}, {"3", "5"}, 18, 8, 10, "10"},
                      TotalCase{"text_counts_nothing", {"abc", "4"}, {"1"}, 4, 1, 3, "3"},
                      TotalCase{"negative_sale", {"2"}, {"5", "1.9"}, 2, 6, -4, "-4"},
                      TotalCase{"beyond_32_bits",
                                {"2147483647", "2147483647"},
                                {"0"},
                                4294967294,
                                0,
                                4294967294,
                                "4294967294"}),
    [](const ::testing::TestParamInfo<TotalCase>& param_info) {
      // GoogleTest puts this into the test's name, so case names must be unique and free of
      // spaces.
      return std::string(param_info.param.name);
    });

}  // namespace
}  // namespace kestrum

namespace kestrum {
namespace {

TEST_F(DayBlockTest, BlocksDrawOnTheStage) {
  auto* sales = stage.add_child(std::make_unique<SalesSKU>(context, two_of_each()));
  // The block's own coordinates go down to -260 across and -150 upward, so at the origin part of
  // it would fall off the stage.
  sales->set_position(261, 280);
  EXPECT_TRUE(screenshot(std::string(KESTRUM_RECORDS_SHOTS_DIR) + "/sales_block.png"));
  // Taken off first, so that the second shot shows the report alone.
  sales->remove_from_parent();
  auto* report = stage.add_child(std::make_unique<Report>(two_of_each()));
  report->set_position(261, 280);
  EXPECT_TRUE(screenshot(std::string(KESTRUM_RECORDS_SHOTS_DIR) + "/report_block.png"));
}

}  // namespace
}  // namespace kestrum
