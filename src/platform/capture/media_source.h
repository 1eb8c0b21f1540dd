#pragma once
#include <memory>
#include <string>

#include "platform/capture/media_item.h"
#include "platform/signal.h"

namespace kestrum {

// A place photos come from: the camera or the photo library. A launch opens the camera's
// viewfinder or the picker over the app; it is answered later, on the loop's thread, by
// exactly one of the three signals. Handlers are keyed, so registering one again at every
// launch adds nothing.
class MediaSource {
 public:
  virtual ~MediaSource() = default;

  // Whether this device can do it at all (a camera exists; the pictures folder exists).
  virtual bool supported() const = 0;
  // Ignored while an earlier launch is still open.
  virtual void launch() = 0;

  Signal<const std::shared_ptr<MediaItem>&> completed;
  Signal<> cancelled;
  Signal<const std::string&> failed;
};

}  // namespace kestrum
