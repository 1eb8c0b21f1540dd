#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "explorer/overview.h"
#include "platform/signal.h"
#include "platform/weak.h"

namespace kestrum {

class ImageBox;
class ImageLoader;
class Node;

// What a records page plugs into the frame for one request: its feed, the step that
// handles the answer (which also names the success line written when it arrives), the
// retry handler bound while the request runs, the lists it needs beyond the frame's own,
// and its build.
template <typename Result>
struct RecordsFeed {
  OverlayStep step;
  HttpRequest request;
  std::optional<Result> (*read)(std::string_view);
  // Builds the page from the records, adding blocks or tiles through the frame.
  std::function<void(Result)> build;
  RetryHandler retry;
  // Made when the frame's own lists are made, before any answer can arrive.
  std::function<void()> make_lists = nullptr;
};

// The records page frame: the one piece the records pages (check-in records, gallery, daily
// report, sales and stock) are opened, requested, torn down, answered and laid out by. They
// all draw into the content controller's records page `checkinRecord_inter`. A page plugs
// in only its request, its answer step, its retry, its lists and its build:
//
//   void CheckinPage::onClickCheckinRecord(const PointerEvent&) {
//     frame_.open([this](int j) { checkinRecord_(j); });          // O1-O6
//   }
//   void CheckinPage::checkinRecord_(int j) {
//     frame_.request(RecordsFeed<std::vector<CheckinDayRecord>>{  // R1-R5, then A1-A4
//         .step = OverlayStep::checkinfileLoaded,
//         .request = checkinrecord_request(base, query_for(j), frame_.stamp()),
//         .read = &read_checkin_day_records,
//         .build = [this](auto records) { checkinfileLoaded(records); },
//         .retry = {key_of<&CheckinPage::retry_checkinRecord_>(this),
//                   [this] { retry_checkinRecord_(); }}});
//   }
//
// and in its build, each block goes in with add_block (one column, from Y0, G apart) or
// each tile with add_tile (tappable through the tap rule). Leaving is the back button's.
class RecordsFrame {
 public:
  // One block or tile of the page now shown, with the release handler it was made
  // tappable with (none for blocks). The page may be emptied without the frame (the back
  // button), so entries are held weakly.
  struct Held {
    WeakPtr<Node> node;
    std::optional<ListenerKey> release;
  };

  explicit RecordsFrame(Overview& overview);
  ~RecordsFrame();
  RecordsFrame(const RecordsFrame&) = delete;
  RecordsFrame& operator=(const RecordsFrame&) = delete;

  Overview& overview() const { return overview_; }
  Node& page() const { return overview_.checkinRecord_inter(); }

  // The release handler of a records button: nothing at all after a drag; otherwise the
  // notification button hidden, the scroller let go with the content at y 0, the project
  // page and the camera page hidden, the records page shown at x 0, the overlay shown,
  // then `request` for the open project.
  void open(const std::function<void(int)>& request);

  // The request steps: retry handlers cleared, the watchdog started, the project page
  // collapsed, the previous page torn down, the feed sent with its answer and retry bound,
  // the lists made. Its answer stops the watchdog, writes the success line, runs the build,
  // dismisses the overlay and detaches the request's handlers.
  template <typename Result>
  void request(RecordsFeed<Result> feed);

  // Empties the page: every child removed, the tiles' handlers detached, the viewer's image
  // box taken out and dropped, the lists dropped. Each step without anything to act on is
  // skipped.
  void tear_down();

  // One column of blocks: the first at (261, y0), each next one `gap` below the drawn
  // bottom of the one before. The block takes no taps.
  void add_block(std::unique_ptr<Node> block, double y0, double gap);
  // A tile that answers a tap (press → check_Press, release → `handler`, skipped after a
  // drag), added to the page.
  void add_tile(std::unique_ptr<Node> tile, ListenerKey release,
                std::function<void(const PointerEvent&)> handler);
  // A notice or other piece of the page that is neither a block nor a tile.
  void add_to_page(std::unique_ptr<Node> node);

  // The listing's stamp: every records request of one listing sends the same.
  int64_t stamp() const { return overview_.todayDate; }
  // The stored role read as a whole number (a missing or unreadable one is 0), and as the
  // stored text ("none" when nothing is stored).
  int stored_role() const;
  std::string stored_role_text() const;
  std::string stored_idnum() const;
  std::string_view base_url() const;

  // ---- the lists of the page now shown ------------------------------------------------
  std::vector<Held> imageholderArray;
  std::vector<std::string> arrayURL;
  std::vector<std::string> arrayCheckinTimestamp;
  std::vector<std::string> arrayCheckinDays;

  // ---- the viewer's image box -----------------------------------------------------------
  // A new one, 480 × 800, held until it goes into the viewer or the next tear-down.
  void new_photoLoader();
  ImageBox* photoLoader() const;
  // Puts the image box into the viewer `bigPhoto`.
  void show_photoLoader_in_viewer();

 private:
  ImageLoader& images() const;

  Overview& overview_;
  double next_block_y_ = 0;
  bool have_block_ = false;
  std::unique_ptr<ImageBox> pending_photoLoader_;
  WeakPtr<Node> photoLoader_;
  ImageBox* photoLoader_box_ = nullptr;
};

template <typename Result>
void RecordsFrame::request(RecordsFeed<Result> feed) {
  OverlayRequest started = overview_.begin_request();
  overview_.inner().set_height(0);
  tear_down();
  std::move(started).send_feed<Result>(feed.step, std::move(feed.request), feed.read,
                                       std::move(feed.build), std::move(feed.retry));
  // The frame's lists are empty again after the tear-down; the page adds its own.
  if (feed.make_lists) feed.make_lists();
}

}  // namespace kestrum
