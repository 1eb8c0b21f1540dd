// Lifetimes by construction: a OneShotTimer member dies with its owner, and a callback bound
// through a WeakPtr goes nowhere once its receiver is gone. Run under ASan, a callback that
// reached a dead receiver would show as a use after free.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/loop.h"
#include "platform/one_shot_timer.h"
#include "platform/weak.h"

namespace kestrum {
namespace {

// clock comes before loop, which is built on it. The locals of a test body die before these
// members, so a Receiver can still write its last line to trace.
struct LifetimeTest : ::testing::Test {
  VirtualClock clock;
  Loop loop{clock};
  std::vector<std::string> trace;

  void advance(int64_t ms) { loop.advance(clock, ms); }
  std::string now() const { return std::to_string(clock.monotonic_ms()); }
};

// An object that owns a timer and hands out weak pointers, as a page does.
class Receiver {
 public:
  Receiver(Loop& loop, std::vector<std::string>& trace, std::string name)
      : trace_(trace), name_(std::move(name)), timer(loop) {}
  // The body runs before any member is destroyed, so name_ is still usable and "gone" is noted
  // before the timer goes.
  ~Receiver() { trace_.push_back(name_ + " gone"); }

  void note(const std::string& what) { trace_.push_back(name_ + " " + what); }
  void note_pair(const std::string& first, int second) {
    trace_.push_back(name_ + " " + first + " " + std::to_string(second));
  }
  WeakPtr<Receiver> weak() const { return weak_.get_weak_ptr(); }
  void invalidate() { weak_.invalidate_weak_ptrs(); }

 private:
  std::vector<std::string>& trace_;
  std::string name_;

 public:
  OneShotTimer timer;

 private:
  // Being last it is destroyed first, so weak pointers are already null while timer and name_ are
  // being torn down.
  WeakPtrFactory<Receiver> weak_{this};  // last
};

TEST_F(LifetimeTest, OneShotTimerRunsOnceAtItsTime) {
  Receiver r(loop, trace, "r");
  r.timer.start(100, [&] { r.note("fired@" + now()); });
  EXPECT_TRUE(r.timer.pending());
  // One millisecond short of the due time nothing may have run; the next step lands exactly on
  // 100.
  advance(99);
  EXPECT_TRUE(trace.empty());
  advance(1);
  EXPECT_FALSE(r.timer.pending());
  advance(1000);
  EXPECT_EQ(trace, (std::vector<std::string>{"r fired@100"}));
}

TEST_F(LifetimeTest, OneShotTimerStartReplacesRestartCountsFromNowAndStopDrops) {
  Receiver r(loop, trace, "r");
  r.timer.start(100, [&] { r.note("first@" + now()); });
  advance(50);
  // Started at 50, so due at 150 until the restart at 130 moves it to 230. The step of 99 then
  // stops at 229, one short.
  r.timer.start(100, [&] { r.note("second@" + now()); });  // the first never runs
  advance(80);
  r.timer.restart();  // again 100 from 130
  advance(99);
  EXPECT_TRUE(trace.empty());
  advance(1);
  EXPECT_EQ(trace, (std::vector<std::string>{"r second@230"}));
  // Due at 330, but stop drops it at once, so the trace keeps its single entry after another 1000
  // ms.
  r.timer.restart();  // the task is kept after it ran
  r.timer.stop();
  EXPECT_FALSE(r.timer.pending());
  advance(1000);
  EXPECT_EQ(trace.size(), 1u);
}

TEST_F(LifetimeTest, OwnerDestroyedBeforeItsTimerFiresHearsNothing) {
  auto r = std::make_unique<Receiver>(loop, trace, "r");
  // The task holds a raw pointer, not a weak one, so only the timer's own destruction keeps it
  // from running. If it did run, "fired" would reach the trace before rp is touched.
  r->timer.start(100, [this, rp = r.get()] {
    trace.push_back("fired");
    rp->note("reached");
  });
  advance(50);
  r.reset();
  advance(100);
  EXPECT_EQ(trace, (std::vector<std::string>{"r gone"}));
  EXPECT_FALSE(loop.next_due_ms().has_value());  // nothing left behind in the loop
}

TEST_F(LifetimeTest, OwnerDestroyedInsideItsOwnTimer) {
  auto r = std::make_unique<Receiver>(loop, trace, "r");
  // r is captured by reference, so the reset destroys the timer whose task is running. The task
  // uses its captures once more afterwards, so the closure must stay alive until it returns.
  r->timer.start(100, [&] {
    r->note("fired");
    r.reset();
    trace.push_back("after");
  });
  advance(200);
  EXPECT_EQ(trace, (std::vector<std::string>{"r fired", "r gone", "after"}));
}

TEST_F(LifetimeTest, TimerRestartedFromItsOwnTaskRunsAgain) {
  Receiver r(loop, trace, "r");
  int runs = 0;
  r.timer.start(100, [&] {
    r.note("tick@" + now());
    // restart counts from the moment the task runs, which gives 100, 200 and 300. On the third run
    // ++runs is 3 and nothing is scheduled any more.
    if (++runs < 3) r.timer.restart();
  });
  advance(1000);
  EXPECT_EQ(trace, (std::vector<std::string>{"r tick@100", "r tick@200", "r tick@300"}));
}

TEST_F(LifetimeTest, WeakPtrTurnsNullWithItsOwnerAndOnInvalidation) {
  auto r = std::make_unique<Receiver>(loop, trace, "r");
  WeakPtr<Receiver> weak = r->weak();
  WeakPtr<Receiver> empty;
  EXPECT_EQ(weak.get(), r.get());
  EXPECT_TRUE(empty.expired());
  EXPECT_EQ(empty.get(), nullptr);

  // Cuts off the pointers handed out so far while the owner lives on; the factory can still hand
  // out new ones.
  r->invalidate();
  EXPECT_EQ(weak.get(), nullptr);
  WeakPtr<Receiver> fresh = r->weak();  // handed out after: works again
  EXPECT_EQ(fresh.get(), r.get());

  r.reset();
  EXPECT_EQ(fresh.get(), nullptr);
  EXPECT_TRUE(fresh.expired());
}

struct Base {
  virtual ~Base() = default;
  int base_value = 1;
};
struct Derived : Base {
  int derived_value = 2;
  WeakPtrFactory<Derived> weak{this};  // last
};

TEST_F(LifetimeTest, WeakPtrConvertsToItsBaseAndBack) {
  auto d = std::make_unique<Derived>();
  WeakPtr<Base> base = d->weak.get_weak_ptr();
  EXPECT_EQ(base->base_value, 1);
  // Converting back is right only because base came from a Derived.
  WeakPtr<Derived> again = weak_static_cast<Derived>(base);
  EXPECT_EQ(again->derived_value, 2);
  // The guard is made from the converted pointer, and all three must follow the one owner:
  // d.reset() below ends them together.
  WeakGuard guard = again;
  d.reset();
  EXPECT_EQ(base.get(), nullptr);
  EXPECT_EQ(again.get(), nullptr);
  EXPECT_TRUE(guard.expired());
}

TEST_F(LifetimeTest, BindWeakPassesBoundThenCallArgumentsWhileTheReceiverLives) {
  Receiver r(loop, trace, "r");
  // Bound arguments come first and those of the call after them, so with_bound(7) becomes
  // note_pair("bound", 7).
  auto with_bound = bind_weak(r.weak(), &Receiver::note_pair, std::string("bound"));
  with_bound(7);
  std::function<void(const std::string&)> as_function = bind_weak(r.weak(), &Receiver::note);
  as_function("called");
  // A callable that is not a member function gets the receiver as its first argument, as a
  // reference.
  auto lambda = bind_weak(r.weak(), [](Receiver& self, int n) { self.note_pair("lambda", n); });
  lambda(3);
  EXPECT_EQ(trace, (std::vector<std::string>{"r bound 7", "r called", "r lambda 3"}));
}

TEST_F(LifetimeTest, PostedWorkBoundWeakIsDroppedWhenTheReceiverDiedFirst) {
  auto r = std::make_unique<Receiver>(loop, trace, "r");
  // Both calls are already in the loop when the receiver dies. The loop still reaches them, but
  // neither finds a receiver.
  loop.post(bind_weak(r->weak(), &Receiver::note, std::string("late")));
  loop.start_timer(10, bind_weak(r->weak(), &Receiver::note, std::string("timer")));
  r.reset();
  advance(100);
  EXPECT_EQ(trace, (std::vector<std::string>{"r gone"}));
}

TEST_F(LifetimeTest, ReceiverDestroyedInsideItsOwnBoundCall) {
  auto r = std::make_unique<Receiver>(loop, trace, "r");
  // After r.reset() self refers to a destroyed object, so the reset has to be the last thing this
  // lambda does.
  auto drop = bind_weak(r->weak(), [&](Receiver& self) {
    self.note("dropping");
    r.reset();
  });
  drop();
  drop();  // a second call finds the receiver gone
  EXPECT_EQ(trace, (std::vector<std::string>{"r dropping", "r gone"}));
}

}  // namespace
}  // namespace kestrum
