#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "explorer/explorer_frame.h"
#include "explorer/listing_page.h"
#include "explorer/loading_overlay.h"
#include "explorer/notification_page.h"
#include "explorer/overlay_request.h"
#include "explorer/overview_page.h"
#include "explorer/plugged_pages.h"
#include "explorer/project_actions.h"
#include "explorer/project_page.h"
#include "explorer/project_row.h"
#include "explorer/request_slot.h"
#include "platform/display/container.h"
#include "platform/display/text_box.h"
#include "platform/one_shot_timer.h"
#include "platform/weak.h"

namespace kestrum {

class DebugLog;
class HttpClient;

// A row on screen: its node and the release handler it was made tappable with.
struct HeldRow {
  Node* row = nullptr;
  ListenerKey tap;
};

// The content controller `overview`: the content layer with its pages, the listing every
// page reads, the two request slots and the loading overlay's protocol. Pages reach all
// of it through this one object; they never reach each other.
class Overview {
 public:
  static constexpr int64_t kDismissMs = 550;
  static constexpr double kOverviewTextHeight = 24.6;
  static constexpr double kNotificationTextHeight = 30.6;

  Overview(ExplorerFrame& frame, Node& explore_inter);
  ~Overview();
  Overview(const Overview&) = delete;
  Overview& operator=(const Overview&) = delete;

  // The controller's set-up, in order; runs once when the explorer is built.
  void set_up();

  Node& node() const { return *overview_; }
  ExplorerFrame& frame() const { return frame_; }
  LoadingOverlay& checking() { return *checking_; }
  RequestSlot& feed_slot() { return feed_slot_; }
  RequestSlot& key_value_slot() { return key_value_slot_; }

  // ---- the listing -------------------------------------------------------------------
  // The listing request; status 1 means a tab was pressed.
  void live(int status = 0) { listing_page_.live(status); }
  ListingPage& listing_page() { return listing_page_; }
  // The notification check: 0 in the background, any other status for the page.
  void checker(int status = 0) { notification_page_.checker(status); }
  NotificationPage& notification_page() { return notification_page_; }
  OverviewPage& overview_page() { return overview_page_; }
  // Opens the project page for listing entry `index` (the project page's own step).
  void inner_(int index);
  ProjectPage& project_page() { return *project_page_; }
  // What the project page's records and camera buttons open; none (nullptr) until the
  // records and capture code set theirs, and then the buttons open nothing. Not owned: whoever
  // sets it clears it before it goes.
  void set_project_actions(ProjectActions* actions) {
    records_actions_ = actions;
    camera_actions_ = actions;
  }
  RecordsActions* records_actions() const { return records_actions_; }
  void set_records_actions(RecordsActions* actions) { records_actions_ = actions; }
  CameraActions* camera_actions() const { return camera_actions_; }
  void set_camera_actions(CameraActions* actions) { camera_actions_ = actions; }
  // Counts the listings: a fresh one bumps it, so an answer sent for an older listing
  // knows its index no longer means the same project.
  uint64_t listing_generation() const { return listing_generation_; }
  void new_listing() { ++listing_generation_; }
  // Counts the requests that put the overlay up with a countdown of their own.
  uint64_t overlay_generation() const { return overlay_generation_; }
  // Slides the photo viewer out to the right; the photo stays in it.
  void photoback();
  // Slides the photo viewer to `x` (0 open, 480 closed) over 0.25 s, sine ease-in.
  void slide_viewer(double x);

  // ---- listing state ------------------------------------------------------------------
  int currentpage = 0;
  std::optional<std::string> master_id;  // empty counts as unset
  std::optional<std::string> date_id;
  int forcedate = 0;
  int current_inner = 0;
  int64_t todayDate = 0;  // the stamp of every explorer request until the next listing
  int nrColumns = 1;
  int crColumns = 4;
  int grColumns = 3;
  double currentHeight = 0;

  std::vector<ProjectRow>& listing() { return listing_; }
  // The entry at `current_inner`, or none when that lies outside the listing.
  ProjectRow* selected();
  std::vector<HeldRow>& holderArray() { return holderArray_; }
  // The layer that holds the rows, while it is in the content.
  Node* row_container() const { return row_container_; }
  // A fresh, empty row container, not yet in the content.
  void new_row_container();
  // Puts the row container into the content.
  void add_row_container();

  // ---- page layers --------------------------------------------------------------------
  Node& inner() const { return *inner_page_; }
  Node& camera_canvas() const { return *camera_canvas_; }
  Node& checkinRecord_inter() const { return *checkinRecord_inter_; }
  Node& notification_list() const { return *notification_list_; }
  TextBox& notification_text() const { return *notification_text_; }
  Node& notification_empty() const { return *notification_empty_; }
  Node& overview_inter() const { return *overview_inter_; }
  TextBox& overview_text() const { return *overview_text_; }
  TextBox& overview_description() const { return *overview_description_; }
  Node& no_live_event() const { return *no_live_event_; }
  Node& no_past_event() const { return *no_past_event_; }
  // Empties the overview text, gives it its closed height, hides the page left of the
  // screen.
  void close_overview_page();

  // ---- the request protocol -----------------------------------------------------------
  // Starts an overlay request (see OverlayRequest).
  OverlayRequest begin_request();
  void clearRetrylistener();
  // Shows the overlay; with any status but "skip" it also starts dismissing it at once.
  // Tears down the listing rows.
  void loading(std::string_view status = "skip");
  // Fades the overlay, hides it 550 ms later and attaches the scroller again then.
  void checker_inter();
  void ioErrorHandler(const HttpError& error);
  void cancel_();
  // Shows the overlay at opacity 1 over the visible window, above the rows.
  void show_overlay();

  // Pages from outside the explorer, held for its life (the records pages).
  void plug(std::unique_ptr<PluggedPages> pages) { records_pages_ = std::move(pages); }
  PluggedPages* records_pages() const { return records_pages_.get(); }

  // The delayed action `setting` (cancelled by checker_inter).
  OneShotTimer& setting() { return setting_; }
  WeakPtr<Overview> weak() const { return weak_.get_weak_ptr(); }

 private:
  friend class OverlayRequest;

  void build_layers();
  void reset_listing_state();
  void note_page_heights();
  void countdown_zero();
  void detach_feed_steps();
  void detach_key_value_steps();
  std::shared_ptr<const SlotAttachment> put_in_slot(OverlayStep step);
  RequestSlot& slot_of(OverlayStep step);
  void bind_retry(RetryHandler retry);
  void answer_arrived(OverlayStep step);
  // The request's handlers: each runs only while its slot still has it attached.
  template <class Arg, class Build>
  auto on_answer(std::shared_ptr<const SlotAttachment> gate, OverlayStep step, Build build);
  HttpFailFn on_failure(const std::shared_ptr<const SlotAttachment>& gate);
  HttpClient& http();
  DebugLog& log();

  ExplorerFrame& frame_;
  Container* overview_ = nullptr;
  Node* inner_page_ = nullptr;
  Node* camera_canvas_ = nullptr;
  Node* checkinRecord_inter_ = nullptr;
  Node* notification_list_ = nullptr;
  TextBox* notification_text_ = nullptr;
  Node* notification_empty_ = nullptr;
  Node* overview_inter_ = nullptr;
  TextBox* overview_text_ = nullptr;
  TextBox* overview_description_ = nullptr;
  Node* no_live_event_ = nullptr;
  Node* no_past_event_ = nullptr;
  std::unique_ptr<LoadingOverlay> checking_;

  std::vector<ProjectRow> listing_;
  std::vector<HeldRow> holderArray_;
  Node* row_container_ = nullptr;
  std::unique_ptr<Node> pending_row_container_;

  ListingPage listing_page_{*this};
  NotificationPage notification_page_{*this};
  OverviewPage overview_page_{*this};
  std::unique_ptr<ProjectPage> project_page_;
  RecordsActions* records_actions_ = nullptr;
  CameraActions* camera_actions_ = nullptr;
  uint64_t listing_generation_ = 0;
  uint64_t overlay_generation_ = 0;
  std::unique_ptr<Tween> photo_slide_;
  RequestSlot feed_slot_{"feed"};
  RequestSlot key_value_slot_{"key-value"};
  std::vector<ListenerKey> retry_bound_;
  OneShotTimer setting_;
  // Goes first: the pages hold on to everything above.
  std::unique_ptr<PluggedPages> records_pages_;

  WeakPtrFactory<Overview> weak_{this};  // last
};

template <class Arg, class Build>
auto Overview::on_answer(std::shared_ptr<const SlotAttachment> gate, OverlayStep step,
                         Build build) {
  return bind_weak(weak(), [gate, step, build = std::move(build)](Overview& self, Arg arg) {
    if (!gate->completion) return;
    self.answer_arrived(step);
    build(std::forward<Arg>(arg));
    self.checker_inter();
    self.slot_of(step).release(gate.get());
  });
}

template <typename Result>
void OverlayRequest::send_feed(OverlayStep step, HttpRequest request,
                               std::optional<Result> (*read)(std::string_view),
                               std::function<void(Result)> build, RetryHandler retry) && {
  Overview& o = overview_;
  auto gate = o.put_in_slot(step);
  protocol::FeedHandlers<Result> handlers{
      .guard = o.weak(),
      .on_records = o.on_answer<Result>(gate, step, std::move(build)),
      .on_failure = o.on_failure(gate)};
  o.bind_retry(std::move(retry));
  protocol::send_feed(o.http(), std::move(request), read, std::move(handlers));
}

}  // namespace kestrum
