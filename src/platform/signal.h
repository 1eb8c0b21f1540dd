#pragma once
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "platform/weak.h"

namespace kestrum {

// A listener is known by the handler's identity: receiver plus handler.
struct ListenerKey {
  const void* receiver = nullptr;
  const void* handler = nullptr;
  friend bool operator==(const ListenerKey&, const ListenerKey&) = default;
};

// A distinct address per handler, so member functions can serve as keys.
template <auto Handler>
const void* handler_id() {
  static const char tag = 0;
  return &tag;
}

template <auto Method, class T>
ListenerKey key_of(T* receiver) {
  return ListenerKey{receiver, handler_id<Method>()};
}

// Keyed listeners. Adding a key already present changes nothing; removing an absent key
// changes nothing. Listeners may remove themselves or others while a dispatch runs (a
// removed one is not called afterwards); one added during a dispatch waits for the next.
template <class... Args>
class Signal {
 public:
  using Handler = std::function<void(Args...)>;

  Signal() = default;
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;

  bool add(ListenerKey key, Handler fn) {
    if (find(key) != entries_.end()) return false;
    entries_.push_back(std::make_shared<Entry>(Entry{key, std::move(fn), true}));
    return true;
  }

  template <auto Method, class T>
  bool add(T* receiver) {
    return add(key_of<Method>(receiver),
               [receiver](Args... args) { (receiver->*Method)(args...); });
  }

  bool remove(ListenerKey key) {
    auto it = find(key);
    if (it == entries_.end()) return false;
    (*it)->live = false;
    entries_.erase(it);
    return true;
  }

  template <auto Method, class T>
  bool remove(T* receiver) {
    return remove(key_of<Method>(receiver));
  }

  // Drops every listener of one receiver.
  void remove_receiver(const void* receiver) {
    std::erase_if(entries_, [&](const std::shared_ptr<Entry>& e) {
      if (e->key.receiver != receiver) return false;
      e->live = false;
      return true;
    });
  }

  bool has(ListenerKey key) const { return find(key) != entries_.end(); }
  template <auto Method, class T>
  bool has(T* receiver) const {
    return has(key_of<Method>(receiver));
  }
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  void clear() {
    for (auto& e : entries_) e->live = false;
    entries_.clear();
  }

  void emit(Args... args) {
    if (entries_.empty()) return;
    auto snapshot = entries_;
    const WeakPtr<Signal> self = weak_.get_weak_ptr();
    for (auto& e : snapshot) {
      if (!self) return;  // a handler destroyed this signal's owner
      if (e->live) e->fn(args...);
    }
  }

 private:
  struct Entry {
    ListenerKey key;
    Handler fn;
    bool live;
  };

  auto find(ListenerKey key) const {
    return std::find_if(entries_.begin(), entries_.end(),
                        [&](const std::shared_ptr<Entry>& e) { return e->key == key; });
  }

  std::vector<std::shared_ptr<Entry>> entries_;
  WeakPtrFactory<Signal> weak_{this};  // last
};

}  // namespace kestrum
