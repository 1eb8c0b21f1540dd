#include "records/records_pages.h"

#include "explorer/overview.h"
#include "platform/display/shape.h"

namespace kestrum {

namespace {
constexpr double kViewerWidth = 480;
constexpr double kViewerHeight = 800;
}  // namespace

RecordsPages::RecordsPages(Overview& overview) : frame_(overview) {
  add_viewer_panel();
  overview.set_records_actions(this);
}

RecordsPages::~RecordsPages() {
  frame_.overview().set_records_actions(nullptr);
}

// The viewer's dark panel: the photo shows on it, and it takes every touch on the open
// viewer so none reaches the tiles beneath.
void RecordsPages::add_viewer_panel() {
  Node& viewer = frame_.overview().frame().bigPhoto();
  auto panel = std::make_unique<Shape>("viewer_panel");
  panel->fill_rect(0, 0, kViewerWidth, kViewerHeight, theme::kBackground);
  viewer.add_child_at(std::move(panel), 0);
}

std::unique_ptr<PluggedPages> make_records_pages(Overview& overview) {
  return std::make_unique<RecordsPages>(overview);
}

}  // namespace kestrum
