// The picker over real folders: what the scan lists and in which order, the sheet with its
// thumbnails, a choice, a cancel, and an empty folder.
#include "platform/capture/photo_picker.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/capture/worker_thread.h"
#include "platform/clock.h"
#include "platform/display/renderer.h"
#include "platform/display/stage.h"
#include "platform/display/text_box.h"
#include "platform/image/jpeg_encoder.h"
#include "platform/loop.h"
#include "temp_dir.h"

namespace kestrum {
namespace {

namespace fs = std::filesystem;

// A small real photo: a soft gradient in a hue of its own.
std::vector<uint8_t> sample_jpeg(int seed, int width = 96, int height = 72) {
  // Pixels depend on nothing but the seed and the size, so a second call with the same arguments
  // rebuilds the same photo. The sheet test relies on this when it compares the chosen file's
  // bytes with a fresh sample_jpeg(1, 121, 90).
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Rows lie one after another with three bytes a pixel and no padding, which is why the
      // encoder gets a stride of width * 3. At width 96 the pixel x=2, y=1 starts at byte (96 + 2)
      // * 3 = 294.
      uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      p[0] = static_cast<uint8_t>((seed * 70 + x * 2) % 256);
      p[1] = static_cast<uint8_t>((seed * 40 + y * 3) % 256);
      p[2] = static_cast<uint8_t>((seed * 110 + x + y) % 256);
    }
  return encode_rgb_jpeg(rgb.data(), width, height, width * 3, 85);
}

// Twelve bytes with no image data behind them: the scan test needs just enough for the file to be
// recognised by its content.
const uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};

class PickerFolder : public ::testing::Test {
 protected:
  // Writes a file and dates it `age_s` seconds ago, so the order is known.
  std::string put(const std::string& relative, const std::vector<uint8_t>& bytes, int age_s) {
    // The relative name may hold folders; they are made first, since opening the stream would not
    // create them.
    const fs::path path = dir_.path() / relative;
    fs::create_directories(path.parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement. Were it
    // still open at the utimensat call below, the later flush would replace the chosen date with
    // the current time.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // Access and modification time are both counted back from one fixed moment, so a larger age
    // means an older file: an age of 50 gives 1'699'999'950. Fixed dates keep the order
    // independent of how fast the files are written.
    const timespec when[2] = {{1'700'000'000 - age_s, 0}, {1'700'000'000 - age_s, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), when, 0);
    return path.string();
  }
  std::vector<std::string> names(const std::vector<PictureFile>& files) const {
    std::vector<std::string> out;
    // Paths are given relative to the temporary folder, whose own name differs between runs.
    // fs::relative also resolves symbolic links, so a picture listed a second time through a link
    // would show up here as a repeated name.
    for (const auto& f : files) out.push_back(fs::relative(f.path, dir_.path()).string());
    return out;
  }

  test_support::TempDir dir_;
};

TEST_F(PickerFolder, ScanListsPicturesByContentNewestFirstThroughNestedFoldersAndLinkLoops) {
  // The four files that must be left out for their content, place or emptiness have ages of 5 or
  // 1, newer than everything expected. If one slipped through, it would appear ahead of the
  // expected names.
  put("beach.jpg", sample_jpeg(1), 50);
  put("2024/march/stand.jpg", sample_jpeg(2), 10);
  put("2024/notes.jpg", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, 5);  // text
  put("2024/really_a_png.txt", {std::begin(kPngSignature), std::end(kPngSignature)}, 30);
  put(".hidden/secret.jpg", sample_jpeg(3), 1);
  // This pair marks the depth limit: a picture below six nested folders is skipped, while the next
  // one, below five, is listed.
  put("1/2/3/4/5/6/too_deep.jpg", sample_jpeg(4), 1);
  put("1/2/3/4/5/deep_enough.jpg", sample_jpeg(5), 40);
  put("empty.jpg", {}, 1);
  // One link leads back to the root, one is a second way into 2024, and the last has no target.
  // The scan must end, list each picture once and pass over the broken link.
  fs::create_directory_symlink(dir_.path(), dir_.path() / "2024" / "loop");
  fs::create_directory_symlink(dir_.path() / "2024", dir_.path() / "again");
  fs::create_symlink(dir_.path() / "nowhere.jpg", dir_.path() / "dangling.jpg");

  const auto listed = names(scan_pictures(dir_.str()));
  // By age the order is 10, 30, 40 and 50 seconds, whatever the folder. The .txt file is listed
  // because its content counts, not its extension.
  EXPECT_EQ(listed, (std::vector<std::string>{"2024/march/stand.jpg", "2024/really_a_png.txt",
                                              "1/2/3/4/5/deep_enough.jpg", "beach.jpg"}));
}

TEST_F(PickerFolder, ScanKeepsTheNewestPicturesUpToItsLimit) {
  // This must exceed ScanLimits::max_pictures, or nothing would be cut off and the test would
  // prove nothing about which files are kept.
  constexpr int kFiles = 3100;
  const std::vector<uint8_t> head = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F'};
  // File i is i + 1 seconds old, so its number is also its rank from the newest. Keeping the
  // newest N therefore leaves 0 to N - 1, which the last two checks read off the ends.
  for (int i = 0; i < kFiles; ++i) put("many/" + std::to_string(i) + ".jpg", head, i + 1);
  const auto files = scan_pictures(dir_.str());
  // This has to stop the test on failure, because front() and back() below need a list that is not
  // empty.
  ASSERT_EQ(files.size(), ScanLimits{}.max_pictures);
  EXPECT_EQ(names(files).front(), "many/0.jpg");
  EXPECT_EQ(names(files).back(), "many/" + std::to_string(ScanLimits{}.max_pictures - 1) + ".jpg");
}

TEST(PicturesFolder, UserDirsFileThenPicturesInTheHomeFolder) {
  test_support::TempDir config;
  std::ofstream(config.path() / "user-dirs.dirs")
      << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "XDG_PICTURES_DIR=\"$HOME/Bilder/\"\n";
  // $HOME is replaced by the home folder passed in, not by the environment's, and the trailing
  // slash is dropped.
  EXPECT_EQ(user_pictures_dir("/home/ana", config.str().c_str()), "/home/ana/Bilder");
  // Opening the file again truncates it, so each case sees just the line it writes.
  std::ofstream(config.path() / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"/srv/photos\"\n";
  EXPECT_EQ(user_pictures_dir("/home/ana", config.str().c_str()), "/srv/photos");
  // A path that is neither absolute nor under $HOME is not used; the answer falls back to Pictures
  // in the home folder, as it does when the file is missing.
  std::ofstream(config.path() / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"relative/path\"\n";
  EXPECT_EQ(user_pictures_dir("/home/ana", config.str().c_str()), "/home/ana/Pictures");
  EXPECT_EQ(user_pictures_dir("/home/ana", "/no/such/config"), "/home/ana/Pictures");
  EXPECT_EQ(user_pictures_dir(nullptr, nullptr), std::nullopt);
}

class PickerSheet : public PickerFolder {
 protected:
  // Waits in real time until `done`, delivering posted work.
  template <class Done>
  bool pump(Done done) {
    // The condition is checked before each wait, so work already delivered costs no time. At most
    // 200 waits of 25 bound a hang, and the return checks once more because the last round may
    // have met the condition.
    for (int i = 0; i < 200 && !done(); ++i) {
      loop_.wait_for_post(25);
      loop_.run_due();
    }
    return done();
  }
  std::string text_of(const char* name) {
    // A missing node and a node that is not a TextBox both end as a null pointer here, so either
    // reads as empty text.
    auto* box = dynamic_cast<TextBox*>(stage_.find_descendant(name));
    return box != nullptr ? box->text() : "";
  }
  void tap(double x, double y) {
    stage_.press(x, y);
    stage_.release(x, y);
  }
  void listen(MediaSource& source) {
    source.completed.add({this, nullptr}, [this](const std::shared_ptr<MediaItem>& item) {
      // Holding the shared pointer lets a test open the item after the sheet has closed.
      chosen_ = item;
      answers_.push_back("complete");
    });
    source.cancelled.add({this, nullptr}, [this] { answers_.push_back("cancel"); });
  }

  VirtualClock clock_{0};
  // The loop is built from the clock, so the clock must be declared before it. Destruction runs in
  // reverse, which ends the reader before the stage and the loop.
  Loop loop_{clock_};
  Stage stage_;
  WorkerThread reader_;
  std::shared_ptr<MediaItem> chosen_;
  std::vector<std::string> answers_;
};

TEST_F(PickerSheet, ShowsThumbnailsOfWhatIsOnScreenAndATapGivesTheFilesBytes) {
  std::vector<std::string> paths;
  // Each photo has its own seed and width, so its bytes identify it. photo0 is the newest and
  // takes the first tile.
  for (int i = 0; i < 30; ++i)
    paths.push_back(put("photo" + std::to_string(i) + ".jpg", sample_jpeg(i, 120 + i, 90), i + 1));
  PhotoPicker picker(loop_, stage_, reader_, dir_.str());
  listen(picker);
  ASSERT_TRUE(picker.supported());
  picker.launch();
  EXPECT_EQ(text_of("picker_status"), "Looking for photos…");
  // Both halves are needed: the list must have arrived and its thumbnail work must be finished
  // before the counts below are steady.
  ASSERT_TRUE(pump([&] { return !picker.listed().empty() && picker.pending() == 0; }));
  ASSERT_EQ(picker.listed().size(), 30u);
  // Five rows show and one more waits below: 18 of 30 are read, not the rest.
  EXPECT_EQ(picker.thumbnails_requested(), 18u);
  std::vector<Node*> thumbnails;
  stage_.find_all("picker_thumbnail", thumbnails);
  EXPECT_EQ(thumbnails.size(), 18u);
  // The folder macro must expand to a string literal, as it is joined to the file name by
  // adjacency.
  render_stage(stage_, 1.0).write_png(KESTRUM_SHOTS_DIR "/picker.png");
  render_stage(stage_, 2.0).write_png(KESTRUM_SHOTS_DIR "/picker@2x.png");

  // The app beneath gets no touch while the sheet is open.
  EXPECT_TRUE(stage_.top_layer().is_ancestor_of(stage_.hit_test({5, 795})));
  // One and a half tile widths past the left gap falls in the second column, and y = 82 falls in
  // the first row.
  tap(PhotoPicker::kGap + PhotoPicker::kTile * 1.5, 72 + 10);  // second tile: the second newest
  ASSERT_TRUE(pump([&] { return chosen_ != nullptr; }));
  EXPECT_EQ(answers_, std::vector<std::string>{"complete"});
  EXPECT_FALSE(picker.open());
  EXPECT_EQ(stage_.find_descendant("picker_sheet"), nullptr);
  auto stream = chosen_->open();
  EXPECT_TRUE(stream->asynchronous());
  ASSERT_TRUE(pump([&] { return stream->complete(); }));
  // The second newest file is photo1, written with seed 1 and width 120 + 1 = 121.
  EXPECT_EQ(stream->read_all(), sample_jpeg(1, 121, 90));
}

TEST_F(PickerSheet, EmptyFolderSaysSoAndEscapeCancels) {
  PhotoPicker picker(loop_, stage_, reader_, dir_.str());
  listen(picker);
  picker.launch();
  // The list stays empty here, so the wait can rest on pending() alone. That works because the
  // scan itself counts as pending from launch on; otherwise the status would still be the
  // searching text.
  ASSERT_TRUE(pump([&] { return picker.pending() == 0; }));
  EXPECT_EQ(text_of("picker_status"), "No photos here yet");
  EXPECT_EQ(text_of("picker_folder"), "Photos saved in " + dir_.str() + " show here.");
  render_stage(stage_, 1.0).write_png(KESTRUM_SHOTS_DIR "/picker_empty.png");
  render_stage(stage_, 2.0).write_png(KESTRUM_SHOTS_DIR "/picker_empty@2x.png");
  stage_.key_escape();
  loop_.run_due();
  EXPECT_EQ(answers_, std::vector<std::string>{"cancel"});
  EXPECT_FALSE(picker.open());
}

TEST_F(PickerSheet, AFileThatIsNoPictureAfterAllShowsABlankTileThatCannotBeChosen) {
  // The first third keeps the start of the file, enough for the scan to list it, but not a whole
  // picture to decode.
  auto truncated = sample_jpeg(7);
  truncated.resize(truncated.size() / 3);
  put("cut.jpg", truncated, 1);
  PhotoPicker picker(loop_, stage_, reader_, dir_.str());
  listen(picker);
  picker.launch();
  ASSERT_TRUE(pump([&] { return !picker.listed().empty() && picker.pending() == 0; }));
  tap(PhotoPicker::kGap + 20, 72 + 20);
  loop_.run_due();
  EXPECT_TRUE(answers_.empty());
  EXPECT_TRUE(picker.open());
}

TEST(PickerSupport, NoFolderMeansNoLibrary) {
  VirtualClock clock{0};
  Loop loop{clock};
  Stage stage;
  WorkerThread reader;
  // Support is known from construction, without a launch: neither an absent folder nor a path that
  // does not exist counts as a library.
  EXPECT_FALSE(PhotoPicker(loop, stage, reader, std::nullopt).supported());
  EXPECT_FALSE(PhotoPicker(loop, stage, reader, std::string("/no/such/folder")).supported());
}

}  // namespace
}  // namespace kestrum
