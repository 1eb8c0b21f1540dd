// The sweep removes what a crash between a photo's file and its record leaves, nothing else.
#include "photos/photo_sweep.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>

#include "test_world.h"

namespace kestrum::server::testing {
namespace {

namespace fs = std::filesystem;

class PhotoSweepTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return world.folder.str() + "/photos/" + name; }
  void write(const std::string& name, std::chrono::minutes age = std::chrono::minutes(0)) {
    std::ofstream(path(name)) << "bytes";
    fs::last_write_time(path(name), fs::file_time_type::clock::now() - age);
  }
  std::string record(const std::string& file) {
    PhotoRecord p;
    p.file = file;
    p.project_id = world.ids.running_project;
    EXPECT_EQ(world.store->add_photo(p), PhotoAdded::kAdded);
    return file;
  }
  std::set<std::string> left() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(world.folder.str() + "/photos")) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
  // File times are the system's.
  static int64_t now_ms() { return SystemWallClock().now_ms(); }

  TestWorld world;
  const std::string recorded = "0123456789abcdef0123456789abcdef.jpg";
  const std::string stray = "fedcba9876543210fedcba9876543210.jpg";
  const std::string unfinished = "00112233445566778899aabbccddeeff.jpg.part";
};

TEST_F(PhotoSweepTest, AtStartEveryUnfinishedAndUnrecordedFileGoesAndTheRestStays) {
  write(record(recorded));
  write(stray);
  write(unfinished);
  write(recorded + ".part");  // a half-written copy beside a kept photo is still stray
  write("README.txt");        // not the server's
  write("0123456789ABCDEF0123456789ABCDEF.jpg");  // not a name the server makes
  const SweepOutcome outcome =
      sweep_stray_photos(*world.store, *world.photos, now_ms(), 0, world.logged.sink());
  EXPECT_TRUE(outcome.completed);
  EXPECT_EQ(outcome.removed, 3);
  EXPECT_EQ(left(), (std::set<std::string>{recorded, "README.txt",
                                           "0123456789ABCDEF0123456789ABCDEF.jpg"}));
  EXPECT_EQ(world.logged.lines(),
            std::vector<std::string>{"photo sweep: removed 3 stray photo files (2 unfinished)"});
  EXPECT_EQ(world.photos->read(recorded), "bytes");
}

TEST_F(PhotoSweepTest, WhileServingOnlyFilesOlderThanTheGraceGoSoUploadsInFlightStay) {
  const std::string young_stray = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.jpg";
  const std::string young_part = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb.jpg.part";
  write(record(recorded), std::chrono::minutes(120));
  write(stray, std::chrono::minutes(30));
  write(unfinished, std::chrono::minutes(30));
  write(young_stray, std::chrono::minutes(1));
  write(young_part, std::chrono::minutes(1));
  const SweepOutcome outcome = sweep_stray_photos(*world.store, *world.photos, now_ms(),
                                                  15 * 60 * 1000, world.logged.sink());
  EXPECT_EQ(outcome.removed, 2);
  EXPECT_EQ(left(), (std::set<std::string>{recorded, young_stray, young_part}));
}

TEST_F(PhotoSweepTest, AFolderWithNothingStraySaysNothing) {
  write(record(recorded));
  EXPECT_EQ(
      sweep_stray_photos(*world.store, *world.photos, now_ms(), 0, world.logged.sink()).removed, 0);
  EXPECT_TRUE(world.logged.lines().empty());
}

TEST_F(PhotoSweepTest, TheBackgroundSweepRemovesStrayFilesOnItsOwn) {
  write(stray, std::chrono::minutes(30));
  {
    PhotoSweeper sweeper(*world.store, *world.photos, world.logged.sink(), 20);
    for (int i = 0; i < 500 && left().count(stray) != 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  EXPECT_EQ(left().count(stray), 0u);
  EXPECT_FALSE(world.logged.lines().empty());
}

}  // namespace
}  // namespace kestrum::server::testing
