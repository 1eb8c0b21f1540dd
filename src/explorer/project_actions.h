#pragma once

namespace kestrum {

struct PointerEvent;

// What the project page's buttons lead to, past the page itself: the four records pages
// and the camera page. The records and capture code implement it and hand it to
// `Overview::set_project_actions`; the content controller holds it (not owning it) for the
// page, which calls it on the release of an enabled button, after the tap rule let the tap
// through. The page reads the open project from `Overview::current_inner` and
// `Overview::selected()`, so the handlers need no argument beyond the event.
//
// Until one is set the buttons still show whether they are enabled, and open nothing.
//
//   class RecordsPages : public ProjectActions {
//    public:
//     void onClickGallery(const PointerEvent& e) override { open(&RecordsPages::gallery_); }
//     ...
//   };
//   overview.set_project_actions(&records);   // and nullptr before `records` goes
class ProjectActions {
 public:
  // The records pages: gallery, check-in records, daily report, sales and stock.
  virtual void onClickGallery(const PointerEvent& event) = 0;
  virtual void onClickCheckinRecord(const PointerEvent& event) = 0;
  virtual void onClickReport(const PointerEvent& event) = 0;
  virtual void onClickSalesSKURecord(const PointerEvent& event) = 0;
  // The camera page: the check-in photo, and activity photos.
  virtual void onClickCheckin(const PointerEvent& event) = 0;
  virtual void onClickPhoto(const PointerEvent& event) = 0;

 protected:
  ~ProjectActions() = default;
};

}  // namespace kestrum
