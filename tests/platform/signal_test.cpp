/*
 * Checks how Signal registers, removes and calls listeners. A listener is known by its key: a
 * receiver with a member function, or an explicit ListenerKey. The first tests settle what counts
 * as the same key; the rest change the listeners, or destroy the signal, from inside a running
 * emit.
 */
#include "platform/signal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrum {
namespace {

// Receivers can share one trace, which records calls in order; the letter tells the handler and
// the number the emitted value.
struct Receiver {
  std::vector<std::string>* trace;
  void on_a(int v) { trace->push_back("a" + std::to_string(v)); }
  void on_b(int v) { trace->push_back("b" + std::to_string(v)); }
};

TEST(Signal, AddingAKeyTwiceRegistersItOnceAndRemovingAnAbsentKeyChangesNothing) {
  std::vector<std::string> trace;
  Receiver r{&trace};
  Signal<int> sig;
  EXPECT_TRUE(sig.add<&Receiver::on_a>(&r));
  EXPECT_FALSE(sig.add<&Receiver::on_a>(&r));
  EXPECT_TRUE(sig.add<&Receiver::on_b>(&r));
  EXPECT_FALSE(sig.remove(ListenerKey{&trace, nullptr}));
  sig.emit(1);
  EXPECT_EQ(trace, (std::vector<std::string>{"a1", "b1"}));
  EXPECT_TRUE(sig.remove<&Receiver::on_a>(&r));
  EXPECT_FALSE(sig.remove<&Receiver::on_a>(&r));
  sig.emit(2);
  EXPECT_EQ(trace, (std::vector<std::string>{"a1", "b1", "b2"}));
}

TEST(Signal, SameHandlerOnTwoReceiversIsTwoListeners) {
  std::vector<std::string> trace;
  Receiver r1{&trace}, r2{&trace};
  Signal<int> sig;
  sig.add<&Receiver::on_a>(&r1);
  sig.add<&Receiver::on_a>(&r2);
  sig.emit(7);
  EXPECT_EQ(trace.size(), 2u);
}

TEST(Signal, ListenerMayRemoveItselfAndOthersDuringDispatch) {
  Signal<> sig;
  std::vector<std::string> trace;
  // Only the addresses of these integers matter: they serve as distinct keys.
  int k1 = 0, k2 = 0, k3 = 0;
  sig.add({&k1, nullptr}, [&] {
    trace.push_back("1");
    sig.remove({&k1, nullptr});
    // Listener 2 is removed before its turn, so it must be skipped in this same dispatch, while 3
    // must still run.
    sig.remove({&k2, nullptr});
  });
  sig.add({&k2, nullptr}, [&] { trace.push_back("2"); });
  sig.add({&k3, nullptr}, [&] { trace.push_back("3"); });
  sig.emit();
  EXPECT_EQ(trace, (std::vector<std::string>{"1", "3"}));
  sig.emit();
  EXPECT_EQ(trace, (std::vector<std::string>{"1", "3", "3"}));
}

TEST(Signal, ListenerAddedDuringDispatchWaitsForTheNextDispatch) {
  Signal<> sig;
  int added_calls = 0;
  int k1 = 0, k2 = 0;
  // The second emit runs this handler again with a key that is already present, yet the added
  // listener is called just once.
  sig.add({&k1, nullptr}, [&] { sig.add({&k2, nullptr}, [&] { ++added_calls; }); });
  sig.emit();
  EXPECT_EQ(added_calls, 0);
  sig.emit();
  EXPECT_EQ(added_calls, 1);
}

TEST(Signal, HandlerThatDestroysTheSignalEndsTheDispatchSafely) {
  auto sig = std::make_unique<Signal<>>();
  int later = 0;
  int k1 = 0, k2 = 0;
  // Destroys the signal while its emit is still on the stack, together with the listeners it
  // holds. The dispatch must end there without going on to the second listener.
  sig->add({&k1, nullptr}, [&] { sig.reset(); });
  sig->add({&k2, nullptr}, [&] { ++later; });
  sig->emit();
  EXPECT_EQ(later, 0);
  EXPECT_EQ(sig, nullptr);
}

}  // namespace
}  // namespace kestrum
