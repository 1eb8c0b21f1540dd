#pragma once
#include <vector>

#include "platform/display/node.h"
#include "platform/weak.h"
#include "protocol/day_report_record.h"
#include "records/day_lists.h"

namespace kestrum {

class RecordsFrame;

// The daily report: the project's chart and header, then one read-only day block per record.
class ReportPage {
 public:
  static constexpr double kFirstY = 730;
  static constexpr double kGap = 40;
  static constexpr double kChartX = 35;
  static constexpr double kChartY = 160;
  static constexpr double kHeaderX = 60;

  explicit ReportPage(RecordsFrame& frame) : frame_(frame) {}

  void onClickReport(const PointerEvent& event);
  void viewReport_(int j);
  void reportfileLoaded(const std::vector<protocol::DayReportRecord>& records);
  void retry_viewReport_();

  DayLists lists;
  std::vector<WeakPtr<Node>> arrayGraph;
  std::vector<WeakPtr<Node>> arrayReportInner;

 private:
  // From the page's origin to its lowest drawn point.
  double content_height() const;

  RecordsFrame& frame_;
};

}  // namespace kestrum
