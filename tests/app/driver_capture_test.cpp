// The scripted photo sources, permissions and gesture reports through the session, on the
// real doubles the driver hands the app.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "app/driver/driver_session.h"
#include "platform/display/container.h"
#include "platform/display/stage.h"
#include "platform/gesture/gesture_hub.h"
#include "platform/gesture/transform_gesture.h"
#include "platform/store/memory_store.h"
#include "temp_dir.h"

namespace kestrum {
namespace {

// Joins a session to scripted doubles in one process and one thread of control: posted work is
// delivered only when a test runs the loop. run() passes each command through handle_line as text,
// so arguments and answers take the same JSON form as on the wire. session_ refers to the members
// above it and several of those refer to loop_ or stage_, so keep the declaration order: members
// are destroyed in reverse, the session first.
class DriverCaptureTest : public ::testing::Test {
 protected:
  Json run(const Json& command) { return Json::parse(session_.handle_line(command.dump())); }

  test_support::TempDir dir_;
  VirtualClock clock_{0};
  Loop loop_{clock_};
  CollectingLog log_;
  MemoryStore store_;
  Stage stage_;
  ScriptedMediaSource camera_{loop_};
  ScriptedMediaSource library_{loop_};
  ScriptedPermissions permissions_{loop_};
  WorkerThread reader_;
  GestureHub gestures_{stage_};
  DriverSession session_{DriverTarget{
      .loop = loop_,
      .clock = clock_,
      .log = log_,
      .store = store_,
      .stage = stage_,
      .camera = &camera_,
      .library = &library_,
      .permissions = &permissions_,
      .file_reader = &reader_,
      .gestures = &gestures_,
      .screen = [] { return 3; },
      .scale_mode = [] { return ScaleMode::kShowAll; },
      .outstanding = [] { return 0; },
      .opened_urls = [] { return std::vector<std::string>{}; },
  }};
};

TEST_F(DriverCaptureTest, CameraAnswerGivesTheFileBytesInMemory) {
  const std::string path = dir_.str() + "/still.jpg";
  std::ofstream(path, std::ios::binary) << "jpeg bytes";
  std::vector<uint8_t> got;
  // The handler reads the whole picture on the spot, which works because the camera's stream is
  // expected not to be asynchronous. The bytes are copied to `got`, so nothing of the item is
  // needed after the callback.
  camera_.completed.add({this, nullptr}, [&](const std::shared_ptr<MediaItem>& item) {
    auto stream = item->open();
    EXPECT_FALSE(stream->asynchronous());
    got = stream->read_all();
  });
  // Launching first puts a request in place for the command to answer, hence "answered" is true.
  // The library test below takes the opposite order.
  camera_.launch();
  const Json answer = run({{"cmd", "camera"}, {"result", "complete"}, {"file", path}});
  EXPECT_EQ(answer["ok"], true) << answer.dump();
  EXPECT_EQ(answer["answered"], true);
  loop_.run_due();
  EXPECT_EQ(std::string(got.begin(), got.end()), "jpeg bytes");
}

TEST_F(DriverCaptureTest, LibraryAnswerIsAFileReadAsynchronously) {
  const std::string path = dir_.str() + "/pick.png";
  std::ofstream(path, std::ios::binary) << "png bytes";
  std::unique_ptr<MediaStream> stream;
  // This handler only keeps the stream. Its bytes are not there yet when the item arrives, so
  // reading is left to the end of the test.
  library_.completed.add({this, nullptr},
                         [&](const std::shared_ptr<MediaItem>& item) { stream = item->open(); });
  // No launch is waiting yet, so the command succeeds but reports false; the scripted file is kept
  // and the launch on the next line takes it.
  EXPECT_EQ(run({{"cmd", "library"}, {"result", "complete"}, {"file", path}})["answered"], false);
  library_.launch();
  loop_.run_due();
  ASSERT_TRUE(stream);
  EXPECT_TRUE(stream->asynchronous());
  // The first run_due hands over the item and starts the read. Its result comes back as a post to
  // the loop, so the test waits for that post, at most 5000 ms, and runs the loop again before it
  // calls read_all.
  loop_.wait_for_post(5000);
  loop_.run_due();
  const auto bytes = stream->read_all();
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "png bytes");
}

TEST_F(DriverCaptureTest, BadSourceArgumentsAnswerNotOk) {
  // Covers absent arguments, values of the wrong type, unknown words and a path with no file
  // behind it. The gesture entries are refused as well, and no recognizer is attached in this
  // test.
  const std::vector<Json> bad = {
      {{"cmd", "camera"}},
      {{"cmd", "camera"}, {"result", "maybe"}},
      {{"cmd", "camera"}, {"result", 1}},
      {{"cmd", "camera"}, {"result", "complete"}},
      {{"cmd", "library"}, {"result", "complete"}, {"file", dir_.str() + "/none.jpg"}},
      {{"cmd", "library"}, {"result", "error"}, {"error", 5}},
      {{"cmd", "permission"}},
      {{"cmd", "permission"}, {"camera", "yes"}},
      {{"cmd", "permission"}, {"library", true}},
      {{"cmd", "gesture"}, {"phase", "end"}},
      {{"cmd", "gesture"}, {"phase", "change"}, {"dx", "left"}},
  };
  for (const Json& command : bad) EXPECT_EQ(run(command)["ok"], false) << command.dump();
  // A refused command must leave the source as it was, with no launch counted and no request
  // waiting.
  EXPECT_EQ(camera_.launch_count(), 0);
  EXPECT_FALSE(camera_.waiting());
}

TEST_F(DriverCaptureTest, PermissionAnswersEachKindAndSaysWhetherARequestWaited) {
  std::vector<PermissionStatus> library;
  permissions_.answered(Permission::kLibrary).add({this, nullptr}, [&](PermissionStatus s) {
    library.push_back(s);
  });
  permissions_.request(Permission::kLibrary);
  // One command scripts both kinds. Only the library has a request outstanding, so the reply is
  // true for it and false for the camera, whose "granted" stays in store for the later request.
  const Json answer = run({{"cmd", "permission"}, {"camera", "granted"}, {"library", "denied"}});
  EXPECT_EQ(answer["answered"], (Json{{"camera", false}, {"library", true}}));
  loop_.run_due();
  EXPECT_EQ(library, std::vector<PermissionStatus>{PermissionStatus::kDenied});
  permissions_.request(Permission::kCamera);  // takes the answer scripted before
  loop_.run_due();
  EXPECT_EQ(permissions_.status(Permission::kCamera), PermissionStatus::kGranted);
}

TEST_F(DriverCaptureTest, GestureGoesToTheAttachedRecognizerAsGiven) {
  // The same command is refused here and accepted once a recognizer is attached, so the error
  // depends on the attachment and not on the arguments.
  EXPECT_EQ(run({{"cmd", "gesture"}, {"phase", "begin"}})["error"], "no recognizer attached");
  auto* photo = stage_.emplace_child<Container>("image");
  auto recognizer = gestures_.attach(*photo);
  std::vector<GestureReport> reports;
  recognizer->reported.add({this, nullptr}, [&](const GestureReport& r) { reports.push_back(r); });
  EXPECT_EQ(run({{"cmd", "gesture"}, {"phase", "begin"}, {"x", 240}, {"y", 400}})["ok"], true);
  // Meaningless numbers are the app's to ignore.
  EXPECT_EQ(run({{"cmd", "gesture"},
                 {"phase", "change"},
                 {"dx", 3},
                 {"dy", -4},
                 {"scale", 0},
                 {"rotation", "NaN"},
                 {"x", 1},
                 {"y", 2}})["ok"],
            true);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].phase, GestureReport::Phase::kBegin);
  // The begin command named no scale, so the report carries the neutral value 1. The 0 in the
  // second report was sent and must come through unchanged.
  EXPECT_EQ(reports[0].scale, 1);
  EXPECT_EQ(reports[0].location, (Point{240, 400}));
  EXPECT_EQ(reports[1].phase, GestureReport::Phase::kChange);
  EXPECT_EQ(reports[1].offset, (Point{3, -4}));
  EXPECT_EQ(reports[1].scale, 0);
  // JSON has no number for NaN, so the command spells it as the string "NaN" and the driver turns
  // it into a real one.
  EXPECT_TRUE(std::isnan(reports[1].rotation));
  // Disposing detaches the recognizer: the command fails as it did at the start, and the count of
  // reports stays at 2.
  recognizer->dispose();
  EXPECT_EQ(run({{"cmd", "gesture"}, {"phase", "change"}})["error"], "no recognizer attached");
  EXPECT_EQ(reports.size(), 2u);
}

}  // namespace
}  // namespace kestrum
