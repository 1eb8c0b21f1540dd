// The image box and loader against the real HTTP client and an in-process server.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "image_fixtures.h"
#include "platform/clock.h"
#include "platform/display/display.h"
#include "platform/http/curl_http_client.h"
#include "platform/image/image_box.h"
#include "platform/image/image_limits.h"
#include "platform/loop.h"
#include "test_server.h"

namespace kestrum {
namespace {

using namespace image_fixtures;
using testing_http::TestServer;

// These must equal the colours marked() paints its two corner squares with, or the pixel checks
// below compare against the wrong thing.
constexpr Rgba kRed{230, 20, 20, 255};
constexpr Rgba kGreen{20, 200, 40, 255};

// Routes run on server threads, while the loop, loader and boxes run on the test's own thread. The
// two sides share held_ and the in-flight counters under mutex_; a test steers the server with
// hold() and release() and watches it through server_.seen().
class ImageBoxTest : public testing::Test {
 protected:
  void SetUp() override {
    auto& r = server_.routes();
    r.Get(R"(/photo/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
      // Recorded before the hold, so a test can see the request in seen() while its answer is
      // still held back.
      server_.record(req);
      const std::string name = req.matches[1];
      {
        std::unique_lock lock(mutex_);
        // Counts from entry, held time included, so most_in_flight_ is the peak number of photo
        // requests open at once.
        const int now = ++in_flight_;
        most_in_flight_ = std::max(most_in_flight_, now);
        // A held photo waits until the test lets it go.
        gate_.wait_for(lock, std::chrono::seconds(10), [&] { return !held_.count(name); });
      }
      // Sleeps without the lock: holding mutex_ here would make the handlers run one after another
      // and hide any overlap from most_in_flight_.
      std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms_));
      {
        std::lock_guard lock(mutex_);
        --in_flight_;
        auto it = photos_.find(name);
        if (it == photos_.end()) {
          res.status = 404;
          return;
        }
        // Landscape and portrait are PNG bytes sent under this JPEG type, so tests that expect
        // them to show also need the box to go by the content.
        res.set_content(it->second, "image/jpeg");
      }
    });
    r.Get("/moved", [this](const httplib::Request& req, httplib::Response& res) {
      server_.record(req);
      res.status = 302;
      res.set_header("Location", "/photo/landscape");
    });
    r.Get("/huge", [this](const httplib::Request& req, httplib::Response& res) {
      server_.record(req);
      // The body starts with a whole valid picture and exceeds the limit by that picture's size,
      // so its length is what has to fail it.
      res.set_content(photos_["landscape"] + std::string(image_limits::kMaxEncodedBytes, 'x'),
                      "image/jpeg");
    });
    r.Get("/feed", [this](const httplib::Request& req, httplib::Response& res) {
      server_.record(req);
      res.set_content("<list/>", "text/xml");
    });
    photos_["landscape"] =
        encode_png(marked(400, 200, Corner::kTopLeft, Corner::kBottomRight, 20), PngKind::kRgb8);
    photos_["portrait"] =
        encode_png(marked(200, 400, Corner::kTopLeft, Corner::kBottomRight, 20), PngKind::kRgb8);
    photos_["small"] = encode_jpeg(marked(100, 50, Corner::kTopLeft, Corner::kBottomRight, 10));
    photos_["text"] = "<html>no picture here</html>";
    // Started last, so the routes and photos_ are in place before a handler can use them.
    server_.start();
  }
  // A test that ends early on a failed ASSERT may leave handlers waiting on gate_; this frees them
  // at once instead of after their ten seconds.
  void TearDown() override { release_all(); }

  void hold(const std::string& name) {
    std::lock_guard lock(mutex_);
    held_.insert(name);
  }
  void release(const std::string& name) {
    {
      std::lock_guard lock(mutex_);
      held_.erase(name);
    }
    // Handlers for different photos wait on the same condition, so waking just one could pick a
    // handler whose photo is still held.
    gate_.notify_all();
  }
  void release_all() {
    {
      std::lock_guard lock(mutex_);
      held_.clear();
    }
    gate_.notify_all();
  }

  // Runs the loop in real time until `done`, failing after a generous limit. Looks again
  // every few milliseconds, since `done` may read what the server thread saw.
  void run_until(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      // A failed ASSERT returns from this helper only. The test itself goes on, so callers still
      // check the result they waited for.
      ASSERT_LT(std::chrono::steady_clock::now(), limit) << "not done in time";
      loop_.wait_for_post(5);
      loop_.run_due();
    }
  }
  void settle() {
    // Both counts are needed: the loader knows its own loads, while a request sent straight to
    // http_, like the feed below, is outside its count.
    run_until([&] { return loader_.pending() == 0 && http_.outstanding() == 0; });
  }

  // A box on the stage with its signals counted.
  struct Watched {
    ImageBox* box;
    int arrived = 0;
    int failed = 0;
  };
  std::unique_ptr<Watched> add_box(double w, double h, double x = 0, double y = 0) {
    // Kept on the heap so the raw pointer in the handlers stays valid when the unique_ptr moves
    // into a vector. The caller must keep it for as long as the box can signal.
    auto watched = std::make_unique<Watched>();
    watched->box = stage_.emplace_child<ImageBox>(loader_, w, h);
    watched->box->set_position(x, y);
    Watched* raw = watched.get();
    watched->box->arrived.add({raw, nullptr}, [raw] { ++raw->arrived; });
    watched->box->failed.add({raw, nullptr}, [raw] { ++raw->failed; });
    return watched;
  }
  std::vector<std::string> targets() {
    std::vector<std::string> out;
    for (const auto& s : server_.seen()) out.push_back(s.target);
    return out;
  }

  TestServer server_;
  std::mutex mutex_;
  std::condition_variable gate_;
  std::set<std::string> held_;
  std::map<std::string, std::string> photos_;
  int in_flight_ = 0;
  int most_in_flight_ = 0;
  int delay_ms_ = 0;

  // Declared in order of dependence and destroyed in reverse: the stage goes while the loader its
  // boxes refer to still exists, and the loader goes before the client and the loop.
  SystemClock clock_;
  Loop loop_{clock_};
  CurlHttpClient http_{loop_};
  ImageLoader loader_{loop_, http_, 2};
  Stage stage_;
};

struct FitCase {
  const char* photo;
  double box;
  Rect fitted;  // where the picture lands in the box
};

// GoogleTest finds this by argument-dependent lookup and uses it to describe a failing case;
// without it the struct would be printed as raw bytes.
void PrintTo(const FitCase& c, std::ostream* os) {
  *os << c.photo << " in a box of " << c.box;
}

class ImageBoxFit : public ImageBoxTest, public testing::WithParamInterface<FitCase> {};

TEST_P(ImageBoxFit, FitsKeepingProportionsAndCentres) {
  const FitCase& c = GetParam();
  // The offset 20, 30 tells stage and box coordinates apart: bounds() includes it, bounds_in(box)
  // does not.
  auto w = add_box(c.box, c.box, 20, 30);
  EXPECT_EQ(w->box->bounds(), (Rect{20, 30, c.box, c.box}));  // before arrival
  w->box->load(server_.url(std::string("/photo/") + c.photo));
  EXPECT_EQ(w->box->state(), ImageBox::State::kLoading);
  // Waits for either signal, so a failed load is reported by the next line at once and not after
  // the time limit.
  run_until([&] { return w->arrived + w->failed > 0; });
  ASSERT_EQ(w->arrived, 1);
  EXPECT_EQ(w->box->state(), ImageBox::State::kShown);
  EXPECT_EQ(w->box->bounds(), (Rect{20, 30, c.box, c.box}));  // after arrival
  const Rect got = w->box->bitmap()->bounds_in(w->box);
  EXPECT_NEAR(got.x, c.fitted.x, 1e-9);
  EXPECT_NEAR(got.y, c.fitted.y, 1e-9);
  EXPECT_NEAR(got.width, c.fitted.width, 1e-9);
  EXPECT_NEAR(got.height, c.fitted.height, 1e-9);
  // The marked corners land in the fitted rectangle's corners.
  const Picture shot = render_stage(stage_);
  // Samples three pixels inside each mark, clear of blurred edges. Landscape at 300 gives (23,
  // 108) and (317, 252). The smallest mark drawn is 13 pixels wide, 20 scaled by 0.65, so the
  // samples stay within it.
  const Point tl{20 + c.fitted.x + 3, 30 + c.fitted.y + 3};
  const Point br{20 + c.fitted.right() - 3, 30 + c.fitted.bottom() - 3};
  const Rgba red = shot.pixel(int(tl.x), int(tl.y)), green = shot.pixel(int(br.x), int(br.y));
  EXPECT_NEAR(red.r, kRed.r, 25);
  EXPECT_NEAR(red.g, kRed.g, 25);
  EXPECT_NEAR(green.g, kGreen.g, 25);
  EXPECT_NEAR(green.r, kGreen.r, 25);
}

// The scale is the box side over the picture's longer side. Landscape, 400 × 200, in 300 scales by
// 0.75 to 300 × 150, and the spare 150 is split into 75 above and below.
INSTANTIATE_TEST_SUITE_P(Boxes, ImageBoxFit,
                         testing::Values(FitCase{"landscape", 300, {0, 75, 300, 150}},
                                         FitCase{"portrait", 300, {75, 0, 150, 300}},
                                         FitCase{"small", 300, {0, 75, 300, 150}},  // enlarged
                                         FitCase{"landscape", 260, {0, 65, 260, 130}},
                                         FitCase{"portrait", 260, {65, 0, 130, 260}},
                                         FitCase{"small", 260, {0, 65, 260, 130}}),
                         [](const auto& p) {
                           // GoogleTest accepts only letters, digits and underscores here and
                           // needs each name to be unique, as in landscape_300.
                           return std::string(p.param.photo) + "_" +
                                  std::to_string(int(p.param.box));
                         });

TEST_F(ImageBoxTest, BadAddressesAndAnswersLeaveTheBoxEmptyAndFailed) {
  const std::string refused =
      "http://127.0.0.1:" + std::to_string(testing_http::free_port()) + "/x";
  const std::string addresses[] = {
      server_.url("/photo/missing"),  // 404
      server_.url("/moved"),          // 302, not followed
      server_.url("/photo/text"),     // a body that is no picture
      server_.url("/huge"),           // over 32 MB, stopped as it streams
      refused,
      "file:///etc/passwd",
      "ftp://127.0.0.1/photo.jpg",
      "data:image/png;base64,iVBORw0KGgo=",
  };
  // Five of these addresses are http and there are four fetch slots, so a failed load must free
  // its slot or settle() would run out of time.
  std::vector<std::unique_ptr<Watched>> boxes;
  for (const auto& a : addresses) {
    boxes.push_back(add_box(300, 300));
    boxes.back()->box->load(a);
  }
  settle();
  for (size_t i = 0; i < boxes.size(); ++i) {
    EXPECT_EQ(boxes[i]->failed, 1) << addresses[i];
    EXPECT_EQ(boxes[i]->arrived, 0) << addresses[i];
    EXPECT_EQ(boxes[i]->box->state(), ImageBox::State::kFailed) << addresses[i];
    EXPECT_EQ(boxes[i]->box->bitmap(), nullptr) << addresses[i];
    EXPECT_EQ(boxes[i]->box->bounds(), (Rect{0, 0, 300, 300})) << addresses[i];
  }
  // The redirect was not followed, and nothing but http reached the server.
  std::vector<std::string> seen = targets();
  // The requests overlap, so the order in which they reach the server is not fixed.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"/huge", "/moved", "/photo/missing", "/photo/text"}));
}

TEST_F(ImageBoxTest, ANewAddressSupersedesAndALateAnswerIsDropped) {
  auto w = add_box(300, 300);
  hold("landscape");
  w->box->load(server_.url("/photo/landscape"));
  // Waits until the server has the first request, so the next load supersedes one in flight and
  // not one still queued.
  run_until([&] { return server_.seen().size() == 1; });
  w->box->load(server_.url("/photo/portrait"));
  run_until([&] { return w->arrived > 0; });
  EXPECT_EQ(w->box->bitmap()->bounds_in(w->box), (Rect{75, 0, 150, 300}));
  release("landscape");
  // Gives the late answer time to come through; without this the checks below could pass before it
  // had any chance to replace the portrait.
  settle();
  EXPECT_EQ(w->arrived, 1);  // the first answer came last and went nowhere
  EXPECT_EQ(w->box->bitmap()->bounds_in(w->box), (Rect{75, 0, 150, 300}));
  // The same address again keeps what is shown and fetches nothing.
  const Bitmap* shown = w->box->bitmap();
  w->box->load(server_.url("/photo/portrait"));
  // The same pointer shows that the bitmap was neither cleared nor rebuilt.
  EXPECT_EQ(w->box->bitmap(), shown);
  EXPECT_EQ(w->box->state(), ImageBox::State::kShown);
  settle();
  EXPECT_EQ(server_.seen().size(), 2u);
}

TEST_F(ImageBoxTest, WhileANewAddressLoadsTheBoxShowsNothing) {
  auto w = add_box(300, 300);
  w->box->load(server_.url("/photo/landscape"));
  run_until([&] { return w->arrived > 0; });
  hold("portrait");
  w->box->load(server_.url("/photo/portrait"));
  // The loop has not run since load(), so load() itself must have cleared the old picture.
  EXPECT_EQ(w->box->bitmap(), nullptr);
  EXPECT_EQ(w->box->state(), ImageBox::State::kLoading);
  EXPECT_EQ(w->box->bounds(), (Rect{0, 0, 300, 300}));
  release("portrait");
  // The counter runs over both loads: one for the landscape, one for the portrait.
  run_until([&] { return w->arrived == 2; });
}

TEST_F(ImageBoxTest, ADestroyedBoxIsNeverRequestedWhenQueuedAndHearsNothingInFlight) {
  // Four boxes take every fetch slot; the fifth waits in the queue.
  for (const char* n : {"landscape", "portrait", "small"}) hold(n);
  std::vector<std::unique_ptr<Watched>> boxes;
  // The fourth name repeats the first, yet four requests are expected below: two boxes with the
  // same address each make their own.
  const char* names[] = {"landscape", "portrait", "small", "landscape", "portrait"};
  for (const char* n : names) {
    boxes.push_back(add_box(300, 300));
    boxes.back()->box->load(server_.url(std::string("/photo/") + n));
  }
  run_until([&] { return server_.seen().size() == 4; });
  EXPECT_EQ(loader_.fetching(), 4);
  // Destroy the queued fifth and an in-flight first.
  stage_.remove_child(boxes[4]->box);
  stage_.remove_child(boxes[0]->box);
  // Removing the queued fifth drops it at once, hence the 0, but removing the first leaves its
  // running fetch counted until that ends.
  EXPECT_EQ(loader_.pending(), 3 + 0 + 1);  // three live fetches, and the dead one's slot
  release_all();
  settle();
  EXPECT_EQ(targets().size(), 4u) << "the queued load was never sent";
  // The counters live in Watched, apart from the boxes, so they can be read after the boxes are
  // gone. The box pointers of these two must not be used any more.
  EXPECT_EQ(boxes[0]->arrived + boxes[0]->failed, 0);
  EXPECT_EQ(boxes[4]->arrived + boxes[4]->failed, 0);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(boxes[i]->arrived, 1);
}

TEST_F(ImageBoxTest, FiftyBoxesKeepFourFetchesAndLetAFeedPass) {
  // Makes answers slow enough to overlap and pile up. Fifty tiles through four slots need at least
  // 13 rounds of 15 ms, about 195 ms, which leaves the feed ample time to overtake the queue.
  delay_ms_ = 15;
  std::vector<std::unique_ptr<Watched>> boxes;
  std::vector<std::string> done;  // in the order answers arrive
  for (int i = 0; i < 50; ++i) {
    boxes.push_back(add_box(260, 260, 0, 0));
    ImageBox* box = boxes.back()->box;
    box->arrived.add({box, nullptr}, [&done, i] { done.push_back("tile" + std::to_string(i)); });
    box->load(server_.url(i % 2 ? "/photo/landscape" : "/photo/portrait"));
  }
  HttpRequest feed;
  feed.url = server_.url("/feed");
  const WeakPtrFactory<ImageBoxTest> weak(this);
  // Goes straight to the client after all fifty loads, so it does not stand in the loader's queue.
  // It would come last if the loader had handed every tile to the client at once and the client
  // served them in order.
  http_.send(std::move(feed), {.guard = weak.get_weak_ptr(),
                               .on_complete = [&](const HttpResponse&) { done.push_back("feed"); },
                               .on_failure = [&](const HttpError&) { done.push_back("no feed"); }});
  settle();
  // Fifty tiles and one entry for the feed, whether it succeeded or failed; the find below tells
  // which.
  ASSERT_EQ(done.size(), 51u);
  EXPECT_LE(most_in_flight_, ImageLoader::kMaxFetches);
  EXPECT_NE(done.back(), "feed");
  EXPECT_NE(std::find(done.begin(), done.end(), "feed"), done.end());
  // Served in request order: the first tile's answer is among the first four.
  EXPECT_LT(std::find(done.begin(), done.end(), "tile0") - done.begin(), 5);
}

}  // namespace
}  // namespace kestrum
