#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "records/day_block.h"

namespace kestrum {

// The read-only day block of the daily report: the sales and stock block's twin with a
// "Total Sales" row under the closing stock, race figures in percent and a waiting notice
// for a message the crew has not sent yet.
class Report : public DayBlock {
 public:
  static constexpr std::string_view kNoAnswer = "Crews has not respond yet..";
  static constexpr double kTotalGap = 50;

  explicit Report(const protocol::DayReportRecord& record);

  int64_t total_sold = 0;
  int64_t total_SKU_used = 0;
  int64_t total_sale = 0;

 protected:
  std::unique_ptr<Node> make_row(RowKind kind, const std::string& title,
                                 const std::string& value) override;
  double after_closing_stock(double y) override;
};

// Sums the pieces as whole numbers (a piece that is not a number counts 0) in 64 bits, so a
// column of large figures never wraps.
int64_t whole_sum(const std::vector<protocol::ListPair>& pairs);

}  // namespace kestrum
