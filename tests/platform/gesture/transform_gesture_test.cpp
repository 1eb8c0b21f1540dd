// The recognizer on a real stage: touch sequences in, reports out. The photo is a 200 × 200
// square at (100, 100); a see-through strip lies over its top, a touchable cover over its
// bottom-right corner, and a touchable panel beside it.
#include "platform/gesture/transform_gesture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>

#include "platform/display/container.h"
#include "platform/display/shape.h"
#include "platform/display/stage.h"
#include "platform/gesture/gesture_hub.h"

namespace kestrum {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr int64_t kMouse = TouchEvent::kPointerFinger;

// One input to the stage, in stage coordinates. The notches default to 0, so finger and dispose
// steps leave them out; a dispose step ignores its finger and position too.
struct Step {
  enum Kind { kDown, kMove, kUp, kWheel, kShiftWheel, kDispose };
  Kind kind;
  int64_t finger;  // kMouse: the pointer (press, move, release)
  double x, y;
  double notches = 0;
};

// The values expected in one GestureReport. Offset, scale and rotation are measured from the
// report before, not from the start of the gesture: a finger going 150, 160, 165 gives dx 10 and
// then 5.
struct Want {
  bool begin;
  double dx, dy, scale, rotation, x, y;
};

Step down(int64_t f, double x, double y) {
  return {Step::kDown, f, x, y};
}
Step move(int64_t f, double x, double y) {
  return {Step::kMove, f, x, y};
}
Step up(int64_t f, double x, double y) {
  return {Step::kUp, f, x, y};
}
Step wheel(double x, double y, double notches) {
  return {Step::kWheel, kMouse, x, y, notches};
}
Step shift_wheel(double x, double y, double notches) {
  return {Step::kShiftWheel, kMouse, x, y, notches};
}
Step dispose() {
  return {Step::kDispose, kMouse, 0, 0};
}
// A begin carries no motion yet: offset 0, scale 1, rotation 0, and the place where the first
// finger or the wheel pointer was.
Want begin(double x, double y) {
  return {true, 0, 0, 1, 0, x, y};
}
// The position is the fingers' centre after the move, and rotation is in radians, positive
// clockwise on screen. Fingers at x 180 and 220 have their centre at 200 and lie 40 apart; when
// the first goes to 160, the centre is 190 and the distance 60, so dx is -10 and scale 1.5. The
// second going to 240 then gives dx 10 and scale 80/60, which makes 2 in all.
Want change(double dx, double dy, double scale, double rotation, double x, double y) {
  return {false, dx, dy, scale, rotation, x, y};
}

struct Case {
  const char* name;
  std::vector<Step> steps;
  // The full list in order; an empty one says that the steps must report nothing.
  std::vector<Want> reports;
};

// A failing case prints its name.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// The turn for one wheel notch with shift, 5 degrees in radians. The sign is opposite to the
// notches: -1 turns clockwise, and 2 turns 10 degrees back.
const double kNotchTurn = 5 * kPi / 180;

// Across the wrap, the line between the fingers goes from 180 to -90 degrees; the raw difference
// of -270 has to come out as a quarter turn of +90. When a finger lands or lifts, the centre
// jumps, so the next report must measure from the new set of fingers: after the lift at x 170, a
// move to 180 gives dx 10. Fingers on one point have distance 0 and no ratio, so that step reports
// scale 1 and the next one, from 40 to 80, reports 2.
const Case kCases[] = {
    {"one finger dragged",
     {down(1, 150, 150), move(1, 160, 170), move(1, 165, 170), up(1, 165, 170)},
     {begin(150, 150), change(10, 20, 1, 0, 160, 170), change(5, 0, 1, 0, 165, 170)}},
    {"the mouse dragged",
     {down(kMouse, 150, 150), move(kMouse, 140, 160), up(kMouse, 140, 160), move(kMouse, 100, 100)},
     {begin(150, 150), change(-10, 10, 1, 0, 140, 160)}},
    {"two fingers spread to twice their distance about their centre",
     {down(1, 180, 200), down(2, 220, 200), move(1, 160, 200), move(2, 240, 200)},
     {begin(180, 200), change(-10, 0, 1.5, 0, 190, 200), change(10, 0, 80.0 / 60, 0, 200, 200)}},
    {"a quarter turn clockwise",
     {down(1, 200, 200), down(2, 240, 200), move(2, 200, 240)},
     {begin(200, 200), change(-20, 20, 1, kPi / 2, 200, 220)}},
    {"a quarter turn anticlockwise",
     {down(1, 200, 200), down(2, 240, 200), move(2, 200, 160)},
     {begin(200, 200), change(-20, -20, 1, -kPi / 2, 200, 180)}},
    {"a quarter turn clockwise across the wrap",
     {down(1, 200, 200), down(2, 160, 200), move(2, 200, 160)},
     {begin(200, 200), change(20, -20, 1, kPi / 2, 200, 180)}},
    {"a quarter turn anticlockwise across the wrap",
     {down(1, 200, 200), down(2, 160, 200), move(2, 200, 240)},
     {begin(200, 200), change(20, 20, 1, -kPi / 2, 200, 220)}},
    {"a second finger landing and one lifting mid-gesture never jump",
     {down(1, 150, 150), move(1, 160, 150), down(2, 260, 150), move(1, 170, 150), up(2, 260, 150),
      move(1, 180, 150)},
     {begin(150, 150), change(10, 0, 1, 0, 160, 150), change(5, 0, 0.9, 0, 215, 150),
      change(10, 0, 1, 0, 180, 150)}},
    {"two fingers on one point divide by nothing",
     {down(1, 200, 200), down(2, 200, 200), move(2, 240, 200), move(2, 280, 200)},
     {begin(200, 200), change(20, 0, 1, 0, 220, 200), change(20, 0, 2, 0, 240, 200)}},
    {"a finger starting beside the target",
     {down(1, 400, 200), move(1, 200, 200), up(1, 200, 200)},
     {}},
    {"a finger starting on a touchable cover over the target",
     {down(1, 280, 280), move(1, 200, 200)},
     {}},
    {"a finger starting on the see-through strip over the target",
     {down(1, 150, 110), move(1, 150, 130)},
     {begin(150, 110), change(0, 20, 1, 0, 150, 130)}},
    {"a finger that is not followed leaves the followed one alone",
     {down(1, 150, 150), down(2, 400, 200), move(2, 420, 200), move(1, 150, 160)},
     {begin(150, 150), change(0, 10, 1, 0, 150, 160)}},
    {"disposed mid-gesture",
     {down(1, 150, 150), move(1, 160, 150), dispose(), move(1, 170, 150), wheel(150, 150, -1)},
     {begin(150, 150), change(10, 0, 1, 0, 160, 150)}},
    {"points that are no numbers are passed over",
     {down(1, NAN, 150), down(1, 150, 150), move(1, INFINITY, 150), move(1, 150, NAN),
      move(1, 151, 150)},
     {begin(150, 150), change(1, 0, 1, 0, 151, 150)}},
    {"the wheel scales about the pointer",
     {wheel(150, 160, -1), wheel(150, 160, 1), wheel(400, 200, -1)},
     {begin(150, 160), change(0, 0, 1.1, 0, 150, 160), change(0, 0, 1 / 1.1, 0, 150, 160)}},
    {"shift and the wheel turn about the pointer",
     {shift_wheel(250, 140, -1), shift_wheel(250, 140, 2)},
     {begin(250, 140), change(0, 0, 1, kNotchTurn, 250, 140),
      change(0, 0, 1, -2 * kNotchTurn, 250, 140)}},
    {"a drag after the wheel begins anew",
     {wheel(150, 150, -1), down(kMouse, 150, 150), move(kMouse, 150, 155)},
     {begin(150, 150), change(0, 0, 1.1, 0, 150, 150), begin(150, 150),
      change(0, 5, 1, 0, 150, 155)}},
};

// The stage described at the top, and the steps run on it.
class GestureStage {
 public:
  // Later children lie over earlier ones, so the strip, the cover and the panel are all above the
  // photo. The picture is drawn by a child of the container that the recognizer is attached to, so
  // a touch on the child has to count for its parent.
  GestureStage() {
    photo_ = stage_.emplace_child<Container>("image");
    photo_->emplace_child<Shape>("picture")->fill_rect(100, 100, 200, 200, 0x808080);
    auto* strip = stage_.emplace_child<Shape>("mask");
    strip->fill_rect(100, 100, 200, 50, 0x000000, 0.5);
    // Without this the strip would take the touches at its height, y 100 to 150, before they reach
    // the photo.
    strip->set_touchable(false);
    stage_.emplace_child<Shape>("cover")->fill_rect(250, 250, 50, 50, 0xFFFFFF);
    stage_.emplace_child<Shape>("panel")->fill_rect(350, 100, 100, 200, 0xFFFFFF);
  }

  // Sends one step to the stage the way real input arrives: kMouse goes through the pointer calls,
  // other fingers through the touch calls. The recognizer is reached through the stage alone,
  // except for dispose.
  void run(const Step& s) {
    switch (s.kind) {
      case Step::kDown:
        s.finger == kMouse ? stage_.press(s.x, s.y) : stage_.touch_down(s.finger, s.x, s.y);
        break;
      case Step::kMove:
        s.finger == kMouse ? stage_.move(s.x, s.y) : stage_.touch_move(s.finger, s.x, s.y);
        break;
      case Step::kUp:
        s.finger == kMouse ? stage_.release(s.x, s.y) : stage_.touch_up(s.finger, s.x, s.y);
        break;
      case Step::kWheel:
      case Step::kShiftWheel:
        stage_.roll_wheel(s.x, s.y, s.notches, s.kind == Step::kShiftWheel);
        break;
      case Step::kDispose:
        // Needs an attached gesture. The object is kept, so the steps after this one run against a
        // disposed recognizer that still exists.
        gesture_->dispose();
        break;
    }
  }

  Stage stage_;
  Container* photo_ = nullptr;
  // Declared after the stage it is built on and before the gesture it hands out, so destruction
  // runs gesture, hub, stage.
  GestureHub hub_{stage_};
  std::unique_ptr<TransformGesture> gesture_;
};

// The stage is a separate base class so that the lift test can also make one for each pass of its
// loop.
class TransformGestureTest : public ::testing::TestWithParam<Case>, public GestureStage {};

TEST_P(TransformGestureTest, ReportsWhatTheFingersDid) {
  gesture_ = hub_.attach(*photo_);
  std::vector<GestureReport> got;
  // Added before the first step, so that the begin is recorded too.
  gesture_->reported.add({this, nullptr}, [&](const GestureReport& r) { got.push_back(r); });
  for (const Step& s : GetParam().steps) run(s);
  const auto& want = GetParam().reports;
  // Stops here on a different count, because the loop below indexes both lists by the length of
  // the wanted one.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "report " << i);
    const GestureReport& r = got[i];
    EXPECT_EQ(r.phase == GestureReport::Phase::kBegin, want[i].begin);
    EXPECT_NEAR(r.offset.x, want[i].dx, 1e-9);
    EXPECT_NEAR(r.offset.y, want[i].dy, 1e-9);
    EXPECT_NEAR(r.scale, want[i].scale, 1e-9);
    EXPECT_NEAR(r.rotation, want[i].rotation, 1e-9);
    EXPECT_NEAR(r.location.x, want[i].x, 1e-9);
    EXPECT_NEAR(r.location.y, want[i].y, 1e-9);
  }
}

INSTANTIATE_TEST_SUITE_P(Sequences, TransformGestureTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param) {
                           // Test names can't hold spaces, commas or hyphens, so just letters and
                           // digits are kept: "one finger dragged" becomes onefingerdragged. Names
                           // that differ in nothing else would clash.
                           std::string name;
                           for (const char* c = param.param.name; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

struct LiftCase {
  const char* name;
  std::vector<Step> steps;
  // How often the lifted signal must fire over all the steps.
  int lifts;
};

// Only the last followed finger lifting ends a gesture; the wheel has no lift.
TEST(TransformGestureLifts, OnlyTheLastFollowedFingerLiftingEndsTheGesture) {
  const LiftCase cases[] = {
      {"one finger down and up", {down(1, 150, 150), move(1, 160, 150), up(1, 160, 150)}, 1},
      {"the mouse pressed and released", {down(kMouse, 150, 150), up(kMouse, 150, 150)}, 1},
      {"the first of two fingers lifting",
       {down(1, 150, 150), down(2, 200, 200), up(1, 150, 150)},
       0},
      {"both of two fingers lifting",
       {down(1, 150, 150), down(2, 200, 200), up(2, 200, 200), up(1, 150, 150)},
       1},
      {"a finger beside the target", {down(1, 400, 200), up(1, 400, 200)}, 0},
      {"a finger beside the target while one is followed",
       {down(1, 150, 150), down(2, 400, 200), up(2, 400, 200)},
       0},
      {"the wheel", {wheel(150, 150, -1), wheel(150, 150, -1)}, 0},
      {"disposed before the lift", {down(1, 150, 150), dispose(), up(1, 150, 150)}, 0},
      {"two gestures one after the other",
       {down(1, 150, 150), up(1, 150, 150), down(1, 160, 160), up(1, 160, 160)},
       2},
  };
  for (const LiftCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new stage for each case, since several cases end with a finger still down, which would
    // carry over into the next.
    GestureStage g;
    g.gesture_ = g.hub_.attach(*g.photo_);
    int lifts = 0;
    g.gesture_->lifted.add({&lifts, nullptr}, [&] { ++lifts; });
    for (const Step& s : c.steps) g.run(s);
    EXPECT_EQ(lifts, c.lifts);
  }
}

// A listener may let go of the recognizer while it reports (the app's own release).
TEST(TransformGestureLifetime, ListenerThatDropsTheRecognizerEndsTheReports) {
  Stage stage;
  auto* photo = stage.emplace_child<Shape>("image");
  photo->fill_rect(0, 0, 480, 800, 0x808080);
  GestureHub hub(stage);
  auto gesture = hub.attach(*photo);
  int reports = 0;
  gesture->reported.add({nullptr, nullptr}, [&](const GestureReport&) {
    ++reports;
    // Destroys the recognizer inside its own report, while the wheel call that caused it is still
    // running. The change due after this begin must then be dropped rather than sent from a dead
    // object.
    gesture.reset();
  });
  stage.roll_wheel(100, 100, -1);  // would give a begin and a change
  EXPECT_EQ(reports, 1);
  // The hub must notice by itself that its recognizer is gone; the press that follows lands on the
  // photo and would otherwise start a new gesture.
  EXPECT_EQ(hub.attached(), nullptr);
  stage.press(10, 10);
  EXPECT_EQ(reports, 1);
}

// The stage's multi-touch feed: the first finger drives the pointer, the others only touch.
TEST(StageTouches, FirstFingerDrivesThePointerAndTheTopLayerStaysOnTop) {
  Stage stage;
  auto* button = stage.emplace_child<Shape>("button");
  button->fill_rect(0, 0, 100, 100, 0xFFFFFF);
  int taps = 0;
  button->on_tap().add({nullptr, nullptr}, [&](const PointerEvent&) { ++taps; });
  // Finger ids are arbitrary; 7 becomes the pointer because it lands first, and it stays the
  // pointer while 8 comes and goes over the same button.
  stage.touch_down(7, 50, 50);
  stage.touch_down(8, 60, 60);
  stage.touch_up(8, 60, 60);  // the second finger is no pointer: no tap yet
  EXPECT_EQ(taps, 0);
  EXPECT_TRUE(stage.pointer_down());
  stage.touch_up(7, 50, 50);
  EXPECT_EQ(taps, 1);
  EXPECT_FALSE(stage.pointer_down());

  Node& layer = stage.top_layer();
  auto* sheet = layer.emplace_child<Shape>("sheet");
  sheet->fill_rect(0, 0, 480, 800, 0x1C212B);
  auto* later = stage.emplace_child<Shape>("later_screen");
  later->fill_rect(0, 0, 480, 800, 0x12151C);
  // Both ways of getting in front are tried: raising an existing child, and inserting one at an
  // index far past the end. Neither may pass the top layer, which has to stay the last child.
  later->raise_to_front();
  stage.add_child_at(std::make_unique<Shape>("at_the_end"), 99);
  EXPECT_EQ(stage.children().back().get(), &layer);
  // Both sheets cover this point, so the hit shows that the order holds for touches as well.
  EXPECT_EQ(stage.hit_test({50, 50}), sheet);
  EXPECT_EQ(&stage.top_layer(), &layer);
}

}  // namespace
}  // namespace kestrum
