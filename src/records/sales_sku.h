#pragma once
#include <memory>
#include <string>

#include "records/day_block.h"
#include "records/sales_row.h"

namespace kestrum {

// The editable day block of the sales and stock page: one row per figure and message, each
// sent on its own.
class SalesSKU : public DayBlock {
 public:
  static constexpr std::string_view kPromotionInvite = "Share with us about other promotions....";
  static constexpr std::string_view kFeedbackInvite = "Share with us your feedback and reason....";

  // `context` outlives the block (the page holds it).
  SalesSKU(const SalesUpdateContext& context, const protocol::DayReportRecord& record);

 protected:
  std::unique_ptr<Node> make_row(RowKind kind, const std::string& title,
                                 const std::string& value) override;

 private:
  const SalesUpdateContext& context_;
  std::string date_;
};

}  // namespace kestrum
