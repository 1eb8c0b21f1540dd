#pragma once
#include <array>
#include <deque>

#include "platform/capture/permissions.h"
#include "platform/weak.h"

namespace kestrum {

class Loop;

// The test and driver double: each scripted answer serves one request, in order; a request
// with none scripted waits for one. Answers are posted to the loop.
class ScriptedPermissions final : public Permissions {
 public:
  explicit ScriptedPermissions(Loop& loop) : loop_(loop) {}

  PermissionStatus status(Permission which) const override { return slot(which).status; }
  bool request(Permission which) override;

  // Answers the waiting request, or else the next one.
  void script(Permission which, PermissionStatus answer);
  // A request that cannot be made: request() says no at once.
  void set_requests_fail(Permission which, bool fail) { slot(which).requests_fail = fail; }

  int request_count(Permission which) const { return slot(which).requests; }
  bool waiting(Permission which) const { return slot(which).waiting; }

 private:
  struct Slot {
    PermissionStatus status = PermissionStatus::kNotAsked;
    std::deque<PermissionStatus> scripted;
    bool waiting = false;
    bool requests_fail = false;
    int requests = 0;
  };
  Slot& slot(Permission which) { return slots_[static_cast<size_t>(which)]; }
  const Slot& slot(Permission which) const { return slots_[static_cast<size_t>(which)]; }
  void answer(Permission which, PermissionStatus status);

  Loop& loop_;
  std::array<Slot, 2> slots_;
  WeakPtrFactory<ScriptedPermissions> weak_{this};  // last
};

}  // namespace kestrum
