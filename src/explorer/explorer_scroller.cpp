/*
 * Content is held by weak pointer, so once it is destroyed `attach` accepts another without a
 * `detach`.
 */
#include "explorer/explorer_scroller.h"

#include "platform/display/stage.h"

namespace kestrum {

void ExplorerScroller::attach(Node& content) {
  if (content_) return;
  content_ = content.weak_ptr();
  measured_height_ = content.height();
}

void ExplorerScroller::detach() {
  content_.reset();
}

double ExplorerScroller::window_top() const {
  return 0;
}

}  // namespace kestrum
