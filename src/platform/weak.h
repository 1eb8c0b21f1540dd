#pragma once
#include <memory>

namespace kestrum {

// An observer's view of an object's life: expires when the object dies.
using WeakToken = std::weak_ptr<const void>;

// Hand out tokens that expire when this factory (a member of the owner) is destroyed.
// Declare it as the owner's last member so it dies first.
class WeakFactory {
 public:
  WeakFactory() : alive_(std::make_shared<char>(0)) {}
  WeakFactory(const WeakFactory&) = delete;
  WeakFactory& operator=(const WeakFactory&) = delete;
  WeakToken token() const { return alive_; }
  // Expire every token handed out so far, e.g. when an object is reused.
  void invalidate() { alive_ = std::make_shared<char>(0); }

 private:
  std::shared_ptr<char> alive_;
};

}  // namespace kestrum
