/*
 * Checks the node tree: stacking order and ownership of children, search by name, sizes, and
 * points carried between nested nodes. Parents own their children through unique pointers, while
 * the tests keep the raw pointers that adding returns. Size checks rest on bounds measured in the
 * parent, so scale, rotation and hidden children all play into them; a text box is the exception
 * and resizes its box.
 */
#include "platform/display/node.h"

#include <gtest/gtest.h>

#include "platform/display/container.h"
#include "platform/display/shape.h"
#include "platform/display/text_box.h"

namespace kestrum {
namespace {

// The drawing starts at the local origin, so the unscaled bounds are exactly w by h and scales can
// be worked out by hand.
std::unique_ptr<Shape> box(std::string name, double w, double h) {
  auto s = std::make_unique<Shape>(std::move(name));
  s->fill_rect(0, 0, w, h, 0xFF0000);
  return s;
}

std::vector<std::string> names(const Node& n) {
  std::vector<std::string> out;
  for (const auto& c : n.children()) out.push_back(c->name());
  return out;
}

TEST(NodeTree, StackingOrderAddsRemovesAndRaises) {
  Container root;
  root.add_child(box("a", 1, 1));
  Shape* b = root.add_child(box("b", 1, 1));
  // Index 0 is the back of the stack. An index past the end, as 99 with three children, puts the
  // node on top.
  root.add_child_at(box("c", 1, 1), 0);
  root.add_child_at(box("d", 1, 1), 99);
  EXPECT_EQ(names(root), (std::vector<std::string>{"c", "a", "b", "d"}));

  b->raise_to_front();
  EXPECT_EQ(names(root), (std::vector<std::string>{"c", "a", "d", "b"}));

  // Removing hands ownership back, so b stays valid while the returned pointer lives, and it can
  // then be moved into another parent.
  std::unique_ptr<Node> back = root.remove_child(b);
  ASSERT_EQ(back.get(), b);
  EXPECT_EQ(b->parent(), nullptr);
  EXPECT_EQ(names(root), (std::vector<std::string>{"c", "a", "d"}));
  EXPECT_EQ(root.remove_child(b), nullptr);  // not a child any more

  Container other;
  other.add_child(std::move(back));
  EXPECT_EQ(b->parent(), &other);
}

TEST(NodeTree, FindsByNameDepthFirst) {
  Container root;
  auto* page = root.emplace_child<Container>("page");
  page->add_child(box("row", 1, 1));
  auto* deep = page->emplace_child<Container>("list")->add_child(box("badge", 1, 1));
  root.add_child(box("badge", 1, 1));
  EXPECT_EQ(root.child_by_name("page"), page);
  EXPECT_EQ(root.child_by_name("row"), nullptr);
  // The search goes down into page before it reaches root's own "badge", so the deeper one wins.
  // By contrast child_by_name looks at direct children only, which is why "row" is not found
  // above.
  EXPECT_EQ(root.find_descendant("badge"), deep);
  std::vector<Node*> all;
  root.find_all("badge", all);
  EXPECT_EQ(all.size(), 2u);
  EXPECT_EQ(root.find_as<Shape>("row"), page->child_at(0));
  EXPECT_EQ(root.find_as<TextBox>("row"), nullptr);  // found, but not of that kind
}

TEST(NodeTree, TokenExpiresWithTheNode) {
  Container root;
  auto* child = root.emplace_child<Container>("c");
  WeakPtr<Node> token = child->weak_ptr();
  EXPECT_FALSE(token.expired());
  root.remove_child(child);  // dropped at once: nobody keeps what is handed back
  EXPECT_TRUE(token.expired());
}

// Width and height follow the bounds in the parent; setting them scales.
TEST(NodeSize, SettingWidthAndHeightScalesToTheBounds) {
  struct Case {
    double w, h, rotation, set_w, set_h;
    double want_sx, want_sy;
  } cases[] = {
      {100, 50, 0, 200, 25, 2, 0.5},
      {100, 50, 0, 100, 0, 1, 0},      // collapsed: still visible, draws nothing
      {100, 50, 90, 10, 300, 3, 0.2},  // turned a quarter: width comes from the height
  };
  for (const Case& c : cases) {
    Container parent;
    Shape* s = parent.add_child(box("s", c.w, c.h));
    // The rotation comes first because sizes are measured in the parent. Turned by 90, the 100 by
    // 50 box is 50 wide and 100 high, so width 10 gives scale y 10 / 50 = 0.2 and height 300 gives
    // scale x 300 / 100 = 3.
    s->set_rotation(c.rotation);
    s->set_width(c.set_w);
    s->set_height(c.set_h);
    EXPECT_NEAR(s->scale_x(), c.want_sx, 1e-9) << c.rotation;
    EXPECT_NEAR(s->scale_y(), c.want_sy, 1e-9) << c.rotation;
    EXPECT_NEAR(s->width(), c.set_w, 1e-9);
    EXPECT_NEAR(s->height(), c.set_h, 1e-9);
  }
}

TEST(NodeSize, CollapsedContainerComesBackAtItsHeight) {
  Container page;
  page.add_child(box("top", 480, 300));
  page.add_child(box("bottom", 480, 200))->set_y(300);
  EXPECT_DOUBLE_EQ(page.height(), 500);
  page.set_height(0);
  EXPECT_TRUE(page.visible());
  EXPECT_DOUBLE_EQ(page.height(), 0);
  // The scale must come from the unscaled content, 300 + 200 = 500, giving 500 / 500 = 1. A ratio
  // to the current height would divide by zero.
  page.set_height(500);
  EXPECT_DOUBLE_EQ(page.scale_y(), 1);
  EXPECT_DOUBLE_EQ(page.width(), 480);
}

TEST(NodeSize, BoundsCoverChildrenButNotHiddenOnes) {
  Container root;
  auto* group = root.emplace_child<Container>("g");
  group->set_position(10, 20);
  group->add_child(box("a", 30, 10))->set_position(-5, 0);
  Shape* hidden = group->add_child(box("h", 500, 500));
  hidden->set_visible(false);
  group->set_scale(2);
  // Child a spans x -5 to 25 and y 0 to 10. Doubled that is -10 to 50 and 0 to 20, and the group's
  // position (10, 20) moves it to x 0 to 60, y 20 to 40.
  EXPECT_EQ(group->bounds(), (Rect{0, 20, 60, 20}));
  EXPECT_EQ(group->local_bounds(), (Rect{-5, 0, 30, 10}));
  // The hidden node itself still has its own size.
  EXPECT_DOUBLE_EQ(hidden->width(), 500);
}

TEST(NodeSize, TextBoxWidthAndHeightSetTheBox) {
  TextBox t("hello");
  t.set_scale(2);
  // Sizes are given in the parent, so the box gets 300 / 2 = 150 and the scale stays at 2, unlike
  // other nodes, where the scale would change.
  t.set_width(300);
  t.set_height(80);
  EXPECT_DOUBLE_EQ(t.box_width(), 150);
  EXPECT_DOUBLE_EQ(t.box_height(), 40);
  EXPECT_DOUBLE_EQ(t.scale_x(), 2);
  EXPECT_DOUBLE_EQ(t.width(), 300);
}

TEST(NodeCoordinates, LocalAndGlobalThroughNestedTransforms) {
  Container root;
  auto* outer = root.emplace_child<Container>("outer");
  outer->set_position(100, 50);
  outer->set_rotation(90);
  auto* inner = outer->emplace_child<Container>("inner");
  inner->set_position(10, 0);
  inner->set_scale(2);
  // inner (1, 0) -> (12, 0) in outer -> turned to (0, 12) -> (100, 62).
  const Point g = inner->local_to_global({1, 0});
  EXPECT_NEAR(g.x, 100, 1e-9);
  EXPECT_NEAR(g.y, 62, 1e-9);
  // The way back undoes the steps in reverse: (100, 62) less (100, 50) is (0, 12), turned back
  // (12, 0), less 10 is (2, 0), halved (1, 0).
  const Point back = inner->global_to_local(g);
  EXPECT_NEAR(back.x, 1, 1e-9);
  EXPECT_NEAR(back.y, 0, 1e-9);
}

}  // namespace
}  // namespace kestrum
