// The scripted camera, library and permissions: answers come later on the loop, in the
// order scripted, whether the script or the launch comes first.
#include <gtest/gtest.h>

#include "platform/capture/scripted_media_source.h"
#include "platform/capture/scripted_permissions.h"
#include "platform/clock.h"
#include "platform/loop.h"

namespace kestrum {
namespace {

// These three helpers fill the same fields in order: the result, the item and the error text. An
// item is set just for a completed answer.
MediaAnswer cancel_answer() {
  return MediaAnswer{MediaAnswer::Result::kCancel, nullptr, ""};
}
MediaAnswer error_answer(std::string text) {
  return MediaAnswer{MediaAnswer::Result::kError, nullptr, std::move(text)};
}
MediaAnswer complete_answer() {
  return MediaAnswer{MediaAnswer::Result::kComplete,
                     std::make_shared<MemoryMediaItem>(std::vector<uint8_t>{1}), ""};
}

// Writes all three kinds of answer into one list, so a test can check their order and number
// together. The callbacks capture this object's address, so it must stay in place for as long as
// the source may still fire.
struct Answers {
  std::vector<std::string> seen;
  void listen(MediaSource& source) {
    source.completed.add({this, nullptr}, [this](const std::shared_ptr<MediaItem>& item) {
      // A completion with a null item gets text of its own, so it cannot pass for a proper one.
      seen.push_back(item ? "complete" : "complete without item");
    });
    source.cancelled.add({this, nullptr}, [this] { seen.push_back("cancel"); });
    source.failed.add({this, nullptr},
                      [this](const std::string& e) { seen.push_back("error " + e); });
  }
};

class ScriptedSourcesTest : public ::testing::Test {
 protected:
  // The virtual clock is never moved, so answers must be due at once and arrive on the next
  // run_due().
  VirtualClock clock_{0};
  Loop loop_{clock_};
};

TEST_F(ScriptedSourcesTest, LaunchWaitsForAScriptedAnswerWhichIsPostedNotCalledInline) {
  ScriptedMediaSource camera(loop_);
  Answers answers;
  answers.listen(camera);
  camera.launch();
  EXPECT_TRUE(camera.waiting());
  // The launch is already waiting, so this call supplies its answer. The listener must still hear
  // nothing until the loop runs, which the check before run_due() shows.
  camera.script(error_answer("busy"));
  EXPECT_TRUE(answers.seen.empty());
  loop_.run_due();
  EXPECT_EQ(answers.seen, std::vector<std::string>{"error busy"});
  EXPECT_FALSE(camera.waiting());
}

TEST_F(ScriptedSourcesTest, AnswersScriptedFirstServeTheNextLaunchesInOrder) {
  ScriptedMediaSource library(loop_);
  Answers answers;
  answers.listen(library);
  library.script(cancel_answer());
  library.script(complete_answer());
  loop_.run_due();
  EXPECT_TRUE(answers.seen.empty());  // nothing answers before a launch
  library.launch();
  loop_.run_due();
  library.launch();
  // The queue is empty by now, but the answer to the second launch has not been delivered. This
  // call must neither start another wait nor count, hence a launch_count() of 2 after three calls.
  library.launch();  // ignored: the second launch has its answer on the way
  loop_.run_due();
  EXPECT_EQ(answers.seen, (std::vector<std::string>{"cancel", "complete"}));
  EXPECT_EQ(library.launch_count(), 2);
}

TEST_F(ScriptedSourcesTest, FallbackOpensWhenNothingIsScriptedAndItsAnswerIsPassedOn) {
  ScriptedMediaSource real(loop_);
  // Unsupported by itself, this source reports support once it has a fallback.
  ScriptedMediaSource library(loop_, /*supported=*/false);
  library.set_fallback(&real);
  EXPECT_TRUE(library.supported());
  Answers answers;
  answers.listen(library);
  library.script(error_answer("scripted"));
  library.launch();  // the script wins
  loop_.run_due();
  library.launch();  // nothing scripted: the fallback opens
  // A count of exactly one also shows that the earlier, scripted launch never reached the
  // fallback.
  EXPECT_EQ(real.launch_count(), 1);
  // The answer is given to the fallback while the listener is attached to the outer source alone,
  // so "cancel" can arrive just by being passed on.
  real.script(cancel_answer());
  loop_.run_due();
  EXPECT_EQ(answers.seen, (std::vector<std::string>{"error scripted", "cancel"}));
}

TEST_F(ScriptedSourcesTest, DestroyedSourceDropsItsPostedAnswer) {
  // Declared outside the block so that it outlives the source: if the answer were delivered after
  // all, it would be recorded here and fail the check.
  Answers answers;
  {
    ScriptedMediaSource camera(loop_);
    answers.listen(camera);
    camera.script(cancel_answer());
    // With a script in place the launch posts its answer straight away, and the source is then
    // destroyed while that answer is still queued.
    camera.launch();
  }
  loop_.run_due();
  EXPECT_TRUE(answers.seen.empty());
}

TEST_F(ScriptedSourcesTest, PermissionAnswersArriveAfterTheRequestReturns) {
  ScriptedPermissions permissions(loop_);
  std::vector<PermissionStatus> camera;
  permissions.answered(Permission::kCamera).add({this, nullptr}, [&](PermissionStatus s) {
    camera.push_back(s);
  });
  permissions.script(Permission::kCamera, PermissionStatus::kDenied);
  // True means an answer will follow. Until the loop delivers it, status() keeps its old value, as
  // the check below shows.
  EXPECT_TRUE(permissions.request(Permission::kCamera));
  EXPECT_TRUE(camera.empty());
  EXPECT_EQ(permissions.status(Permission::kCamera), PermissionStatus::kNotAsked);
  loop_.run_due();
  EXPECT_EQ(camera, std::vector<PermissionStatus>{PermissionStatus::kDenied});
  // Nothing scripted: the second request waits for the script.
  EXPECT_TRUE(permissions.request(Permission::kCamera));
  EXPECT_TRUE(permissions.waiting(Permission::kCamera));
  // The request is already waiting, so scripting now serves it, again through the loop: the count
  // stays at 1 until run_due().
  permissions.script(Permission::kCamera, PermissionStatus::kGranted);
  EXPECT_EQ(camera.size(), 1u);
  loop_.run_due();
  EXPECT_EQ(camera.back(), PermissionStatus::kGranted);
  EXPECT_EQ(permissions.status(Permission::kCamera), PermissionStatus::kGranted);
  // Status is kept for each permission separately, so granting the camera leaves the library as it
  // was.
  EXPECT_EQ(permissions.status(Permission::kLibrary), PermissionStatus::kNotAsked);
  EXPECT_EQ(permissions.request_count(Permission::kCamera), 2);
}

TEST_F(ScriptedSourcesTest, RequestThatCannotBeMadeSaysSoAtOnceAndIsNeverAnswered) {
  ScriptedPermissions permissions(loop_);
  int answers = 0;
  permissions.answered(Permission::kLibrary).add({this, nullptr}, [&](PermissionStatus) {
    ++answers;
  });
  permissions.set_requests_fail(Permission::kLibrary, true);
  // An answer is scripted on purpose: the failed request must leave it undelivered even when the
  // loop runs.
  permissions.script(Permission::kLibrary, PermissionStatus::kGranted);
  EXPECT_FALSE(permissions.request(Permission::kLibrary));
  loop_.run_due();
  EXPECT_EQ(answers, 0);
}

}  // namespace
}  // namespace kestrum
