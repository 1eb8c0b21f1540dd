#pragma once
#include <string_view>

#include "platform/display/container.h"
#include "platform/loop.h"

namespace kestrum {

class AssetSource;

// `loading`: a ring that turns while it is shown, beside a short caption (the sign-in form's,
// the explorer's overlay). It turns only while visible, so a hidden indicator costs no frames.
class BusyIndicator {
 public:
  static constexpr double kDegreesPerSecond = 360;

  // Builds the indicator under `parent`, centred on (centre_x, top + its height / 2),
  // hidden and transparent.
  BusyIndicator(Loop& loop, const AssetSource& assets, Node& parent, double centre_x, double top,
                std::string_view caption);
  ~BusyIndicator();
  BusyIndicator(const BusyIndicator&) = delete;
  BusyIndicator& operator=(const BusyIndicator&) = delete;

  Node& node() const { return *root_; }
  // The turning part, for tests and the driver.
  Node& ring() const { return *ring_; }
  void show();
  void hide();

 private:
  void turn();

  Loop& loop_;
  Container* root_ = nullptr;
  Container* ring_ = nullptr;
  WeakPtr<Node> root_alive_;
  FrameListenerId frame_ = 0;
  int64_t started_ms_ = 0;
};

}  // namespace kestrum
