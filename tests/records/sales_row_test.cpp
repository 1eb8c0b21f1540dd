/*
 * Checks one row of the sales form: a text box with an update button that posts its content and
 * shows an idle, busy or done state. A test puts rows on the stage, types and taps as a user
 * would, then answers or fails the captured request by hand. The row goes busy on the tap, done on
 * a success and back to idle 2000 ms later, while a failure returns it to idle at once. A success
 * also replaces the text that an emptied box falls back to.
 */
#include "records/sales_row.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "explorer/tap_rule.h"
#include "platform/display/button.h"
#include "platform/display/shape.h"
#include "platform/display/text_box.h"
#include "platform/display/text_input.h"
#include "test_platform.h"

namespace kestrum {
namespace {

using testing::TestPlatformTest;

struct SalesRowTest : TestPlatformTest {
  // Declared before the context, which is initialised with it; members are built in declaration
  // order.
  TapRule tap_rule{stage};
  // These values come back in the request: 77 as idName and 9 as projectid in the address, then
  // c1, ANNA, Launch and p5 in the form body.
  SalesUpdateContext context{loop, http, log,    tap_rule, "http://h/", "77",
                             "9",  "c1", "ANNA", "Launch", "p5"};

  SalesRow* add(SalesRow::Kind kind, std::string status, std::string title, std::string value,
                double y = 100) {
    auto row = std::make_unique<SalesRow>(context, kind, std::move(status), std::move(title),
                                          std::move(value), "2024-05-01");
    row->set_position(40, y);
    return stage.add_child(std::move(row));
  }
  SalesRow* pax() { return add(SalesRow::Kind::kQuantity, "pax", "Pax", "0"); }
  // Placed at y 300, away from the quantity row at 100, so that a test can tap both without one
  // covering the other.
  SalesRow* feedback(std::string value = "Share with us your feedback and reason....") {
    return add(SalesRow::Kind::kMessage, "feedback", "", std::move(value), 300);
  }
  void focus(SalesRow& row) { tap(*row.quantity); }
  // idle, busy or done, from what is shown
  static std::string state(const SalesRow& row) {
    const bool button = row.update_button->visible();
    const bool busy = row.loading->visible();
    const bool done = row.done->visible();
    if (button && !busy && !done) return "idle";
    if (!button && busy && !done) return "busy";
    if (!button && !busy && done) return "done";
    return "mixed";
  }
};

TEST_F(SalesRowTest, CharacterSets) {
  SalesRow* message = feedback();
  focus(*message);
  type("Sold 12, great day. Why? Yes! me@x & a=b #1");
  // The message box drops &, = and #. The spaces on both sides of the & stay, which leaves two in
  // a row.
  EXPECT_EQ(message->quantity->text(), "Sold 12, great day. Why? Yes! me@x  ab 1");
  SalesRow* row = pax();
  focus(*row);
  type("1a2.3-4");
  // A quantity keeps digits alone, so the point and the minus sign vanish and 1a2.3-4 becomes
  // 1234.
  EXPECT_EQ(row->quantity->text(), "1234");
}

TEST_F(SalesRowTest, FocusEmptiesAndAnEmptyBoxRestores) {
  SalesRow* row = pax();
  focus(*row);
  EXPECT_EQ(row->quantity->text(), "");
  blur();
  EXPECT_EQ(row->quantity->text(), "0");

  focus(*row);
  type("12");
  tap(*row->update_button);
  answer("update_quantity.php", "ok");
  // The accepted value becomes the new fallback, so the next empty blur restores 12 and not the 0
  // the row began with.
  EXPECT_EQ(row->original_data, "12");
  focus(*row);
  blur();
  EXPECT_EQ(row->quantity->text(), "12");
}

TEST_F(SalesRowTest, QuantityRequestFormAndLogLines) {
  auto* row = add(SalesRow::Kind::kQuantity, "sales", "Cola 330ml", "3");
  focus(*row);
  type("12");
  // Drops earlier lines so that the comparison below sees just what the tap writes.
  log.clear();
  tap(*row->update_button);
  ASSERT_EQ(http.count(), 1u);
  const HttpRequest& sent = http.last();
  EXPECT_EQ(sent.method, HttpMethod::kPost);
  EXPECT_EQ(sent.url,
            "http://h/kestrum/update_quantity.php?status=sales&quantity=12&titleName=Cola%20330ml"
            "&idName=77&days=2024-05-01&projectid=9");
  EXPECT_EQ(sent.body_kind, HttpBodyKind::kForm);
  EXPECT_EQ(sent.body, "cd=c1&un=ANNA&pn=Launch&pd=p5");
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"c1", "ANNA", "Launch", "p5"}));
}

// The row has an empty title, and titleName is left out of the address altogether.
TEST_F(SalesRowTest, UntouchedMessageSendsItsPlaceholderWithoutTitle) {
  SalesRow* row = feedback();
  tap(*row->update_button);
  EXPECT_EQ(http.last().url,
            "http://h/kestrum/update_quantity.php?status=feedback"
            "&quantity=Share%20with%20us%20your%20feedback%20and%20reason....&idName=77"
            "&days=2024-05-01&projectid=9");
}

TEST_F(SalesRowTest, BusyDoneIdleExactly2000msAfterTheAnswer) {
  SalesRow* row = pax();
  EXPECT_EQ(state(*row), "idle");
  tap(*row->update_button);
  EXPECT_EQ(state(*row), "busy");
  advance(300);
  EXPECT_NE(row->loading->rotation(), 0);  // the busy mark turns
  EXPECT_TRUE(loop.animating());
  // The body is not parsed: an answer with a good status counts as success whatever its text.
  answer("update_quantity.php", "not key-value text <html>");
  EXPECT_EQ(state(*row), "done");
  advance(1999);
  EXPECT_EQ(state(*row), "done");
  advance(1);
  EXPECT_EQ(state(*row), "idle");
  EXPECT_FALSE(loop.animating());
}

TEST_F(SalesRowTest, DragDoesNotSend) {
  SalesRow* row = pax();
  const Rect b = row->update_button->stage_bounds();
  // The finger moves 15 down and returns to where it started, so it is the movement in between,
  // not the release point, that rules out a tap.
  press(b.x + 5, b.y + 5);
  move(b.x + 5, b.y + 20);
  release(b.x + 5, b.y + 5);
  EXPECT_EQ(http.count(), 0u);
  EXPECT_EQ(state(*row), "idle");
}

class SalesRowFailureTest : public SalesRowTest, public ::testing::WithParamInterface<int> {};

// The parameter 0 stands for a failed connection, the others for an HTTP status.
TEST_P(SalesRowFailureTest, FailureReturnsToIdleKeepingTheTypedText) {
  SalesRow* row = pax();
  focus(*row);
  type("42");
  tap(*row->update_button);
  if (GetParam() == 0) {
    fail("update_quantity.php", HttpErrorKind::kConnect);
  } else {
    answer("update_quantity.php", "error", GetParam());
  }
  EXPECT_EQ(state(*row), "idle");
  EXPECT_EQ(row->quantity->text(), "42");
  // A refused value must not become the fallback text, so this stays at 0 while the box keeps 42.
  EXPECT_EQ(row->original_data, "0");
  advance(5000);
  EXPECT_EQ(http.count(), 1u);  // nothing is sent again by itself
  tap(*row->update_button);
  EXPECT_EQ(http.count(), 2u);
}

INSTANTIATE_TEST_SUITE_P(ConnectAndStatuses, SalesRowFailureTest,
                         ::testing::Values(0, 400, 403, 404, 500),
                         [](const ::testing::TestParamInfo<int>& param_info) {
                           // Test names may hold just letters, digits and underscores, hence
                           // no_connection and status_404.
                           return param_info.param == 0
                                      ? std::string("no_connection")
                                      : "status_" + std::to_string(param_info.param);
                         });

TEST_F(SalesRowTest, TwoRowsAnsweredInTheOtherOrder) {
  SalesRow* first = pax();
  SalesRow* second = feedback("Busy");
  tap(*first->update_button);
  tap(*second->update_button);
  // Index 1 is the second row's request, answered first to show that an answer goes to the row
  // that sent it.
  ASSERT_TRUE(http.complete(1, "ok"));
  advance(0);
  EXPECT_EQ(state(*first), "busy");
  EXPECT_EQ(state(*second), "done");
  advance(1000);
  ASSERT_TRUE(http.fail(0));
  advance(0);
  // The first row's failure at 1000 ms leaves the second row's timer running; that row turns idle
  // at 2000 ms.
  EXPECT_EQ(state(*first), "idle");
  EXPECT_EQ(state(*second), "done");
  advance(1000);
  EXPECT_EQ(state(*second), "idle");
}

TEST_F(SalesRowTest, RowDroppedWhileItsRequestOrTimerIsOut) {
  SalesRow* row = pax();
  tap(*row->update_button);
  row->remove_from_parent();
  EXPECT_TRUE(answer("update_quantity.php", "ok"));
  SalesRow* other = pax();
  tap(*other->update_button);
  answer("update_quantity.php", "ok");
  other->remove_from_parent();
  // Runs past the 2000 ms at which the removed row would have returned to idle.
  advance(3000);
  EXPECT_EQ(find("list_quantity"), nullptr);
}

}  // namespace
}  // namespace kestrum
