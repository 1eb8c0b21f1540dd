/*
 * Keeps the two flags that an answer in flight consults through its shared attachment; the slot
 * alone writes them, while the request's handlers hold a const view.
 */
#include "explorer/request_slot.h"

namespace kestrum {

RequestSlot::~RequestSlot() {
  drop();
}

void RequestSlot::drop() {
  if (!held_) return;
  // Cleared before the slot lets go, because the request's handlers may still share this
  // attachment and must find both flags down.
  held_->completion = false;
  held_->failure = false;
  held_.reset();
}

std::shared_ptr<const SlotAttachment> RequestSlot::put(OverlayStep step) {
  drop();
  used_ = true;
  held_ = std::make_shared<SlotAttachment>(SlotAttachment{step});
  return held_;
}

bool RequestSlot::attached(OverlayStep step) const {
  return held_ && held_->step == step && held_->completion;
}

bool RequestSlot::failure_attached() const {
  return held_ && held_->failure;
}

void RequestSlot::detach(OverlayStep step) {
  if (held_ && held_->step == step) held_->completion = false;
}

void RequestSlot::release(const SlotAttachment* request) {
  if (held_.get() != request) return;
  held_->completion = false;
  held_->failure = false;
}

void RequestSlot::detach_failure() {
  if (held_) held_->failure = false;
}

}  // namespace kestrum
