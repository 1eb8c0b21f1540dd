#include "records/records_look.h"

#include "platform/display/shape.h"
#include "platform/display/text_box.h"

namespace kestrum::records_look {

namespace {
constexpr Rgb kStrip = 0x2A3140;
constexpr double kAccentLead = 48;
constexpr double kRuleX = -42;
constexpr double kRuleTop = -115;
constexpr double kRuleBottom = 265;
}  // namespace

std::unique_ptr<TextBox> plain_text(std::string name, std::string text, double size, Rgb color) {
  TextFormat format{.font = "Agenda", .size = size, .color = color};
  auto box = std::make_unique<TextBox>(std::move(text), std::move(format));
  box->set_name(std::move(name));
  box->set_box_size(kTextWidth, kTextHeight);
  box->set_touchable(false);
  return box;
}

std::unique_ptr<Shape> footer() {
  auto strip = std::make_unique<Shape>("footer");
  strip->fill_rect(0, 0, kFooterWidth, kFooterHeight, kStrip);
  strip->fill_rect(0, 0, kAccentLead, kFooterHeight, theme::kAccent);
  strip->set_touchable(false);
  return strip;
}

std::unique_ptr<Shape> liner() {
  auto rule = std::make_unique<Shape>("liner");
  // A filled hairline: its bounds are exactly its two end points' height.
  rule->fill_rect(kRuleX - 0.5, kRuleTop, 1, kRuleBottom - kRuleTop, kStrip);
  rule->fill_circle(kRuleX, kRuleTop + 4, 3, theme::kAccent);
  rule->set_touchable(false);
  return rule;
}

}  // namespace kestrum::records_look
