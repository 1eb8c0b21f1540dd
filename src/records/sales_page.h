#pragma once
#include <memory>
#include <vector>

#include "platform/display/node.h"
#include "protocol/day_report_record.h"
#include "records/day_lists.h"
#include "records/sales_row.h"

namespace kestrum {

class RecordsFrame;

// The sales and stock page: one editable day block per record, each row sent on its own.
class SalesPage {
 public:
  static constexpr double kFirstY = 280;
  static constexpr double kGap = 40;

  explicit SalesPage(RecordsFrame& frame) : frame_(frame) {}
  ~SalesPage();

  void onClickSalesSKURecord(const PointerEvent& event);
  void SalesSKURecord_(int j);
  void SalesSKUfileLoaded(const std::vector<protocol::DayReportRecord>& records);
  void retry_SalesSKURecord_();

  DayLists lists;

 private:
  RecordsFrame& frame_;
  // What every row of the page now shown sends with its value; made with the page.
  std::unique_ptr<SalesUpdateContext> context_;
};

}  // namespace kestrum
