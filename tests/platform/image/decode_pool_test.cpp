/*
 * Drives the decode pool with one worker and a loop run by hand, checking which requests are
 * answered, on which thread and in what order. Callbacks are delivered only while the test runs
 * the loop, through drain() or run_due(). Each request carries a weak pointer, and once that has
 * expired its answer is dropped.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "image_fixtures.h"
#include "platform/clock.h"
#include "platform/image/decode_pool.h"
#include "platform/loop.h"

namespace kestrum {
namespace {

using namespace image_fixtures;

// Runs the loop's posted work until the pool has nothing left (or a generous real-time cap).
void drain(Loop& loop, const DecodePool& pool) {
  // The limit on rounds lets a stuck pool show up as a failed pending() check in the test instead
  // of a hang.
  for (int i = 0; i < 2000 && pool.pending() > 0; ++i) {
    loop.wait_for_post(5);
    loop.run_due();
  }
}

TEST(DecodePool, AnswersOnTheLoopThreadInRequestOrderAndSkipsTheDead) {
  VirtualClock clock;
  Loop loop(clock);
  DecodePool pool(loop, 1);
  const std::string jpeg = encode_jpeg(photo_like(400, 300));
  std::vector<std::string> answers;
  const auto loop_thread = std::this_thread::get_id();
  auto receiver = [&](std::string name) {
    // The callback outlives the call to receiver(), so name is copied; answers belongs to the test
    // and is shared by reference.
    return [&answers, loop_thread, name](DecodeResult result) {
      EXPECT_EQ(std::this_thread::get_id(), loop_thread);
      answers.push_back(name + (result.ok() ? ":" + std::to_string(result.image().picture.width())
                                            : ":" + std::string(to_string(result.error()))));
    };
  };
  int first_receiver = 0, second_receiver = 0;
  WeakPtrFactory<int> alive(&first_receiver), dies(&second_receiver);
  // The box brings the 400 × 300 photo down to a width of 100, while whole() leaves the last one
  // at 400.
  pool.decode(jpeg, {100, 100}, alive.get_weak_ptr(), receiver("first"));
  pool.decode(jpeg, {100, 100}, dies.get_weak_ptr(), receiver("dropped"));
  pool.decode("not a picture", {100, 100}, alive.get_weak_ptr(), receiver("bad"));
  pool.decode(jpeg, DecodeBox::whole(), alive.get_weak_ptr(), receiver("last"));
  // The request whose receiver is about to expire counts too. pending() must still come down to 0
  // although only three answers arrive.
  EXPECT_EQ(pool.pending(), 4);
  dies.invalidate_weak_ptrs();  // its receiver is gone before anything is delivered
  drain(loop, pool);
  EXPECT_EQ(pool.pending(), 0);
  EXPECT_EQ(answers, (std::vector<std::string>{"first:100", "bad:not an image", "last:400"}));
}

TEST(DecodePool, DestroyedWithWorkQueuedDeliversNothingLater) {
  VirtualClock clock;
  Loop loop(clock);
  int delivered = 0;
  int receiver = 0;
  WeakPtrFactory<int> alive(&receiver);
  {
    // The inner scope ends the pool first, while loop, receiver and delivered are still there for
    // whatever it has already posted.
    DecodePool pool(loop, 1);
    const std::string jpeg = encode_jpeg(photo_like(800, 600));
    for (int i = 0; i < 20; ++i)
      pool.decode(jpeg, DecodeBox::whole(), alive.get_weak_ptr(),
                  [&](DecodeResult) { ++delivered; });
  }
  // What finished before the pool went is still delivered; the queued rest never runs.
  loop.run_due();
  // How many decodes finish before the pool goes depends on timing, so only the upper bound is
  // checked.
  EXPECT_LT(delivered, 20);
  EXPECT_GE(DecodePool::default_thread_count(), 1);
}

}  // namespace
}  // namespace kestrum
