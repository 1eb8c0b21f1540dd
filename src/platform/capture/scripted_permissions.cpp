/*
 * Answers permission requests from a queue kept per permission. request() and script() meet in
 * that slot: whichever comes first leaves a waiting flag or a queued status for the other, and
 * answer() posts the result, so status() changes only when the loop runs the task.
 */
#include "platform/capture/scripted_permissions.h"

#include "platform/loop.h"

namespace kestrum {

bool ScriptedPermissions::request(Permission which) {
  Slot& s = slot(which);
  if (s.requests_fail) return false;
  ++s.requests;
  if (s.scripted.empty()) {
    // A second request made while one waits shares its single answer.
    s.waiting = true;
    return true;
  }
  const PermissionStatus next = s.scripted.front();
  s.scripted.pop_front();
  answer(which, next);
  return true;
}

void ScriptedPermissions::script(Permission which, PermissionStatus status) {
  Slot& s = slot(which);
  if (!s.waiting) {
    s.scripted.push_back(status);
    return;
  }
  s.waiting = false;
  answer(which, status);
}

void ScriptedPermissions::answer(Permission which, PermissionStatus status) {
  loop_.post(bind_weak(weak_.get_weak_ptr(), [which, status](ScriptedPermissions& self) {
    self.slot(which).status = status;
    self.answered(which).emit(status);
  }));
}

}  // namespace kestrum
