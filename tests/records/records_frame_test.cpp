// The records page frame, through the check-in records page: opening, request, tear-down,
// answer, and what a drag, a failure, a second opening and a late answer do.
#include <gtest/gtest.h>

#include "platform/display/multi_state_icon.h"
#include "records/thumbnail.h"
#include "records_fixture.h"

namespace kestrum::testing {
namespace {

constexpr const char* kOneDay =
    "<records><record><picURL>http://photos.test/a.png</picURL>"
    "<date_time>08:01 Ann Lee</date_time><days>Friday</days><dates>25 Dec</dates>"
    "</record></records>";

class RecordsFrameTest : public RecordsTest {
 protected:
  std::string checkin_url() const {
    return std::string(kRecordsBase) +
           "/kestrum/checkinrecord.php?roles=1&crewnames=Ann%20Lee%2CBob%20Stone&idName=77"
           "&days=2026-12-25&projectid=p7&" +
           std::to_string(stamp);
  }
  ExplorerHeader& header() { return explorer().header(); }
  LoadingOverlay& checking() { return overview().checking(); }
};

TEST_F(RecordsFrameTest, OpensRequestsAndBuildsInOrder) {
  // The page as the content last scrolled it.
  overview().node().set_y(-120);
  const size_t before = http.count();
  open_checkin_records();

  // Opening: the notification button hidden, the scroller let go, the project page and the
  // camera page hidden, the records page shown at x 0, the overlay up.
  EXPECT_FALSE(header().not_button().visible());
  EXPECT_FALSE(explorer().scroller()->attached());
  EXPECT_EQ(overview().node().y(), 0);
  EXPECT_FALSE(overview().inner().visible());
  EXPECT_EQ(overview().inner().height(), 0);
  EXPECT_TRUE(page().visible());
  EXPECT_EQ(page().x(), 0);
  EXPECT_FALSE(overview().camera_canvas().visible());
  EXPECT_TRUE(checking().node().visible());
  EXPECT_EQ(checking().node().alpha(), 1);

  // The request: the query in the server's order, the listing's stamp last.
  ASSERT_EQ(http.count(), before + 1);
  EXPECT_EQ(http.last().url, checkin_url());
  EXPECT_EQ(http.last().method, HttpMethod::kGet);
  EXPECT_TRUE(overview().feed_slot().attached(OverlayStep::checkinfileLoaded));
  EXPECT_EQ(new_lines(), (std::vector<std::string>{"request from server"}));

  // The answer: the block built, the overlay fading, the request's handlers detached.
  answer("checkinrecord.php", kOneDay);
  EXPECT_EQ(new_lines(),
            (std::vector<std::string>{"clear reveal", "request success for checkinrecord"}));
  ASSERT_EQ(page().num_children(), 1u);
  EXPECT_EQ(frame().imageholderArray.size(), 1u);
  EXPECT_EQ(frame().arrayURL, (std::vector<std::string>{"http://photos.test/a.png"}));
  EXPECT_EQ(frame().arrayCheckinTimestamp, (std::vector<std::string>{"08:01 Ann Lee"}));
  EXPECT_EQ(frame().arrayCheckinDays, (std::vector<std::string>{"Friday, 25 Dec"}));
  EXPECT_FALSE(overview().feed_slot().attached(OverlayStep::checkinfileLoaded));
  EXPECT_FALSE(overview().feed_slot().failure_attached());
  advance(550);
  EXPECT_FALSE(checking().node().visible());
  EXPECT_TRUE(explorer().scroller()->attached());
  EXPECT_TRUE(page().shown());
}

TEST_F(RecordsFrameTest, TwoOpeningsOfOneListingSendTheSameAddress) {
  open_checkin_records();
  answer("checkinrecord.php", kOneDay);
  advance(600);
  back_to_project();
  advance(10'000);
  open_checkin_records();
  std::vector<std::string> urls = http.urls();
  std::erase_if(
      urls, [](const std::string& u) { return u.find("checkinrecord.php") == std::string::npos; });
  EXPECT_EQ(urls, (std::vector<std::string>{checkin_url(), checkin_url()}));
}

TEST_F(RecordsFrameTest, ADragEndingOnTheButtonChangesNothing) {
  const size_t before = http.count();
  bring_into_view(*checkin_button);
  const Rect b = checkin_button->stage_bounds();
  press(b.x + 20, b.y + 30);
  move(b.x + 20, b.y + 60);
  move(b.x + 20, b.y + 30);
  release(b.x + 20, b.y + 30);
  EXPECT_EQ(http.count(), before);
  EXPECT_TRUE(header().not_button().visible());
  EXPECT_TRUE(overview().inner().visible());
  EXPECT_FALSE(page().visible());
  EXPECT_FALSE(checking().node().visible());
  EXPECT_TRUE(new_lines().empty());
}

TEST_F(RecordsFrameTest, AFailureOffersTheRetryWhichSendsTheSameAddress) {
  open_checkin_records();
  fail("checkinrecord.php");
  EXPECT_TRUE(checking().node().visible());
  EXPECT_TRUE(checking().panels().mc_retry->visible());
  EXPECT_EQ(checking().panels().error_icon->state(), 2);
  EXPECT_EQ(new_lines(), (std::vector<std::string>{"request from server",
                                                   "Connected to server fail", "clear reveal"}));

  tap(checking().retry_button());
  EXPECT_EQ(http.last().url, checkin_url());
  EXPECT_EQ(new_lines(), (std::vector<std::string>{"request from server"}));
  answer("checkinrecord.php", kOneDay);
  EXPECT_EQ(page().num_children(), 1u);
}

TEST_F(RecordsFrameTest, AnUnreadableAnswerOffersTheRetry) {
  open_checkin_records();
  answer("checkinrecord.php", "<records><record>");
  EXPECT_TRUE(checking().panels().mc_retry->visible());
  EXPECT_EQ(checking().panels().error_icon->state(), 2);
  EXPECT_EQ(page().num_children(), 0u);
}

TEST_F(RecordsFrameTest, ASecondOpeningTearsTheFirstPageDown) {
  // A gallery with its tiles and the viewer's image box ...
  open_gallery();
  answer("galleryrecord.php",
         "<records><record><picURL>http://photos.test/g1.png</picURL></record>"
         "<record><picURL>http://photos.test/g2.png</picURL></record></records>");
  advance(600);
  ASSERT_EQ(page().num_children(), 2u);
  std::vector<WeakPtr<Node>> tiles;
  for (const auto& child : page().children()) tiles.push_back(child->weak_ptr());
  ASSERT_NE(frame().photoLoader(), nullptr);
  WeakPtr<Node> viewer_box = frame().photoLoader()->weak_ptr();
  ASSERT_NE(viewer_box.get(), nullptr);
  EXPECT_TRUE(explorer().bigPhoto().is_ancestor_of(viewer_box.get()));

  // ... then the check-in records: the tiles, their handlers and the viewer's box go.
  back_to_project();
  open_checkin_records();
  for (const WeakPtr<Node>& tile : tiles) EXPECT_EQ(tile.get(), nullptr);
  EXPECT_EQ(viewer_box.get(), nullptr);
  EXPECT_EQ(frame().photoLoader(), nullptr);
  EXPECT_TRUE(frame().imageholderArray.empty());
  EXPECT_TRUE(frame().arrayURL.empty());
  EXPECT_EQ(page().num_children(), 0u);
  EXPECT_EQ(explorer().bigPhoto().num_children(), 1u);  // the panel alone
  answer("checkinrecord.php", kOneDay);
  EXPECT_EQ(page().num_children(), 1u);
  EXPECT_NE(dynamic_cast<Thumbnail*>(page().child_at(0)), nullptr);
}

}  // namespace
}  // namespace kestrum::testing
