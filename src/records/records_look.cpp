/*
 * Builds the display pieces the records pages share: plain text boxes, thin rules and the notice
 * for an empty page. Each function makes a fresh node and hands it over by unique_ptr, so the
 * caller owns it until it joins a display tree. The notice takes both its lines from plain_text,
 * then replaces their format, size and position.
 */
#include "records/records_look.h"

#include "platform/display/container.h"
#include "platform/display/shape.h"
#include "platform/display/svg_node.h"
#include "platform/display/text_box.h"

namespace kestrum::records_look {

namespace {
constexpr Rgb kStrip = 0x2A3140;
constexpr double kAccentLead = 48;
constexpr double kRuleX = -42;
constexpr double kRuleTop = -115;
constexpr double kRuleBottom = 265;
constexpr double kStageWidth = 480;
constexpr double kNoticeTop = 250;
constexpr double kNoticeMargin = 16;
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
  // Painted after the strip, so the accent covers its first 48 units; in the other order the strip
  // would hide it.
  strip->fill_rect(0, 0, kAccentLead, kFooterHeight, theme::kAccent);
  strip->set_touchable(false);
  return strip;
}

std::unique_ptr<Shape> liner() {
  auto rule = std::make_unique<Shape>("liner");
  // A filled hairline: its bounds are exactly its two end points' height.
  rule->fill_rect(kRuleX - 0.5, kRuleTop, 1, kRuleBottom - kRuleTop, kStrip);
  // Centred at y = -115 + 4 = -111 with radius 3, the dot spans -114 to -108, inside the rule's
  // own height.
  rule->fill_circle(kRuleX, kRuleTop + 4, 3, theme::kAccent);
  rule->set_touchable(false);
  return rule;
}

std::unique_ptr<Node> empty_notice(const AssetSource& assets, const EmptyNotice& notice) {
  auto holder = std::make_unique<Container>(notice.name);
  holder->set_touchable(false);
  auto art = load_svg_asset(assets, notice.art);
  // Centred by the artwork's own width: 120 wide gives x = (480 - 120) / 2 = 180. This must come
  // before the move below, which empties the pointer.
  art->set_position((kStageWidth - art->width()) / 2, kNoticeTop);
  holder->add_child(std::move(art));
  auto title = plain_text(notice.name + "_title", std::string(notice.title), 21, theme::kLightGrey);
  // Works on a copy of the format, so font, size and colour carry over and only alignment and
  // weight change.
  TextFormat centred = title->format();
  centred.align = Align::kCenter;
  centred.bold = true;
  title->set_format(centred);
  // 480 - 2 * 16 = 448 wide from x = 16, so the centred text shares the artwork's axis at x = 240.
  title->set_box_size(kStageWidth - 2 * kNoticeMargin, 32);
  title->set_position(kNoticeMargin, kNoticeTop + 108);
  holder->add_child(std::move(title));
  auto hint = plain_text(notice.name + "_hint", std::string(notice.hint), 15, theme::kGrey);
  TextFormat small = hint->format();
  small.align = Align::kCenter;
  hint->set_format(small);
  hint->set_box_size(kStageWidth - 2 * kNoticeMargin, 24);
  hint->set_position(kNoticeMargin, kNoticeTop + 144);
  holder->add_child(std::move(hint));
  return holder;
}

}  // namespace kestrum::records_look
