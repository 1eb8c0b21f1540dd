#pragma once
#include <vector>

#include "platform/display/node.h"
#include "protocol/checkin_day_record.h"

namespace kestrum {

class RecordsFrame;

// The check-in records page: one day block (`Thumbnail`) per record, in one column.
class CheckinPage {
 public:
  static constexpr double kFirstY = 280;
  static constexpr double kGap = 0;

  explicit CheckinPage(RecordsFrame& frame) : frame_(frame) {}

  // Release on the project page's check-in records button.
  void onClickCheckinRecord(const PointerEvent& event);
  // Tears the page down and asks for the check-in records of listing entry `j`.
  void checkinRecord_(int j);
  void checkinfileLoaded(const std::vector<protocol::CheckinDayRecord>& records);
  void retry_checkinRecord_();

 private:
  RecordsFrame& frame_;
};

}  // namespace kestrum
