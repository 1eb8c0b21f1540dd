/*
 * Makes the pieces the screens share and adds each one to the given parent, which owns it and sets
 * its coordinates. Text and card helpers also return a plain pointer, so a caller can change the
 * piece later, but only while the parent keeps it. Artwork and texts are set not to take touches,
 * as they are there only to be seen.
 */
#include "shell/screen_art.h"

#include "platform/display/shape.h"
#include "platform/display/svg_node.h"
#include "platform/display/text_box.h"

namespace kestrum::screen_art {

void add_backdrop(const AssetSource& assets, Node& parent) {
  auto art = load_svg_asset(assets, "shell/backdrop.svg", "backdrop");
  art->set_touchable(false);
  parent.add_child(std::move(art));
}

void add_centred_art(const AssetSource& assets, Node& parent, std::string_view file,
                     std::string name, double top) {
  auto art = load_svg_asset(assets, file, std::move(name));
  // Centred by the artwork's own width: art 200 wide lands at (480 − 200) / 2 = 140. Art wider
  // than the stage gets a negative x and hangs over both edges alike.
  art->set_position((kStageWidth - art->natural_width()) / 2, top);
  art->set_touchable(false);
  parent.add_child(std::move(art));
}

void add_brand(const AssetSource& assets, Node& parent, double top) {
  add_centred_art(assets, parent, "shell/logo_mark.svg", "logo_mark", top);
  // Both texts are placed from top, so the brand moves as one block: with top at 150 the name is
  // at 306 and the line below it at 358.
  add_centred_text(parent, "app_name", "KESTRUM", text_format(38, theme::kLightGrey, true),
                   top + 156);
  add_centred_text(parent, "app_line", "Field operations, in your pocket",
                   text_format(16, theme::kGrey), top + 208);
}

TextFormat text_format(double size, Rgb color, bool bold) {
  TextFormat f;
  f.size = size;
  f.color = color;
  f.bold = bold;
  f.align = Align::kCenter;
  return f;
}

TextBox* add_centred_text(Node& parent, std::string name, std::string text, TextFormat format,
                          double y, double x, double width) {
  // Taken before format is moved into the box. It is the starting height for one line: size 20
  // gives 28.
  const double line = format.size * 1.4;
  auto box = std::make_unique<TextBox>(std::move(text), std::move(format));
  box->set_name(std::move(name));
  box->set_word_wrap(true);
  box->set_box_size(width, line);
  box->set_auto_size(AutoSize::kLeft);
  box->set_position(x, y);
  box->set_touchable(false);
  return parent.add_child(std::move(box));
}

Shape* add_card(Node& parent, double x, double y, double width, double height) {
  auto card = std::make_unique<Shape>("card");
  card->begin_fill(theme::kSurface);
  card->line_style(1.5, kCardBorder);
  // Drawn from 0, 0 in the card's own space; set_position below puts it in place.
  card->draw_round_rect(0, 0, width, height, 20);
  card->end_fill();
  card->set_position(x, y);
  return parent.add_child(std::move(card));
}

}  // namespace kestrum::screen_art
