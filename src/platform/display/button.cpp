/*
 * Paints a rounded box with a pressed look and keeps a label child centred in it. Changes to the
 * label's text, its format or the box size end in place_label(), which measures the text again.
 * The pressed look depends on the enabled state: set_pressed() accepts a press only while
 * enabled() holds, and disabling the button or making it inert clears one already shown.
 */
#include "platform/display/button.h"

#include <algorithm>

#include "platform/display/paint_context.h"
#include "platform/display/paint_util.h"
#include "platform/display/text_box.h"

namespace kestrum {

namespace {

constexpr double kDimmed = 0.4;
constexpr double kPressLighten = 0.18;

Rgb lighten(Rgb c, double by) {
  auto mix = [by](uint32_t ch) { return static_cast<uint32_t>(ch + (255 - ch) * by + 0.5); };
  return (mix((c >> 16) & 0xFF) << 16) | (mix((c >> 8) & 0xFF) << 8) | mix(c & 0xFF);
}

}  // namespace

Button::Button(std::string name, std::string label, double width, double height, ButtonStyle style)
    : style_(std::move(style)), box_w_(width), box_h_(height) {
  set_name(std::move(name));
  // The button is one target: a touch on its label or artwork is a touch on the button.
  set_touch_children(false);
  auto text = std::make_unique<TextBox>(std::move(label), style_.label);
  text->set_name("label");
  // Ownership passes to add_child(); label_ only borrows the node, and place_label() needs it set.
  label_ = add_child(std::move(text));
  place_label();
}

std::string Button::text() const {
  return label_->text();
}

void Button::set_label(std::string label) {
  label_->set_text(std::move(label));
  place_label();
}

void Button::set_enabled(bool v) {
  if (enabled_ == v) return;
  enabled_ = v;
  // Cleared here so that enabling the button again does not bring back an old press.
  if (!v) pressed_ = false;
  invalidate();
}

void Button::set_inert(bool v) {
  if (inert_ == v) return;
  inert_ = v;
  if (v) pressed_ = false;
  invalidate();
}

void Button::set_style(ButtonStyle style) {
  style_ = std::move(style);
  label_->set_format(style_.label);
  place_label();
  invalidate();
}

void Button::set_box_size(double w, double h) {
  box_w_ = std::max(w, 0.0);
  box_h_ = std::max(h, 0.0);
  place_label();
  invalidate();
}

void Button::place_label() {
  // One line, centred both ways in the box; the width first, so the text is laid out once.
  label_->set_word_wrap(false);
  label_->set_box_size(box_w_, label_->box_height());
  const double h = label_->text_height() + 2 * TextBox::kGutter;
  label_->set_box_size(box_w_, h);
  // A box 40 high with a label 28 high puts the label at 6; a label taller than the box gets a
  // negative offset and overhangs equally above and below.
  label_->set_position(0, (box_h_ - h) / 2);
}

void Button::set_pressed(bool down) {
  // A release gets through in any state, while a press on a disabled or inert button counts as
  // none.
  const bool look = down && enabled();
  if (pressed_ == look) return;
  pressed_ = look;
  invalidate();
}

std::optional<Rect> Button::content_bounds() const {
  return Rect{0, 0, box_w_, box_h_};
}

bool Button::hit_self(Point p) const {
  return Rect{0, 0, box_w_, box_h_}.contains(p);
}

double Button::alpha_factor() const {
  return enabled_ ? 1.0 : kDimmed;
}

void Button::paint(PaintContext& ctx) const {
  cairo_t* cr = ctx.cr;
  const double fill_alpha = style_.fill_alpha * ctx.alpha;
  if (fill_alpha > 0) {
    rounded_rect_path(cr, 0, 0, box_w_, box_h_, style_.radius);
    set_source(cr, pressed_ ? lighten(style_.fill, kPressLighten) : style_.fill, fill_alpha);
    cairo_fill(cr);
  } else if (pressed_) {
    // Artwork-only buttons still answer a press: a faint light over the box.
    rounded_rect_path(cr, 0, 0, box_w_, box_h_, style_.radius);
    set_source(cr, 0xFFFFFF, 0.12 * ctx.alpha);
    cairo_fill(cr);
  }
  if (style_.has_border) {
    // Inset by half the line width, so the 1-unit stroke stays within the box that
    // content_bounds() reports.
    rounded_rect_path(cr, 0.5, 0.5, box_w_ - 1, box_h_ - 1, style_.radius);
    set_source(cr, style_.border, ctx.alpha);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
}

}  // namespace kestrum
