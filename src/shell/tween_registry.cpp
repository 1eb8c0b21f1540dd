/*
 * Owns the running tweens in two lists, the current one and the one restart moves them to, and
 * looks through both when a tween finishes.
 */
#include "shell/tween_registry.h"

#include <algorithm>

namespace kestrum {

Tween& TweenRegistry::add(std::unique_ptr<Tween> tween) {
  myTween_.push_back(std::move(tween));
  ++tween_count_;
  // Stays valid when the vector grows, as only the owning pointers move.
  Tween& added = *myTween_.back();
  added.finished.add<&TweenRegistry::onFinish2>(this);
  return added;
}

void TweenRegistry::restart() {
  for (auto& t : myTween_) earlier_.push_back(std::move(t));
  myTween_.clear();
  tween_count_ = 0;
}

void TweenRegistry::onFinish2(Tween& tween) {
  tween.finished.remove<&TweenRegistry::onFinish2>(this);
  for (auto* list : {&myTween_, &earlier_}) {
    auto it = std::find_if(list->begin(), list->end(),
                           [&](const std::unique_ptr<Tween>& t) { return t.get() == &tween; });
    if (it != list->end()) {
      // This destroys the tween, so the reference must not be used afterwards.
      list->erase(it);
      return;
    }
  }
}

}  // namespace kestrum
