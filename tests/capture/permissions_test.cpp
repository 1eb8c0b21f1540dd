/*
 * Runs CameraPermissions against a scripted device and checks how often each permission is
 * requested. Constructing the object is enough to start the asking, and answers take effect as
 * advance() runs the loop, so a test sets up the device, builds the asker, advances, then reads
 * counts and log lines. The last test reaches the same questions through the app's own page.
 */
#include <gtest/gtest.h>

#include "camera_fixture.h"
#include "capture/camera_permissions.h"

namespace kestrum::testing {
namespace {

using S = PermissionStatus;
using P = Permission;

struct PermissionScript {
  const char* name;
  std::vector<S> camera_answers;
  std::vector<S> library_answers;
  // Exact counts, not limits: a refusal is followed by one more request but not a third, so three
  // scripted refusals still give 2. The library is asked for even when the camera stayed refused.
  int camera_requests;
  int library_requests;
};

class PermissionsTest : public TestPlatformTest {};

TEST_F(PermissionsTest, EachScriptMakesItsRequestsAndNoMore) {
  const PermissionScript scripts[] = {
      {"granted", {S::kGranted}, {S::kGranted}, 1, 1},
      {"camera refused then granted", {S::kDenied, S::kGranted}, {S::kGranted}, 2, 1},
      {"library refused then granted", {S::kGranted}, {S::kDenied, S::kGranted}, 1, 2},
      {"both always refused",
       {S::kDenied, S::kDenied, S::kDenied},
       {S::kDenied, S::kDenied, S::kDenied},
       2,
       2},
  };
  for (const PermissionScript& s : scripts) {
    SCOPED_TRACE(s.name);
    ScriptedPermissions device(loop);
    for (S a : s.camera_answers) device.script(P::kCamera, a);
    for (S a : s.library_answers) device.script(P::kLibrary, a);
    CameraPermissions asker(device, log);
    // Far more steps than the answers need, so that a surplus request would have time to show in
    // the counts.
    for (int i = 0; i < 20; ++i) advance(10);
    EXPECT_EQ(device.request_count(P::kCamera), s.camera_requests);
    EXPECT_EQ(device.request_count(P::kLibrary), s.library_requests);
    EXPECT_TRUE(log.take_new().empty());
  }
}

TEST_F(PermissionsTest, AGrantedCameraAsksForTheLibraryOnceWhateverItsAnswer) {
  ScriptedPermissions device(loop);
  device.script(P::kCamera, S::kGranted);
  // The camera is granted before the asker exists. From that start a refused library is not asked
  // for again, unlike in the script table, where it gets a second request.
  device.request(P::kCamera);
  advance(1);
  device.script(P::kLibrary, S::kDenied);
  CameraPermissions asker(device, log);
  for (int i = 0; i < 10; ++i) advance(10);
  EXPECT_EQ(device.request_count(P::kCamera), 1);  // the one above
  EXPECT_EQ(device.request_count(P::kLibrary), 1);
}

TEST_F(PermissionsTest, ARequestThatCannotBeMadeWritesTheLineOnly) {
  ScriptedPermissions device(loop);
  device.set_requests_fail(P::kCamera, true);
  CameraPermissions asker(device, log);
  advance(10);
  EXPECT_EQ(log.take_new(), std::vector<std::string>{"Error while asking for cam permissions"});
  // A camera request that fails ends the sequence before the library's turn.
  EXPECT_EQ(device.request_count(P::kLibrary), 0);

  ScriptedPermissions second(loop);
  second.set_requests_fail(P::kLibrary, true);
  second.script(P::kCamera, S::kGranted);
  CameraPermissions asker2(second, log);
  advance(10);
  // The earlier take_new() consumed the first line, so this one comes from the library request;
  // both permissions share the same words.
  EXPECT_EQ(log.take_new(), std::vector<std::string>{"Error while asking for cam permissions"});
  EXPECT_EQ(second.request_count(P::kCamera), 1);
}

TEST_F(CameraTest, TheQuestionsComeAtTheFirstEntryToTheExplorer) {
  EXPECT_EQ(permissions.request_count(P::kCamera), 0);
  open_project_page();
  EXPECT_EQ(permissions.request_count(P::kCamera), 1);
  permissions.script(P::kCamera, S::kGranted);
  advance(1);
  EXPECT_EQ(permissions.request_count(P::kLibrary), 1);
  shell.show_screen(Screen::kLogin);
  advance(100);
  // Coming back after a login screen must not restart the questions.
  open_project_page();
  EXPECT_EQ(permissions.request_count(P::kCamera), 1);
}

}  // namespace
}  // namespace kestrum::testing
