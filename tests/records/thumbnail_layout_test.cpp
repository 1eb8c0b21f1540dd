// The check-in day block: its three layouts, piece by piece, and blocks placed one under
// the other by their drawn height.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/display/text_box.h"
#include "records/thumbnail.h"
#include "records_fixture.h"

namespace kestrum::testing {
namespace {

using Piece = std::tuple<std::string, double, double>;  // kind, x, y

// Flattens the block's direct children into kind and position in child order, so one comparison
// covers placement, drawing order and any extra or absent piece.
std::vector<Piece> pieces(const Node& block) {
  std::vector<Piece> out;
  for (const auto& child : block.children()) {
    out.emplace_back(std::string(child->kind()), child->x(), child->y());
  }
  return out;
}

struct LayoutCase {
  const char* name;
  // Role 3 gets a single photo per day; 1 and 0 get a list with one entry per comma-separated
  // address.
  int role;
  // Comma-separated addresses, where the word null marks an entry without a photo.
  std::string photos;
  // Paired with the photos by position; the list layout still places a caption for a photo that
  // has none.
  std::string captions;
  std::vector<Piece> expected;  // in drawing order, the heading last
  // Addresses of the image boxes in photo order. A null entry has no box, so this can be shorter
  // than the list of photos.
  std::vector<std::string> addresses;
  // Measured from the heading's top at -150 to the lowest drawn edge. For one photo the edge is at
  // 311, giving 461.
  double drawn_height;
};

// A failing case prints its name, not its bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << c.name;
}

// The block is built directly from the fixture's image loader, so the explorer that the fixture
// opens plays no part in these cases.
class ThumbnailLayoutTest : public RecordsTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(ThumbnailLayoutTest, PlacesEachPiece) {
  const LayoutCase& c = GetParam();
  // The time is fixed here and reappears as text in kStamp; change both together or the address
  // comparison fails.
  Thumbnail block(images, 1'700'000'123'456, c.role, "Friday, 25 Dec", c.photos, 0, c.captions);
  EXPECT_EQ(pieces(block), c.expected);
  std::vector<std::string> fetched;
  // Nothing has been answered yet, so the addresses and the height below are those of a block
  // whose photos are still on their way.
  for (const ImageBox* box : block.loader) fetched.push_back(box->url());
  EXPECT_EQ(fetched, c.addresses);
  EXPECT_EQ(block.local_bounds().height, c.drawn_height);
  // The heading tops the block.
  EXPECT_EQ(block.local_bounds().y, -150);
  // Stops the test before front() is called on an empty vector, which would be undefined. The
  // heading comes first in myText although it is drawn last.
  ASSERT_FALSE(block.myText.empty());
  EXPECT_EQ(block.myText.front()->text(), "Friday, 25 Dec");
}

// These strings are defined above the table that joins them, since globals within one source file
// are initialised in order.
const std::string kStamp = "?name=1700000123456";
const std::string kA = "http://photos.test/a.jpg";
const std::string kB = "http://photos.test/b.jpg";

// In a list, the first photo starts at -100 with its caption bar at 201, and the next entry starts
// 80 below that bar, at 281. A photo there puts its bar 300 further down, at 581. A null entry
// puts its bar at 281 itself, so the following photo starts at 361 and has its bar at 661. The
// height of 940 in that case, 19 more than the last caption's 110 below its bar would give, comes
// from the shape at 525, which reaches 265 down to 790; 790 + 150 is 940.
INSTANTIATE_TEST_SUITE_P(Layouts, ThumbnailLayoutTest,
                         ::testing::Values(LayoutCase{"Role3Null",
                                                      3,
                                                      "null",
                                                      "Not checked in",
                                                      {{"shape", -150, -100},
                                                       {"text", -140, -90},
                                                       {"shape", -140, 0},
                                                       {"text", -150, -150}},
                                                      {},
                                                      415},
                                           LayoutCase{"Role3Photo",
                                                      3,
                                                      kA,
                                                      "08:01",
                                                      {{"image", -150, -100},
                                                       {"shape", -150, 201},
                                                       {"text", -140, 211},
                                                       {"shape", -140, 0},
                                                       {"text", -150, -150}},
                                                      {kA + kStamp},
                                                      461},
                                           LayoutCase{"Role3CommaIsOneAddress",
                                                      3,
                                                      kA + "," + kB,
                                                      "08:01,09:00",
                                                      {{"image", -150, -100},
                                                       {"shape", -150, 201},
                                                       {"text", -140, 211},
                                                       {"shape", -140, 0},
                                                       {"text", -150, -150}},
                                                      {kA + "," + kB + kStamp},
                                                      461},
                                           LayoutCase{"Role1PhotoNullPhoto",
                                                      1,
                                                      kA + ",null," + kB,
                                                      "Ann,Bob,Cy",
                                                      {{"image", -150, -100},
                                                       {"shape", -140, 0},
                                                       {"shape", -150, 201},
                                                       {"text", -140, 211},
                                                       {"shape", -140, 145},
                                                       {"shape", -150, 281},
                                                       {"text", -140, 291},
                                                       {"image", -150, 361},
                                                       {"shape", -140, 525},
                                                       {"shape", -150, 661},
                                                       {"text", -140, 671},
                                                       {"text", -150, -150}},
                                                      {kA + kStamp, kB + kStamp},
                                                      940},
                                           LayoutCase{"Role1ThreePhotosOneCaption",
                                                      1,
                                                      kA + "," + kB + "," + kA,
                                                      "Ann",
                                                      {{"image", -150, -100},
                                                       {"shape", -140, 0},
                                                       {"shape", -150, 201},
                                                       {"text", -140, 211},
                                                       {"image", -150, 281},
                                                       {"shape", -140, 380},
                                                       {"shape", -150, 581},
                                                       {"text", -140, 591},
                                                       {"image", -150, 661},
                                                       {"shape", -140, 760},
                                                       {"shape", -150, 961},
                                                       {"text", -140, 971},
                                                       {"text", -150, -150}},
                                                      {kA + kStamp, kB + kStamp, kA + kStamp},
                                                      1221},
                                           LayoutCase{"NoStoredRoleIsAList",
                                                      0,
                                                      kA + "," + kB,
                                                      "Ann,Bob",
                                                      {{"image", -150, -100},
                                                       {"shape", -140, 0},
                                                       {"shape", -150, 201},
                                                       {"text", -140, 211},
                                                       {"image", -150, 281},
                                                       {"shape", -140, 380},
                                                       {"shape", -150, 581},
                                                       {"text", -140, 591},
                                                       {"text", -150, -150}},
                                                      {kA + kStamp, kB + kStamp},
                                                      841}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// Uses the fixture's default role of 1, so the pages here show the list layout.
class CheckinPageTest : public RecordsTest {};

// Both texts carry tags and an ampersand; they must come out character for character, neither read
// as markup nor escaped.
TEST_F(CheckinPageTest, MissingCaptionsAreEmptyAndCaptionsArePlainText) {
  Thumbnail block(images, 0, 1, "<b>Fri</b> & Sat", kA + "," + kB, 0, "<i>Ann</i> & co");
  // Two photos make two caption boxes although one caption was sent. The size is asserted first
  // because the next lines index both.
  ASSERT_EQ(block.myName.size(), 2u);
  EXPECT_EQ(block.myName[0]->text(), "<i>Ann</i> & co");
  EXPECT_EQ(block.myName[1]->text(), "");
  EXPECT_EQ(block.myText.front()->text(), "<b>Fri</b> & Sat");
}

// Three days cover the cases that matter for stacking: a tall block with a null entry, a day
// without any photo, and a plain photo whose fetch will fail.
TEST_F(CheckinPageTest, BlocksStackByTheirDrawnHeightBeforeAndAfterThePhotosArrive) {
  open_checkin_records();
  answer("checkinrecord.php",
         "<records>"
         "<record><picURL>http://photos.test/a.png,null,http://photos.test/b.png</picURL>"
         "<date_time>Ann,Bob,Cy</date_time><days>Friday</days><dates>25 Dec</dates></record>"
         "<record><picURL>null</picURL><date_time>Nobody</date_time><days>Saturday</days>"
         "<dates>26 Dec</dates></record>"
         "<record><picURL>http://photos.test/c.png</picURL><date_time>Dee</date_time>"
         "<days>Sunday</days><dates>27 Dec</dates></record>"
         "</records>");
  // Reads the live positions on each call, so the same check can run before and after the photos
  // arrive.
  const auto places = [this] {
    std::vector<std::pair<double, double>> out;
    for (const auto& child : page().children()) out.emplace_back(child->x(), child->y());
    return out;
  };
  // 280; then 280 + 940; then that + 415 (the "null" day).
  const std::vector<std::pair<double, double>> expected{{261, 280}, {261, 1220}, {261, 1635}};
  // Already correct with no photo loaded, so the stacking relies on the reserved size of a photo
  // and not on the 64 by 48 picture that arrives later.
  EXPECT_EQ(places(), expected);
  // The page stamps its photo addresses with the clock's time when it builds them. The clock has
  // not moved since the answer, so reading it now gives the same number; after an advance it would
  // not match.
  const std::string name = "?name=" + std::to_string(clock.wall_ms());
  // The helper wants the exact address, stamp included, and waits for the decode on the loader's
  // thread, so the state checks below do not race it.
  EXPECT_TRUE(answer_photo("http://photos.test/a.png" + name));
  EXPECT_TRUE(answer_photo("http://photos.test/b.png" + name));
  // A photo that fails leaves its box empty and the block as it was.
  EXPECT_TRUE(answer_photo("http://photos.test/c.png" + name, "not found", 404));
  // Two loaded photos and one failed fetch must not shift any block.
  EXPECT_EQ(places(), expected);
  auto* first = dynamic_cast<Thumbnail*>(page().child_at(0));
  auto* last = dynamic_cast<Thumbnail*>(page().child_at(2));
  // These asserts guard the dereferences below: the cast gives null if the child is some other
  // kind of node.
  ASSERT_NE(first, nullptr);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(first->loader[0]->state(), ImageBox::State::kShown);
  // Index 1 is b.png, the third address in the record, because the null between the two photos
  // gets no image box.
  EXPECT_EQ(first->loader[1]->state(), ImageBox::State::kShown);
  EXPECT_EQ(last->loader[0]->state(), ImageBox::State::kFailed);
  // Same height as a block with its photo in place, so a failed fetch does not let the block
  // shrink.
  EXPECT_EQ(last->local_bounds().height, 461);
  EXPECT_FALSE(last->touchable());
}

TEST_F(CheckinPageTest, AnEmptyFeedLeavesNoBlockAndSaysSo) {
  open_checkin_records();
  answer("checkinrecord.php", "<records/>");
  // Gives the loading overlay time to fade out; its visibility is checked below.
  advance(600);
  // The single child is the notice, not a day block, which is why imageholderArray is empty while
  // the page is not.
  ASSERT_EQ(page().num_children(), 1u);
  const Node* notice = page().child_at(0);
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->name(), "no_checkin");
  EXPECT_TRUE(shown("no_checkin_title"));
  EXPECT_TRUE(frame().imageholderArray.empty());
  EXPECT_FALSE(overview().checking().node().visible());
  EXPECT_TRUE(page().shown());
}

class Role3CheckinTest : public RecordsTest {
 protected:
  // The role goes to the fixture's constructor because it is stored there before the explorer
  // opens.
  Role3CheckinTest() : RecordsTest("3") {}
};

TEST_F(Role3CheckinTest, SendsTheStoredRoleAndSeesOnePhotoADay) {
  open_checkin_records();
  EXPECT_NE(http.last().url.find("?roles=3&"), std::string::npos);
  answer("checkinrecord.php",
         "<records><record><picURL>http://photos.test/a.png,x</picURL><date_time>08:01</date_time>"
         "<days>Friday</days><dates>25 Dec</dates></record></records>");
  // The cast comes back null if the page built something other than a day block, and the assert
  // then ends the test.
  auto* block = dynamic_cast<Thumbnail*>(page().child_at(0));
  ASSERT_NE(block, nullptr);
  // The comma does not split the address for this role: the text "a.png,x" stays whole in one box,
  // with the stamp after it. Role 1 would make two boxes of it.
  ASSERT_EQ(block->loader.size(), 1u);
  EXPECT_EQ(block->loader[0]->url(),
            "http://photos.test/a.png,x?name=" + std::to_string(clock.wall_ms()));
}

class NoRoleCheckinTest : public RecordsTest {
 protected:
  // For the word none the fixture skips storing a role at all. The "none" in the request is
  // therefore supplied by the code under test, not read back from storage.
  NoRoleCheckinTest() : RecordsTest("none") {}
};

TEST_F(NoRoleCheckinTest, SendsNoneForAMissingRole) {
  open_checkin_records();
  EXPECT_NE(http.last().url.find("?roles=none&"), std::string::npos);
}

}  // namespace
}  // namespace kestrum::testing
