// The real program under the driver: start-up on the virtual clock, screenshots, the store.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "child_process.h"
#include "desktop_process.h"
#include "driver_process.h"

namespace kestrum::testing {
namespace {

// Nothing listens on port 1: every request fails at once.
constexpr const char* kNoServer = "http://127.0.0.1:1";

// Each test gets a program process and a data folder of its own. The folder is declared first
// because the process's arguments use it.
class KestrumDriver : public ::testing::Test {
 protected:
  std::string data_dir_ = temp_folder("driver-data");
  DriverProcess driver_{{KESTRUM_PROGRAM, "--driver", "--data-dir", data_dir_, "--base-url",
                         kNoServer, "--epoch-ms", "1700000000000"}};
};

// Width and height from a PNG's header.
std::pair<uint32_t, uint32_t> png_size(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A PNG starts with 8 signature bytes, then the 4-byte length and 4-byte name of its first
  // chunk, then width and height: 24 bytes in all.
  unsigned char header[24] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  // A missing file or one shorter than 24 bytes leaves the stream failed, so it gives 0 x 0 just
  // as a wrong signature does.
  if (!in || header[1] != 'P' || header[2] != 'N' || header[3] != 'G') return {0, 0};
  // PNG stores numbers with the high byte first: 00 00 01 E0 is 256 + 224 = 480. Each byte is
  // widened to unsigned before the shift, since a high bit shifted into an int's sign would go
  // wrong.
  auto be32 = [&](int at) {
    return (uint32_t{header[at]} << 24) | (uint32_t{header[at + 1]} << 16) |
           (uint32_t{header[at + 2]} << 8) | uint32_t{header[at + 3]};
  };
  return {be32(16), be32(20)};
}

TEST_F(KestrumDriver, StartUpTimerMovesToTheConnectionCheckAtExactly1000ms) {
  Json answer = driver_.send({{"cmd", "screen"}});
  EXPECT_EQ(answer["screen"], 1);
  EXPECT_EQ(answer["scale_mode"], "fill");  // a desktop description has no tablet model
  // The clock moves only when told to, so 999 and then 1 test both sides of the limit without real
  // waiting.
  driver_.send({{"cmd", "advance"}, {"ms", 999}});
  EXPECT_EQ(driver_.send({{"cmd", "screen"}})["screen"], 1);
  driver_.send({{"cmd", "advance"}, {"ms", 1}});
  EXPECT_EQ(driver_.send({{"cmd", "screen"}})["screen"], 6);
  EXPECT_EQ(driver_.send({{"cmd", "settle"}, {"timeout_ms", 10000}})["pending"], 0);
}

TEST_F(KestrumDriver, ScreenshotWritesTheStageAs480x800Png) {
  const std::string path = data_dir_ + "/shot.png";
  const Json answer = driver_.send({{"cmd", "screenshot"}, {"path", path}});
  ASSERT_EQ(answer["ok"], true) << answer.dump();
  EXPECT_EQ(png_size(path), std::make_pair(480u, 800u));
  // The folders in this path do not exist and the command does not create them. The failure comes
  // back as an answer and the program keeps running.
  EXPECT_EQ(driver_.send({{"cmd", "screenshot"}, {"path", data_dir_ + "/no/such/dir.png"}})["ok"],
            false);
}

TEST_F(KestrumDriver, StoreWritesSurviveARestart) {
  EXPECT_EQ(driver_.send({{"cmd", "store_get"}, {"key", "username"}})["value"], "none");
  EXPECT_TRUE(driver_.send({{"cmd", "store_set"}, {"key", "username"}, {"value", "Zoë"}})["ok"]);
  // The first process must have ended before the second opens the same folder, so that the value
  // can only come from what was saved there.
  EXPECT_EQ(driver_.finish(), 0);
  DriverProcess again(
      {KESTRUM_PROGRAM, "--driver", "--data-dir", data_dir_, "--base-url", kNoServer});
  // The non-ASCII letter checks that the text passes unchanged through the command, the saved
  // store and the answer.
  EXPECT_EQ(again.send({{"cmd", "store_get"}, {"key", "username"}})["value"], "Zoë");
  EXPECT_EQ(again.send({{"cmd", "opened"}})["urls"], Json::array());
}

TEST_F(KestrumDriver, CaptureCommandsAnswerAndGestureNeedsARecognizer) {
  const std::string photo = data_dir_ + "/photo.jpg";
  // The temporary stream closes at the end of this statement, so the file is complete before a
  // command names it.
  std::ofstream(photo, std::ios::binary) << "not decoded here";
  EXPECT_EQ(driver_.send({{"cmd", "camera"}, {"result", "complete"}, {"file", photo}})["ok"], true);
  EXPECT_EQ(driver_.send({{"cmd", "camera"}, {"result", "error"}, {"error", "busy"}})["ok"], true);
  EXPECT_EQ(driver_.send({{"cmd", "library"}, {"result", "complete"}, {"file", photo}})["ok"],
            true);
  EXPECT_EQ(driver_.send({{"cmd", "library"}, {"result", "cancel"}})["ok"], true);
  EXPECT_EQ(
      driver_.send({{"cmd", "permission"}, {"camera", "granted"}, {"library", "denied"}})["ok"],
      true);
  // A completed capture needs a file, so leaving it out is refused, whereas the cancel and error
  // answers above need none.
  EXPECT_EQ(driver_.send({{"cmd", "camera"}, {"result", "complete"}})["ok"], false);
  // No camera page has been opened in this run, so nothing is there to receive the gesture.
  const Json gesture = driver_.send({{"cmd", "gesture"}, {"phase", "begin"}});
  EXPECT_EQ(gesture["ok"], false);
  EXPECT_EQ(gesture["error"], "no recognizer attached");
}

TEST_F(KestrumDriver, TheTabletDescriptionShowsTheWholeStage) {
  DriverProcess tablet({KESTRUM_PROGRAM, "--driver", "--data-dir", data_dir_, "--base-url",
                        kNoServer, "--os-description", "iPhone OS 10.3 iPad6,11"});
  // Without this description the fixture's own program reports "fill", so the option alone makes
  // the difference.
  EXPECT_EQ(tablet.send({{"cmd", "screen"}})["scale_mode"], "show_all");
}

// Installed as <prefix>/bin/kestrum with its artwork in <prefix>/share/kestrum/assets, the
// program draws that artwork, and what the installed folder lacks comes from the build tree.
TEST(KestrumProgram, AnInstalledProgramFindsItsArtworkBesideIt) {
  namespace fs = std::filesystem;
  const fs::path prefix = temp_folder("installed");
  fs::create_directories(prefix / "bin");
  fs::copy_file(KESTRUM_PROGRAM, prefix / "bin" / "kestrum");
  // Replaces the copy's permissions so that the owner can run it, whatever the copy carried over.
  fs::permissions(prefix / "bin" / "kestrum", fs::perms::owner_all);
  const fs::path assets = prefix / "share" / "kestrum" / "assets";
  fs::create_directories(assets);
  // The target folder already exists, so the contents of the source land directly in it and not in
  // a further subfolder.
  fs::copy(KESTRUM_BUILD_ASSETS, assets, fs::copy_options::recursive);
  // A backdrop of its own size tells the installed copy apart; the mark is left out.
  std::ofstream(assets / "shell" / "backdrop.svg", std::ios::trunc)
      << R"(<svg xmlns="http://www.w3.org/2000/svg" width="120" height="60">)"
      << R"(<rect width="120" height="60" fill="#FF0000"/></svg>)";
  // With the mark gone from the installed folder, a width above zero further down can only come
  // from the build tree's copy.
  fs::remove(assets / "shell" / "logo_mark.svg");

  DriverProcess installed({(prefix / "bin" / "kestrum").string(), "--driver", "--data-dir",
                           temp_folder("installed-data"), "--base-url", kNoServer});
  const Json backdrop = installed.send({{"cmd", "find"}, {"name", "backdrop"}})["nodes"][0];
  // 120 x 60 is the size written into the replacement drawing, so the installed file was used and
  // not the build tree's.
  EXPECT_EQ(backdrop["width"], 120);
  EXPECT_EQ(backdrop["height"], 60);
  const Json mark = installed.send({{"cmd", "find"}, {"name", "logo_mark"}})["nodes"][0];
  EXPECT_GT(mark["width"].get<double>(), 0);
  EXPECT_EQ(installed.finish(), 0);
}

TEST(KestrumProgram, AnswersOneLinePerCommandFromAShellPipe) {
  const std::string dir = temp_folder("driver-pipe");
  const std::string out = dir + "/out.txt";
  // The shell's printf turns the escaped line ends into real ones, and the program's input ends
  // when printf exits. A pipeline's status is that of its last command, so the check for 0 below
  // tests the program.
  const std::string script =
      "printf '{\"id\":1,\"cmd\":\"screen\"}\\n{\"id\":2,\"cmd\":\"log\"}\\n' | " +
      std::string(KESTRUM_PROGRAM) + " --driver --data-dir " + dir + " 2>/dev/null";
  ASSERT_EQ(test_support::run_to_end({"/bin/sh", "-c", script}, out), 0);
  std::ifstream in(out);
  std::vector<Json> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(Json::parse(line, nullptr, false));
  // Exactly two lines also means that nothing but answers goes to standard output. A line that is
  // not JSON does not throw but becomes a discarded value, which the checks below would catch.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["id"], 1);
  EXPECT_EQ(lines[0]["ok"], true);
  EXPECT_EQ(lines[0]["screen"], 1);
  EXPECT_EQ(lines[1]["id"], 2);
  EXPECT_TRUE(lines[1]["lines"].is_array());
}

TEST(KestrumProgram, UnknownOptionsPrintUsageAndExitTwo) {
  const std::string out = temp_folder("options") + "/out.txt";
  EXPECT_EQ(test_support::run_to_end({KESTRUM_PROGRAM, "--no-such-option"}, out), 2);
  const std::string text = read_file(out);
  EXPECT_NE(text.find("--base-url"), std::string::npos) << text;
}

}  // namespace
}  // namespace kestrum::testing
