/*
 * Runs one editable value through three states: idle, busy and done. A press hides the button,
 * shows the turning mark and sends the field's text; success shows the done mark until a timer
 * brings the button back, while failure returns straight to idle. original_data links editing and
 * sending: leaving an empty field restores it, and a successful send renews it. The request's
 * callbacks are bound to weak pointers, so a row may be destroyed while its answer is still due.
 */
#include "records/sales_row.h"

#include <cmath>
#include <numbers>

#include "explorer/tap_rule.h"
#include "platform/debug_log.h"
#include "platform/display/button.h"
#include "platform/display/shape.h"
#include "platform/display/text_input.h"
#include "platform/http/http_client.h"
#include "protocol/endpoints.h"

namespace kestrum {
namespace {

constexpr double kRowWidth = 400;
constexpr double kQuantityHeight = 40;
constexpr double kMessageHeight = 240;
constexpr double kButtonWidth = 84;
constexpr double kButtonHeight = 34;
constexpr double kTextSize = 18;
constexpr Rgb kFieldFill = 0x262C38;
constexpr double kFieldInset = 8;
constexpr double kFieldLine = 24;  // one line of text at kTextSize

// Drawn round its own origin, so changing the rotation turns it on the spot.
std::unique_ptr<Shape> busy_mark() {
  auto mark = std::make_unique<Shape>("loading");
  mark->line_style(3, theme::kAccent);
  constexpr double kR = 10;
  // Three quarters of a ring: the turning busy mark.
  for (int deg = 0; deg <= 270; deg += 10) {
    // cos and sin take radians: 90 degrees becomes pi / 2 and gives the point (0, 10).
    const double a = deg * std::numbers::pi / 180;
    // The first point only places the pen; a line here would start from wherever the pen stood
    // before.
    if (deg == 0) {
      mark->move_to(kR * std::cos(a), kR * std::sin(a));
    } else {
      mark->line_to(kR * std::cos(a), kR * std::sin(a));
    }
  }
  mark->set_visible(false);
  mark->set_touchable(false);
  return mark;
}

// The tick is drawn after the disc and in the background colour, so it reads as cut out of it. Its
// points lie well within the radius of 13.
std::unique_ptr<Shape> done_mark() {
  auto mark = std::make_unique<Shape>("done");
  mark->fill_circle(0, 0, 13, theme::kAccent);
  mark->line_style(3, theme::kBackground);
  mark->move_to(-6, 0);
  mark->line_to(-2, 5);
  mark->line_to(6, -5);
  mark->set_visible(false);
  mark->set_touchable(false);
  return mark;
}

}  // namespace

// The value is copied into original_data before the body moves it into the field. A message row
// ignores the title and leaves titleName null.
SalesRow::SalesRow(const SalesUpdateContext& context, Kind kind, std::string status_,
                   std::string title, std::string value, std::string dates_)
    : Container(kind == Kind::kQuantity ? "list_quantity" : "list_message"),
      status(std::move(status_)),
      dates(std::move(dates_)),
      original_data(value),
      context_(context),
      kind_(kind),
      done_timer_(context.loop) {
  const bool message = kind == Kind::kMessage;
  const double height = message ? kMessageHeight : kQuantityHeight;
  auto* back = emplace_child<Shape>("back");
  back->fill_round_rect(0, 0, kRowWidth, height, 8, theme::kSurface);
  back->set_touchable(false);

  TextFormat format{.font = "Agenda", .size = kTextSize, .color = theme::kLightGrey};
  if (!message) {
    TextFormat title_format = format;
    title_format.color = theme::kMidGrey;
    titleName = emplace_child<TextBox>(std::move(title), title_format);
    titleName->set_name("titleName");
    titleName->set_box_size(190, kQuantityHeight - 10);
    titleName->set_position(12, 8);
    titleName->set_touchable(false);
  }

  // The field's fill stands behind the box, so the text keeps clear of its edges.
  const Rect field = message ? Rect{8, 8, kRowWidth - 16, height - kButtonHeight - 24}
                             : Rect{200, 5, 112, kQuantityHeight - 10};
  // A quantity field spans x 200 to 312 and y 5 to 35. A message field is 240 - 34 - 24 = 182 high
  // and ends at y = 190, 8 above its button.
  auto* fill = emplace_child<Shape>("field");
  fill->fill_round_rect(field.x, field.y, field.width, field.height, 6, kFieldFill);
  fill->set_touchable(false);
  quantity = emplace_child<TextInput>("quantity", format);
  quantity->set_restrict(message ? kMessageChars : kQuantityChars);
  if (message) {
    quantity->set_multiline(true);
    quantity->set_word_wrap(true);
  }
  // For a quantity, (30 - 24) / 2 = 3 above and below leaves exactly one line of 24, centred in
  // the field. A message uses the same inset of 8 on all sides.
  const double inset_y = message ? kFieldInset : (field.height - kFieldLine) / 2;
  quantity->set_box_size(field.width - 2 * kFieldInset, field.height - 2 * inset_y);
  quantity->set_position(field.x + kFieldInset, field.y + inset_y);
  quantity->set_text(std::move(value));
  quantity->focus_in.add(key_of<&SalesRow::handleFocusIn>(this),
                         [this](TextInput&) { handleFocusIn(); });
  quantity->focus_out.add(key_of<&SalesRow::handleFocusOut>(this),
                          [this](TextInput&) { handleFocusOut(); });

  ButtonStyle style;
  style.radius = 8;
  style.label.size = 15;
  update_button =
      emplace_child<Button>("update_button", "Update", kButtonWidth - 10, kButtonHeight, style);
  // x = 400 - 84 + 2 = 318, and the button is 74 wide, so it ends at 392, 8 short of the row's
  // edge. For a quantity row y = (40 - 34) / 2 = 3; for a message row it is 240 - 34 - 8 = 198.
  const double button_x = kRowWidth - kButtonWidth + 2;
  const double button_y = message ? height - kButtonHeight - 8 : (height - kButtonHeight) / 2;
  update_button->set_position(button_x, button_y);
  context_.tap_rule.make_tappable(*update_button, key_of<&SalesRow::onClickUpdate>(this),
                                  [this](const PointerEvent& e) { onClickUpdate(e); });

  // The marks are drawn round their origins, so they are placed at the button's centre, which is
  // (355, 20) in a quantity row. They then appear just where the button was hidden.
  const double mark_x = button_x + (kButtonWidth - 10) / 2;
  const double mark_y = button_y + kButtonHeight / 2;
  loading = add_child(busy_mark());
  loading->set_position(mark_x, mark_y);
  done = add_child(done_mark());
  done->set_position(mark_x, mark_y);
}

SalesRow::~SalesRow() {
  // The frame listener captures the bare this pointer, so it must be removed before the row goes.
  // Nothing happens if the mark isn't turning.
  turn(false);
}

// Empties the field so typing starts afresh, even over text not yet sent. With 12 saved and 15
// typed but unsent, coming back and leaving the field empty shows 12 again.
void SalesRow::handleFocusIn() {
  quantity->set_text({});
}

void SalesRow::handleFocusOut() {
  // Only an empty field is restored; a typed 0 is text and stays.
  if (quantity->text().empty()) quantity->set_text(original_data);
}

// The row turns busy before sending: the hidden button can't be pressed a second time, and an
// answer's handler finds the busy state already set.
void SalesRow::onClickUpdate(const PointerEvent& /*event*/) {
  set_busy(true);
  logout_inter();
}

void SalesRow::logout_inter() {
  // The title is read only for quantity rows, because titleName is null in a message row and the
  // update then carries no title. The field's text is sent as it stands, without conversion to a
  // number.
  protocol::QuantityUpdate update{
      .status = status,
      .quantity = quantity->text(),
      .titleName = kind_ == Kind::kQuantity ? std::optional(titleName->text()) : std::nullopt,
      .idName = context_.idName,
      .days = dates,
      .projectid = context_.projectid,
      .cd = context_.cd,
      .un = context_.un,
      .pn = context_.pn,
      .pd = context_.pd};
  context_.log.write(update.cd);
  context_.log.write(update.un);
  context_.log.write(update.pn);
  context_.log.write(update.pd);
  // Only the status counts: the answer's content is never read.
  context_.http.send(
      protocol::update_quantity_request(context_.base_url, update),
      {.guard = weak_.get_weak_ptr(),
       .on_complete = bind_weak(weak_.get_weak_ptr(), &SalesRow::onSentCompleteLogout),
       .on_failure = bind_weak(weak_.get_weak_ptr(), &SalesRow::ioErrorHandlerLogout)});
}

void SalesRow::onSentCompleteLogout(const HttpResponse& /*response*/) {
  // From here on, leaving the field empty restores this text instead of the earlier value.
  original_data = quantity->text();
  // The steps are done singly because set_busy(false) would show the button at once, under the
  // done mark.
  done->set_visible(true);
  loading->set_visible(false);
  turn(false);
  // The button stays hidden for these 2000 ms, so no new press can start a send while the done
  // mark shows.
  done_timer_.start(kDoneMs, [this] {
    done->set_visible(false);
    update_button->set_visible(true);
  });
}

// Not saved: the row goes back to idle, keeping what was typed, so it can be sent again.
void SalesRow::ioErrorHandlerLogout(const HttpError& /*error*/) {
  set_busy(false);
}

// Button and busy mark swap places, so just one of them shows after this call. The done mark is
// left alone.
void SalesRow::set_busy(bool busy) {
  update_button->set_visible(!busy);
  loading->set_visible(busy);
  turn(busy);
}

// The busy mark turns while the row waits for its answer.
void SalesRow::turn(bool on) {
  // turning_ is 0 while no listener is registered. Testing it lets turn be called repeatedly: a
  // second turn(true) adds no second listener, and turn(false) on an idle row does nothing.
  if (on && turning_ == 0) {
    // At 8 degrees a frame a full turn takes 45 frames. The remainder keeps the angle below 360:
    // 352 + 8 becomes 0.
    turning_ = context_.loop.add_frame_listener(
        [this] { loading->set_rotation(std::fmod(loading->rotation() + kTurnPerFrame, 360)); });
  } else if (!on && turning_ != 0) {
    context_.loop.remove_frame_listener(turning_);
    turning_ = 0;
  }
}

}  // namespace kestrum
