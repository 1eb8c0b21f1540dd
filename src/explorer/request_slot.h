#pragma once
#include <memory>
#include <string_view>

namespace kestrum {

// The completion steps of the requests the user waits for under the overlay. Each names
// the step that builds its page; a slot detaches them one by one, by name.
enum class OverlayStep {
  fileLoaded,          // listing
  galleryfileLoaded,   // gallery
  checkinfileLoaded,   // check-in records
  reportfileLoaded,    // daily report
  SalesSKUfileLoaded,  // sales and stock
  onSentComplete_,     // notification list
  onOverviewloaded,    // overview text
};

// What an answer in flight asks before it runs: whether its step and its failure handler
// are still attached. Shared between the slot and the request's own handlers, so each
// answer reaches the step bound when its request was sent, or nothing.
struct SlotAttachment {
  OverlayStep step;
  bool completion = true;
  bool failure = true;
};

// One of the controller's two request slots. It holds at most one overlay request; putting
// a new one in detaches both handlers of the one it replaces, whose answer then goes
// nowhere (the request itself is never cancelled). A background request may use the slot
// too: it marks the slot as used and is otherwise left alone, and leaves the overlay
// request alone.
class RequestSlot {
 public:
  explicit RequestSlot(std::string_view name) : name_(name) {}
  RequestSlot(const RequestSlot&) = delete;
  RequestSlot& operator=(const RequestSlot&) = delete;
  ~RequestSlot();

  std::shared_ptr<const SlotAttachment> put(OverlayStep step);
  void put_background() { used_ = true; }

  // Whether any request, background ones too, has been put here.
  bool used() const { return used_; }
  std::string_view name() const { return name_; }
  // The held overlay request's step while it is attached.
  bool attached(OverlayStep step) const;
  bool failure_attached() const;

  // Detaches the held request's completion step, when it is `step`.
  void detach(OverlayStep step);
  void detach_failure();
  // Detaches both handlers of `request` while it is the one held here (its answer was
  // handled).
  void release(const SlotAttachment* request);

 private:
  void drop();

  std::string_view name_;
  std::shared_ptr<SlotAttachment> held_;
  bool used_ = false;
};

}  // namespace kestrum
