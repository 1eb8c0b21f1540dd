/*
 * Shows a turning ring beside a caption, the two centred as a pair. The constructor builds the
 * nodes under the caller's parent, which owns them; this object owns only the frame listener.
 * show() registers the listener and hide() removes it, with a nonzero frame_ marking that it is
 * registered.
 */
#include "shell/busy_indicator.h"

#include <cmath>

#include "platform/display/svg_node.h"
#include "platform/display/text_box.h"

namespace kestrum {

namespace {
constexpr double kRingSize = 40;
constexpr double kCaptionGap = 14;
constexpr double kCaptionWidth = 160;
constexpr double kCaptionHeight = 26;
}  // namespace

BusyIndicator::BusyIndicator(Loop& loop, const AssetSource& assets, Node& parent, double centre_x,
                             double top, std::string_view caption_text)
    : loop_(loop) {
  root_ = parent.emplace_child<Container>("loading");
  root_->set_touchable(false);
  // The ring turns about its centre, so the artwork sits centred on the ring's origin.
  ring_ = root_->emplace_child<Container>("spinner");
  auto art = load_svg_asset(assets, "shell/spinner.svg");
  art->set_size(kRingSize, kRingSize);
  art->set_position(-kRingSize / 2, -kRingSize / 2);
  ring_->add_child(std::move(art));

  auto caption = std::make_unique<TextBox>(std::string(caption_text),
                                           TextFormat{.size = 17, .color = theme::kMidGrey});
  caption->set_name("loading_text");
  caption->set_box_size(kCaptionWidth, kCaptionHeight);
  caption->set_auto_size(AutoSize::kLeft);
  TextBox* text = root_->add_child(std::move(caption));

  // Ring and caption side by side, the pair centred on centre_x.
  const double pair_width = kRingSize + kCaptionGap + text->text_width();
  const double left = centre_x - pair_width / 2;
  ring_->set_position(left + kRingSize / 2, top + kRingSize / 2);
  text->set_position(left + kRingSize + kCaptionGap, top + (kRingSize - text->height()) / 2);

  // show() and hide() switch visibility only, so the caller has to raise the alpha through node()
  // before anything can be seen.
  root_->set_alpha(0);
  root_->set_visible(false);
  root_alive_ = root_->weak_ptr();
}

BusyIndicator::~BusyIndicator() {
  // The listener captures this and must not outlive it. The nodes are left alone, as the parent
  // may have dropped them already.
  if (frame_ != 0) loop_.remove_frame_listener(frame_);
}

void BusyIndicator::show() {
  root_->set_visible(true);
  // A repeated show() keeps the running listener and its start time, so the ring does not jump
  // back to zero.
  if (frame_ != 0) return;
  started_ms_ = loop_.now_ms();
  frame_ = loop_.add_frame_listener([this] { turn(); });
}

void BusyIndicator::hide() {
  root_->set_visible(false);
  if (frame_ == 0) return;
  loop_.remove_frame_listener(frame_);
  frame_ = 0;
}

void BusyIndicator::turn() {
  if (!root_alive_) return;
  // The angle comes from elapsed time rather than a count of frames, so uneven frames do not
  // change the speed: 1250 ms gives 450 degrees, which wraps to 90.
  const double seconds = static_cast<double>(loop_.now_ms() - started_ms_) / 1000.0;
  ring_->set_rotation(std::fmod(seconds * kDegreesPerSecond, 360.0));
}

}  // namespace kestrum
