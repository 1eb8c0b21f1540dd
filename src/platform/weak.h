#pragma once
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

// Weak pointers for everything that calls back later (timers, answers, posted work, pushes):
// the receiver owns a WeakPtrFactory as its last member, so it is destroyed first and every
// WeakPtr it handed out turns null before any other member goes. A callback bound through
// bind_weak() is dropped once its receiver is gone, so nothing reaches a dangling `this`.
//
//   class Page {
//     ...
//     WeakPtrFactory<Page> weak_{this};  // last
//   };
//   loop.post(bind_weak(weak_.get_weak_ptr(), &Page::refresh));
//
// Use on the loop's thread only; a WeakPtr may be copied to other threads but only checked
// on the loop's.

namespace kestrum {

template <class T>
class WeakPtrFactory;

// A pointer that turns null when its target's factory is destroyed (or invalidated).
template <class T>
class WeakPtr {
 public:
  WeakPtr() = default;
  // A weak pointer to a derived object is one to its base.
  template <class U>
  requires std::is_convertible_v<U*, T*> WeakPtr(
      const WeakPtr<U>& other)  // NOLINT(google-explicit-constructor)
      : ptr_(other.ptr_), alive_(other.alive_) {}

  // The target while it lives, else nullptr.
  T* get() const { return alive_.expired() ? nullptr : ptr_; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  // True once the target is gone (or for a pointer that never had one).
  bool expired() const { return alive_.expired(); }
  // Forget the target now.
  void reset() { *this = WeakPtr(); }

 private:
  template <class>
  friend class WeakPtr;
  friend class WeakPtrFactory<T>;
  friend class WeakGuard;
  template <class To, class From>
  friend WeakPtr<To> weak_static_cast(const WeakPtr<From>& from);

  WeakPtr(T* ptr, std::weak_ptr<const void> alive) : ptr_(ptr), alive_(std::move(alive)) {}

  T* ptr_ = nullptr;
  std::weak_ptr<const void> alive_;
};

// A WeakPtr<Base> seen as the derived type the caller knows it points to.
template <class To, class From>
WeakPtr<To> weak_static_cast(const WeakPtr<From>& from) {
  return WeakPtr<To>(static_cast<To*>(from.ptr_), from.alive_);
}

// Hands out weak pointers to its owner. Declare it as the owner's last member, initialised
// with `this`, so it dies first and no callback runs into a half-destroyed owner.
template <class T>
class WeakPtrFactory {
 public:
  explicit WeakPtrFactory(T* owner) : owner_(owner), alive_(std::make_shared<char>(0)) {}
  WeakPtrFactory(const WeakPtrFactory&) = delete;
  WeakPtrFactory& operator=(const WeakPtrFactory&) = delete;

  WeakPtr<T> get_weak_ptr() const { return WeakPtr<T>(owner_, alive_); }
  // Turn every pointer handed out so far null, e.g. when the owner starts over; pointers
  // handed out afterwards work again.
  void invalidate_weak_ptrs() { alive_ = std::make_shared<char>(0); }

 private:
  T* owner_;
  std::shared_ptr<char> alive_;
};

// Only whether some owner still lives, whatever its type: what a service (HTTP, tweens)
// checks before it calls handlers it was given. Made from a WeakPtr, never empty-handed.
class WeakGuard {
 public:
  template <class T>
  WeakGuard(const WeakPtr<T>& weak)  // NOLINT(google-explicit-constructor)
      : alive_(weak.alive_) {}
  bool expired() const { return alive_.expired(); }

 private:
  std::weak_ptr<const void> alive_;
};

namespace detail {
template <class T, class Method, class... Bound>
struct WeakMethodCall {
  WeakPtr<T> weak;
  Method method;
  std::tuple<Bound...> bound;

  template <class... Args>
  void operator()(Args&&... args) const {
    T* target = weak.get();
    if (target == nullptr) return;
    std::apply([&](const Bound&... b) { (target->*method)(b..., std::forward<Args>(args)...); },
               bound);
  }
};

template <class T, class Fn>
struct WeakFunctionCall {
  WeakPtr<T> weak;
  Fn fn;

  template <class... Args>
  void operator()(Args&&... args) const {
    if (T* target = weak.get()) fn(*target, std::forward<Args>(args)...);
  }
};
}  // namespace detail

// A callable that calls `method` on the target with `bound` first, then the call's own
// arguments, and does nothing once the target is gone. Its result is discarded.
template <class T, class Method, class... Bound>
requires std::is_member_function_pointer_v<Method>
auto bind_weak(WeakPtr<T> weak, Method method, Bound... bound) {
  return detail::WeakMethodCall<T, Method, Bound...>{std::move(weak), method,
                                                     std::tuple<Bound...>(std::move(bound)...)};
}

// The same for a function of the target: `fn(target, args...)`, e.g. a lambda taking `T&`
// first, so a callback never captures a raw `this`.
template <class T, class Fn>
requires(!std::is_member_function_pointer_v<Fn>) auto bind_weak(WeakPtr<T> weak, Fn fn) {
  return detail::WeakFunctionCall<T, Fn>{std::move(weak), std::move(fn)};
}

}  // namespace kestrum
