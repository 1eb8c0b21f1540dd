#include <gtest/gtest.h>

#include "platform/display/display.h"

namespace kestrum {
namespace {

Shape* add_box(Node& parent, std::string name, Rect r) {
  auto* s = parent.emplace_child<Shape>(std::move(name));
  s->fill_rect(0, 0, r.width, r.height, 0x336699);
  s->set_position(r.x, r.y);
  return s;
}

class HitTest : public ::testing::Test {
 protected:
  std::string hit(double x, double y) { return stage.hit_test({x, y})->name(); }
  Stage stage;
};

TEST_F(HitTest, TopmostInStackingOrderWins) {
  add_box(stage, "under", {0, 0, 100, 100});
  add_box(stage, "over", {50, 50, 100, 100});
  EXPECT_EQ(hit(75, 75), "over");
  EXPECT_EQ(hit(25, 25), "under");
  EXPECT_EQ(hit(300, 300), "stage");
  stage.child_by_name("under")->raise_to_front();
  EXPECT_EQ(hit(75, 75), "under");
}

TEST_F(HitTest, HiddenSubtreesAreMissedButTransparentOnesAreNot) {
  add_box(stage, "under", {0, 0, 100, 100});
  auto* group = stage.emplace_child<Container>("group");
  Shape* over = add_box(*group, "over", {0, 0, 100, 100});
  over->set_alpha(0);
  EXPECT_EQ(hit(50, 50), "over");  // an invisible-looking hit area still takes touches
  group->set_visible(false);
  EXPECT_EQ(hit(50, 50), "under");
}

TEST_F(HitTest, UntouchableNodeIsPassedOverButItsChildrenCount) {
  add_box(stage, "under", {0, 0, 200, 200});
  Shape* mask_bg = add_box(stage, "mask_bg", {0, 0, 200, 200});
  mask_bg->set_touchable(false);
  Shape* inner = add_box(*mask_bg, "inner", {10, 10, 20, 20});
  EXPECT_EQ(hit(100, 100), "under");
  EXPECT_EQ(hit(15, 15), "inner");
  inner->set_touchable(false);
  EXPECT_EQ(hit(15, 15), "under");
}

TEST_F(HitTest, RotatedAndScaledNodesHitWhereTheyAreDrawn) {
  // A 100 × 20 bar turned a quarter about its origin at (200, 100): it covers x 180..200.
  Shape* bar = add_box(stage, "bar", {200, 100, 100, 20});
  bar->set_rotation(90);
  EXPECT_EQ(hit(190, 150), "bar");
  EXPECT_EQ(hit(250, 110), "stage");
  // Doubled about its origin, a 10 × 10 box at (300, 300) covers up to (320, 320).
  Shape* small = add_box(stage, "small", {300, 300, 10, 10});
  small->set_scale(2);
  EXPECT_EQ(hit(318, 318), "small");
  EXPECT_EQ(hit(322, 305), "stage");
  // Collapsed to nothing: it cannot be hit.
  small->set_scale_y(0);
  EXPECT_EQ(hit(305, 300), "stage");
}

TEST_F(HitTest, ShapesHitOnTheirDrawingNotTheirBox) {
  auto* ring = stage.emplace_child<Shape>("ring");
  ring->line_style(4, 0xFFFFFF);
  ring->draw_circle(100, 100, 50);
  EXPECT_EQ(hit(150, 100), "ring");   // on the line
  EXPECT_EQ(hit(100, 100), "stage");  // the hole in the middle
}

TEST_F(HitTest, ButtonIsTheTargetForItsLabelAndMaskClipsTouches) {
  auto* b = stage.emplace_child<Button>("login_button", "Log in", 200, 50);
  b->set_position(0, 0);
  EXPECT_EQ(hit(100, 25), "login_button");

  auto* mask = stage.emplace_child<SquareMask>();
  mask->set_position(0, 300);
  add_box(*mask, "photo", {0, 0, 300, 100});  // square: x 100..200
  EXPECT_EQ(hit(150, 350), "photo");
  EXPECT_EQ(hit(50, 350), "stage");
}

TEST_F(HitTest, AKeepingNodeTakesTouchesWhereverItsSubtreeDraws) {
  // A tile: a touchable container that keeps its children's touches, holding a masked
  // drawing that takes no touches of its own.
  auto* tile = stage.emplace_child<Container>("tile");
  tile->set_touch_children(false);
  tile->set_position(100, 100);
  auto* mask = tile->emplace_child<SquareMask>(50);
  Shape* photo = add_box(*mask, "photo", {-60, -60, 120, 120});
  photo->set_touchable(false);
  EXPECT_EQ(hit(100, 100), "tile");
  EXPECT_EQ(hit(124, 76), "tile");
  EXPECT_EQ(hit(130, 100), "stage");  // drawn, but cut away by the mask
  // Hidden drawing counts for nothing; an empty tile offers nothing.
  mask->set_visible(false);
  EXPECT_EQ(hit(100, 100), "stage");
  // Not touchable itself: the whole subtree is passed over.
  mask->set_visible(true);
  tile->set_touchable(false);
  EXPECT_EQ(hit(100, 100), "stage");
}

}  // namespace
}  // namespace kestrum
