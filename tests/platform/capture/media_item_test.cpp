// Media items over real files: the picker's are read off the loop's thread and complete
// later; the camera's are there at once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/capture/file_bytes.h"
#include "platform/capture/media_item.h"
#include "platform/capture/worker_thread.h"
#include "platform/clock.h"
#include "platform/loop.h"
#include "temp_dir.h"

namespace kestrum {
namespace {

class MediaItemTest : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& content) {
    const std::string path = dir_.str() + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  // Waits in real time for the reader to post its answer, then delivers it.
  void deliver() {
    loop_.wait_for_post(5000);
    loop_.run_due();
  }

  test_support::TempDir dir_;
  VirtualClock clock_{0};
  Loop loop_{clock_};
  WorkerThread reader_;
};

TEST_F(MediaItemTest, MemoryItemIsSynchronousAndCompleteAtOnce) {
  MemoryMediaItem item({1, 2, 3});
  auto stream = item.open();
  EXPECT_FALSE(stream->asynchronous());
  EXPECT_TRUE(stream->complete());
  EXPECT_EQ(stream->read_all(), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(MediaItemTest, FileItemCompletesLaterOnTheLoopWithEveryByte) {
  const std::string content(200000, 'x');
  FileMediaItem item(loop_, reader_, write("a.jpg", content + "end"), kMaxMediaBytes);
  auto stream = item.open();
  int completions = 0;
  stream->on_complete().add({this, nullptr}, [&] { ++completions; });
  EXPECT_TRUE(stream->asynchronous());
  EXPECT_FALSE(stream->complete());
  EXPECT_TRUE(stream->read_all().empty());
  deliver();
  EXPECT_EQ(completions, 1);
  ASSERT_TRUE(stream->complete());
  const auto bytes = stream->read_all();
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), content + "end");
  // Each open reads afresh.
  auto again = item.open();
  deliver();
  EXPECT_EQ(again->read_all().size(), content.size() + 3);
}

TEST_F(MediaItemTest, FileThatVanishedCompletesEmpty) {
  FileMediaItem item(loop_, reader_, dir_.str() + "/gone.jpg", kMaxMediaBytes);
  auto stream = item.open();
  bool completed = false;
  stream->on_complete().add({this, nullptr}, [&] { completed = true; });
  deliver();
  EXPECT_TRUE(completed);
  EXPECT_TRUE(stream->read_all().empty());
}

TEST_F(MediaItemTest, StreamDroppedBeforeTheReadEndsGetsNothing) {
  FileMediaItem item(loop_, reader_, write("b.jpg", "bytes"), kMaxMediaBytes);
  item.open().reset();
  deliver();  // the posted answer finds its stream gone and does nothing
  SUCCEED();
}

TEST_F(MediaItemTest, ReadFileBytesRefusesOversizedAndNonRegularFiles) {
  const std::string small = write("small.png", "12345");
  EXPECT_EQ(read_file_bytes(small, 5)->size(), 5u);
  EXPECT_FALSE(read_file_bytes(small, 4).has_value());
  EXPECT_FALSE(read_file_bytes(dir_.str(), 1000).has_value());
  const std::string fifo = dir_.str() + "/pipe.jpg";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(read_file_bytes(fifo, 1000).has_value());  // and does not hang
}

}  // namespace
}  // namespace kestrum
