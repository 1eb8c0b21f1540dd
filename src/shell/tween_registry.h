#pragma once
#include <memory>
#include <vector>

#include "platform/tween.h"

namespace kestrum {

// Keeps every tween a preset started alive until it has run to its end.
class TweenRegistry {
 public:
  TweenRegistry() = default;
  TweenRegistry(const TweenRegistry&) = delete;
  TweenRegistry& operator=(const TweenRegistry&) = delete;

  // Stores the tween, counts it and subscribes onFinish2 to its finish.
  Tween& add(std::unique_ptr<Tween> tween);
  // A new, empty registry with the count at 0. Tweens still running are not stopped: they
  // are kept until they end, outside the registry.
  void restart();
  // On a tween's finish: unsubscribe, then drop that tween.
  void onFinish2(Tween& tween);

  // The tweens still running.
  const std::vector<std::unique_ptr<Tween>>& myTween() const { return myTween_; }
  // Tweens started since the registry was last emptied; never goes down.
  int tween_count() const { return tween_count_; }

 private:
  std::vector<std::unique_ptr<Tween>> myTween_;
  std::vector<std::unique_ptr<Tween>> earlier_;
  int tween_count_ = 0;
};

}  // namespace kestrum
