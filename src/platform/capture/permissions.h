#pragma once
#include <array>

#include "platform/signal.h"

namespace kestrum {

enum class Permission { kCamera, kLibrary };
enum class PermissionStatus { kNotAsked, kGranted, kDenied };

// Runtime permissions for the two photo sources. Answers always come later, on the loop's
// thread, never inside the request call.
class Permissions {
 public:
  virtual ~Permissions() = default;

  // The last answer given (kNotAsked before any).
  virtual PermissionStatus status(Permission which) const = 0;
  // Asks. False when the request cannot be made at all: then no answer follows.
  virtual bool request(Permission which) = 0;

  // Every answer to a request for `which`.
  Signal<PermissionStatus>& answered(Permission which) {
    return answered_[static_cast<size_t>(which)];
  }

 private:
  std::array<Signal<PermissionStatus>, 2> answered_;
};

}  // namespace kestrum
