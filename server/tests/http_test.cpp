// The service over real HTTP: an in-process server on 127.0.0.1, port 0.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <thread>

#include "demo/demo_pictures.h"
#include "http/http_server.h"
#include "photos/jpeg_check.h"
#include "test_world.h"
#include "util/work_slots.h"

namespace kestrum::server::testing {
namespace {

// Puts the world's service behind a real server on its own thread, while tests talk to it through
// an HTTP client or a raw socket and look into `world` to see what was stored. Every log line the
// server writes is collected in one string behind a mutex. SetUp binds first, then sets the public
// address from the port, then starts the thread; TearDown stops the server and joins before
// anything is destroyed.
class HttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A client still sending a body the server refused writes into a closed connection.
    std::signal(SIGPIPE, SIG_IGN);
    http_ =
        std::make_unique<HttpServer>(*world.service, HttpTuning{}, [this](const std::string& l) {
          // The callback runs on the server's side while a test may be reading the log, so both
          // take this lock.
          std::lock_guard lock(log_mutex_);
          log_ += l + "\n";
        });
    const auto port = http_->bind("127.0.0.1", 0);
    ASSERT_TRUE(port);
    port_ = *port;
    // Needs the port from the bind, and has to be set before the thread starts so that no request
    // reads it while it is being written. The picture links in the feeds begin with it.
    world.service->context().public_url = "http://127.0.0.1:" + std::to_string(port_);
    thread_ = std::thread([this] { http_->run(); });
  }
  void TearDown() override {
    http_->stop();
    if (thread_.joinable()) thread_.join();
  }
  // Hands out a new client each time, so the threads of the concurrent tests share none. The 20
  // second limit leaves room for requests that have to queue.
  httplib::Client client() const {
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(20, 0);
    return c;
  }
  // Returns a copy made under the lock, so the caller can search it while the server goes on
  // writing.
  std::string log() {
    std::lock_guard lock(log_mutex_);
    return log_;
  }
  // The HTTP library logs a request after its answer has gone out, so a client can see the
  // answer before the line is written: wait (bounded) until `needle` shows up.
  std::string log_once_it_holds(const std::string& needle) {
    // Waits at most 500 times 10 ms, about 5 seconds. After that the log is returned as it is, and
    // the caller's own check fails and prints it.
    for (int i = 0; i < 500; ++i) {
      std::string lines = log();
      if (lines.find(needle) != std::string::npos) return lines;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return log();
  }
  static httplib::Headers octet_stream() { return {{"Content-type", "application/octet-stream"}}; }
  std::string id(int64_t v) const { return std::to_string(v); }

  TestWorld world;
  int port_ = 0;

 private:
  std::unique_ptr<HttpServer> http_;
  std::thread thread_;
  std::mutex log_mutex_;
  std::string log_;
};

TEST_F(HttpTest, KeyValueAnswersAndFeedsTravelAsTheAppSendsAndReadsThem) {
  auto c = client();
  auto kv = c.Post("/kestrum/checker.php", octet_stream(), "wut", "application/octet-stream");
  ASSERT_TRUE(kv);
  EXPECT_EQ(kv->status, 200);
  EXPECT_EQ(kv_fields(kv->body).at("filename"), "yes");
  // The query ends in a bare number without a name, which has to be accepted like the named
  // parameters.
  auto feed =
      c.Get(("/kestrum/master_list.php?idNum=" + id(world.ids.crew) + "&barName=past&1741953600000")
                .c_str());
  ASSERT_TRUE(feed);
  EXPECT_EQ(feed->status, 200);
  // Only the start is compared, so a character set may follow the type.
  EXPECT_EQ(feed->get_header_value("Content-Type").rfind("application/xml", 0), 0u);
  EXPECT_EQ(feed_records(feed->body).size(), 2u);
  auto missing = c.Get("/kestrum/nothing.php");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
}

// "%ZZ" is no percent escape, so the whole query is refused. A refused request is logged too,
// which is why the first password is looked for in the log as well as the correct one.
TEST_F(HttpTest, AnUnreadableQueryIsRefusedAndNoPasswordReachesTheLog) {
  auto c = client();
  auto bad = c.Post(
      "/kestrum/access.php?onesignal=null&barName=CREW%40TEST.KESTRUM"
      "&barPassword=SECRET.1%ZZ",
      octet_stream(), "wut", "application/octet-stream");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400);
  auto good = c.Post(std::string("/kestrum/access.php?onesignal=null&barName=CREW%40TEST.KESTRUM"
                                 "&barPassword=") +
                         kCrewPassword,
                     octet_stream(), "wut", "application/octet-stream");
  ASSERT_TRUE(good);
  EXPECT_EQ(kv_fields(good->body).at("filename"), "yes");
  // Waits for the later request's line first, because the checks that something is absent would
  // pass on a log that is still empty.
  const std::string lines = log_once_it_holds("POST /kestrum/access.php 200");
  EXPECT_NE(lines.find("POST /kestrum/access.php 400"), std::string::npos) << lines;
  EXPECT_NE(lines.find("POST /kestrum/access.php 200"), std::string::npos) << lines;
  EXPECT_EQ(lines.find("SECRET"), std::string::npos) << lines;
  EXPECT_EQ(lines.find(kCrewPassword), std::string::npos) << lines;
  EXPECT_EQ(lines.find("barPassword"), std::string::npos) << lines;
}

TEST_F(HttpTest, ABodyOverTheCapIsRefusedBeforeItIsStored) {
  auto c = client();
  // One byte over the limit, the smallest body that has to be refused.
  const std::string body(kMaxBodyBytes + 1, '\xFF');
  auto res = c.Post(("/kestrum/upload-multipart-v2.php?cd=1&pd=2&user_id=photos&project_id=" +
                     id(world.ids.running_project) + "&barName=big.jpg")
                        .c_str(),
                    octet_stream(), body, "application/octet-stream");
  // The server answers 413 at once; a client still sending may see the hang-up instead.
  EXPECT_TRUE(!res || res->status == 413) << (res ? res->status : 0);
  EXPECT_TRUE(world.store->photos(world.ids.running_project, PhotoKind::kGallery).empty());
}

TEST_F(HttpTest, AnUploadedCheckInIsServedByteForByteAlsoWithANameAppended) {
  const std::string jpeg = checkin_picture("Ann Crew", "12:00", 0x2EC4B6);
  auto c = client();
  auto up = c.Post(("/kestrum/upload-multipart-v2.php?cd=12&pd=P-7&user_id=" + id(world.ids.crew) +
                    "&project_id=" + id(world.ids.running_project) +
                    "&barName=P-7_Running%20Booth_12_Ann%20Crew_IMG20252514120.jpg")
                       .c_str(),
                   octet_stream(), jpeg, "application/octet-stream");
  ASSERT_TRUE(up);
  ASSERT_EQ(up->status, 200);
  auto feed = c.Get(
      ("/kestrum/checkinrecord.php?roles=3&crewnames=Ann%20Crew&idName=" + id(world.ids.crew) +
       "&days=&projectid=" + id(world.ids.running_project) + "&1")
          .c_str());
  ASSERT_TRUE(feed);
  const auto records = feed_records(feed->body);
  // The uploaded picture is read from the second of the two records.
  ASSERT_EQ(records.size(), 2u);
  const std::string url = records[1].at("picURL");
  const std::string prefix = "http://127.0.0.1:" + std::to_string(port_);
  ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
  // Scheme, host and port are cut off because the client already holds them. The query added to
  // the link must not change which file is found.
  auto photo = c.Get((url.substr(prefix.size()) + "?name=1741953600000").c_str());
  ASSERT_TRUE(photo);
  EXPECT_EQ(photo->status, 200);
  EXPECT_EQ(photo->get_header_value("Content-Type"), "image/jpeg");
  EXPECT_EQ(photo->body, jpeg);
}

// Each thread writes its own item of the same project and day, so an update that overwrote
// another's would leave a gap in the feed's list.
TEST_F(HttpTest, AHundredConcurrentUpdatesAreAllSaved) {
  constexpr int kUpdates = 100;
  for (int i = 0; i < kUpdates; ++i) {
    world.store->add_item(world.ids.running_project,
                          {ItemKind::kStock, "Item " + std::to_string(i), "99"});
  }
  std::atomic<int> saved{0};
  std::vector<std::thread> threads;
  threads.reserve(kUpdates);
  for (int i = 0; i < kUpdates; ++i) {
    // `i` is captured by value, since the loop changes it while the threads run.
    threads.emplace_back([&, i] {
      auto c = client();
      auto res = c.Post(
          ("/kestrum/update_quantity.php?status=sales&quantity=" + std::to_string(1000 + i) +
           "&titleName=Item%20" + std::to_string(i) + "&idName=" + id(world.ids.crew) +
           "&days=2025-03-14&projectid=" + id(world.ids.running_project))
              .c_str(),
          "cd=12&un=Ann%20Crew&pn=Running%20Booth&pd=P-7", "application/x-www-form-urlencoded");
      // A failed connection gives an empty result. It is left uncounted, so the total below shows
      // it.
      if (res && res->status == 200) ++saved;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(saved.load(), kUpdates);
  auto c = client();
  auto feed = c.Get(("/kestrum/sales_sku_record.php?idName=" + id(world.ids.crew) +
                     "&days=2025-03-14&projectid=" + id(world.ids.running_project) + "&2")
                        .c_str());
  ASSERT_TRUE(feed);
  const auto records = feed_records(feed->body);
  ASSERT_EQ(records.size(), 1u);
  // Values stand in item order, whichever thread finished first. The first comma separates the two
  // empty values, and each number brings its own: ",,1000,1001" and so on up to 1099.
  std::string expected = ",";  // Cola and Lime come first and stay empty
  for (int i = 0; i < kUpdates; ++i) expected += "," + std::to_string(1000 + i);
  EXPECT_EQ(records[0].at("sales_quantity"), expected);
}

TEST_F(HttpTest, ARangeRequestGetsTheWholeBodyOnce) {
  const std::string jpeg = checkin_picture("Ann Crew", "12:00", 0x2EC4B6);
  // Stored by calling the service directly; only the downloads below go over HTTP.
  ASSERT_EQ(world
                .call("upload-multipart-v2.php",
                      "user_id=photos&project_id=" + id(world.ids.running_project), jpeg)
                .status,
            200);
  const auto photos = world.store->photos(world.ids.running_project, PhotoKind::kGallery);
  ASSERT_EQ(photos.size(), 1u);
  const std::string path = "/kestrum/photos/" + photos[0].file;
  // Makes "bytes=0-,0-,0-" and so on, 301 ranges that each ask for the whole body. An answer that
  // honoured them would be some 300 times the size of the picture.
  std::string ranges = "bytes=0-";
  for (int i = 0; i < 300; ++i) ranges += ",0-";
  auto c = client();
  for (const std::string& target : {path, std::string("/kestrum/checker.php")}) {
    auto many = c.Get(target.c_str(), {{"Range", ranges}});
    ASSERT_TRUE(many) << target;
    EXPECT_EQ(many->status, 200) << target;
    // The picture's size serves as the upper bound for both targets, so the short key-value answer
    // is held to it only loosely.
    EXPECT_LT(many->body.size(), jpeg.size() + 1) << target;
  }
  auto whole = c.Get(path.c_str(), {{"Range", ranges}});
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->body, jpeg);
  // One range is not cut out of an answer that says 200 (the whole picture).
  auto part = c.Get(path.c_str(), {{"Range", "bytes=0-9"}});
  ASSERT_TRUE(part);
  EXPECT_EQ(part->status, 200);
  EXPECT_EQ(part->body, jpeg);
}

TEST_F(HttpTest, ARequestWritesNoLineOfItsOwnNorAPasswordIntoTheLog) {
  auto c = client();
  // Decoded, this path contains a line feed followed by what looks like a log line of its own.
  ASSERT_TRUE(c.Get("/kestrum/x%0AGET%20/kestrum/forged.php%20200%200"));
  // Here the question mark is encoded, so the password arrives as part of the path. Leaving out
  // the query alone would not keep it from the log.
  ASSERT_TRUE(c.Get("/kestrum/access.php%3FbarName%3DA%26barPassword%3DSECRET.9"));
  ASSERT_TRUE(c.Get("/kestrum/checker.php"));
  const std::string lines = log_once_it_holds("GET /kestrum/checker.php 200");
  EXPECT_EQ(lines.find("\nGET /kestrum/forged.php"), std::string::npos) << lines;
  // The line feed is written as the four characters \x0a, which keeps everything on one line. The
  // "200 0" comes from the path, and the real status is the 404 after it.
  EXPECT_NE(lines.find("GET /kestrum/x\\x0aGET /kestrum/forged.php 200 0 404"), std::string::npos)
      << lines;
  EXPECT_EQ(lines.find("SECRET.9"), std::string::npos) << lines;
  EXPECT_EQ(lines.find("barPassword"), std::string::npos) << lines;
}

TEST_F(HttpTest, ConcurrentUploadsOfLargePicturesDecodeAFewAtATime) {
  // About 100 MB of decoding state each, from a file of a few hundred kilobytes.
  const std::string jpeg = progressive_jpeg(7000);
  ASSERT_FALSE(jpeg.empty());
  ASSERT_LT(jpeg.size(), size_t{2} << 20);
  constexpr int kUploads = 16;
  // The slots are reached through a function and not through this test's world, so a peak from
  // earlier work must be cleared first.
  jpeg_check_slots_for_testing().reset_peak();
  std::atomic<int> stored{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kUploads; ++i) {
    threads.emplace_back([&] {
      auto c = client();
      auto res = c.Post(("/kestrum/upload-multipart-v2.php?user_id=photos&project_id=" +
                         id(world.ids.running_project))
                            .c_str(),
                        octet_stream(), jpeg, "application/octet-stream");
      if (res && res->status == 200) ++stored;
    });
  }
  for (auto& t : threads) t.join();
  // Uploads beyond the free slots have to wait their turn; refusing them would also keep the peak
  // low but fails here.
  EXPECT_EQ(stored.load(), kUploads);
  // All sixteen at once would take some 1.6 GB; only a few decode at the same time.
  EXPECT_LE(jpeg_check_slots_for_testing().peak(), kJpegCheckSlots);
  // A peak of 0 would satisfy the upper bound without a single check having gone through the
  // slots.
  EXPECT_GE(jpeg_check_slots_for_testing().peak(), 1);
}

// Reads one response off a raw socket: its head, and a body of Content-Length bytes.
std::string read_response(int fd) {
  std::string data;
  char buffer[4096];
  size_t head_end = std::string::npos;
  size_t length = 0;
  for (;;) {
    if (head_end == std::string::npos) {
      head_end = data.find("\r\n\r\n");
      if (head_end != std::string::npos) {
        // Read once, when the head is complete. An answer without this header counts as having an
        // empty body.
        const size_t at = data.find("Content-Length: ");
        if (at != std::string::npos && at < head_end) length = std::stoul(data.substr(at + 16));
      }
    }
    if (head_end != std::string::npos && data.size() >= head_end + 4 + length) return data;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    // After a close or an error the partial data is returned, and the caller's check of the status
    // line has to notice.
    if (n <= 0) return data;
    data.append(buffer, static_cast<size_t>(n));
  }
}

TEST_F(HttpTest, OneConnectionStaysOpenForManyRequests) {
  // A raw socket, because a client library could open a new connection unseen. With one
  // descriptor, a server that hung up after an answer makes a later send or read fail.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port_));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const std::string request =
      "GET /kestrum/galleryrecord.php?projectid=" + id(world.ids.running_project) +
      "&1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(::send(fd, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
    // The whole answer is taken before the next request goes out, so every round starts with
    // nothing left to read.
    const std::string response = read_response(fd);
    ASSERT_EQ(response.rfind("HTTP/1.1 200", 0), 0u) << "request " << i;
    EXPECT_EQ(response.find("Connection: close"), std::string::npos) << "request " << i;
  }
  ::close(fd);
}

}  // namespace
}  // namespace kestrum::server::testing
