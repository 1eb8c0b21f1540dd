#include <gtest/gtest.h>

#include <string>

#include "notification_fixture.h"
#include "project_fixture.h"

namespace kestrum::testing {
namespace {

// The notification page opened over the project page, and back to it.
class NotificationOverProjectTest : public ProjectPageTest {
 protected:
  void SetUp() override {
    list_projects({ProjectFeed{}});
    open(0);
    height_ = overview().currentHeight;
    // The background checks sent so far (this explorer's and the one before) answered.
    while (pending("notification.php")) answer("notification.php", "status=no");
    tap(header().not_button());
    answer("notification.php", notes_answer("<b>Shift moved</b>", "1"));
    advance(600);
  }
  double height_ = 0;
};

TEST_F(NotificationOverProjectTest, OpeningCollapsesThePageAndBackRestoresItUnderAFade) {
  Node& inner = overview().inner();
  ASSERT_TRUE(overview().notification_list().visible());
  EXPECT_TRUE(inner.visible());
  EXPECT_EQ(inner.height(), 0);
  EXPECT_FALSE(header().master_list().visible());
  const size_t from = http.count();
  tap(header().back_button());
  EXPECT_EQ(http.count(), from);  // no listing request
  EXPECT_FALSE(overview().notification_list().visible());
  EXPECT_TRUE(inner.visible());
  EXPECT_DOUBLE_EQ(inner.height(), height_);
  EXPECT_TRUE(checking().shown());
  EXPECT_EQ(overview().currentpage, 3);
  advance(250);
  EXPECT_LT(checking().node().alpha(), 1.0);
  advance(300);
  EXPECT_FALSE(checking().shown());
  EXPECT_TRUE(explorer().scroller()->attached());
}

}  // namespace
}  // namespace kestrum::testing
