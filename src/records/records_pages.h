#pragma once
#include <memory>

#include "explorer/plugged_pages.h"
#include "explorer/project_actions.h"
#include "records/checkin_page.h"
#include "records/gallery_page.h"
#include "records/records_frame.h"
#include "records/report_page.h"
#include "records/sales_page.h"

namespace kestrum {

class Overview;

// The records pages the project page opens, all on one frame, plugged into the content
// controller. Built once per explorer.
class RecordsPages : public PluggedPages, public RecordsActions {
 public:
  explicit RecordsPages(Overview& overview);
  ~RecordsPages() override;

  // The project page's records buttons.
  void onClickGallery(const PointerEvent& event) override { gallery_.onClickGallery(event); }
  void onClickCheckinRecord(const PointerEvent& event) override {
    checkin_.onClickCheckinRecord(event);
  }
  void onClickReport(const PointerEvent& event) override { report_.onClickReport(event); }
  void onClickSalesSKURecord(const PointerEvent& event) override {
    sales_.onClickSalesSKURecord(event);
  }

  RecordsFrame& frame() { return frame_; }
  CheckinPage& checkin() { return checkin_; }
  GalleryPage& gallery() { return gallery_; }
  ReportPage& report() { return report_; }
  SalesPage& sales() { return sales_; }

 private:
  void add_viewer_panel();

  RecordsFrame frame_;
  CheckinPage checkin_{frame_};
  GalleryPage gallery_{frame_};
  ReportPage report_{frame_};
  SalesPage sales_{frame_};
};

// The factory the host plugs into the explorer.
std::unique_ptr<PluggedPages> make_records_pages(Overview& overview);

}  // namespace kestrum
