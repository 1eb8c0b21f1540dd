#pragma once

namespace kestrum {

struct PointerEvent;

// What the project page's buttons lead to, past the page itself: the four records pages
// (RecordsActions) and the camera page (CameraActions). The code that builds those pages
// implements them and hands them to `Overview::set_records_actions` and
// `Overview::set_camera_actions` (or both at once, `set_project_actions`); the content
// controller holds them (not owning them) for the page, which calls them on the release of
// an enabled button, after the tap rule let the tap through. The page reads the open project
// from `Overview::current_inner` and `Overview::selected()`, so the handlers need no argument
// beyond the event.
//
// Until one is set the buttons still show whether they are enabled, and open nothing.
//
//   class RecordsPages : public PluggedPages, public RecordsActions {
//    public:
//     void onClickGallery(const PointerEvent& e) override { gallery_.onClickGallery(e); }
//     ...
//   };
//   overview.set_records_actions(&records);   // and nullptr before `records` goes
class RecordsActions {
 public:
  // The records pages: gallery, check-in records, daily report, sales and stock.
  virtual void onClickGallery(const PointerEvent& event) = 0;
  virtual void onClickCheckinRecord(const PointerEvent& event) = 0;
  virtual void onClickReport(const PointerEvent& event) = 0;
  virtual void onClickSalesSKURecord(const PointerEvent& event) = 0;

 protected:
  ~RecordsActions() = default;
};

class CameraActions {
 public:
  // The camera page: the check-in photo, and activity photos.
  virtual void onClickCheckin(const PointerEvent& event) = 0;
  virtual void onClickPhoto(const PointerEvent& event) = 0;

 protected:
  ~CameraActions() = default;
};

// Both at once (a test's stand-in for every page).
class ProjectActions : public RecordsActions, public CameraActions {
 protected:
  ~ProjectActions() = default;
};

}  // namespace kestrum
