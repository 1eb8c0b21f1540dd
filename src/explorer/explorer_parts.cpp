/*
 * Makes a node, places it, turns off its touch so that taps go to the parent, and hands it over to
 * that parent.
 */
#include "explorer/explorer_parts.h"

#include <memory>

#include "platform/display/svg_node.h"
#include "platform/display/text_box.h"

namespace kestrum::explorer_parts {

TextBox* add_text(Node& parent, std::string name, std::string_view text, TextFormat format,
                  double x, double y, double width) {
  auto box = std::make_unique<TextBox>(std::string(text), std::move(format));
  box->set_name(std::move(name));
  // The size is read back from the box because `format` has been moved from. Size 20 gives a
  // height of 30.
  box->set_box_size(width, box->format().size * 1.5);
  box->set_position(x, y);
  box->set_touchable(false);
  return parent.add_child(std::move(box));
}

void add_art(const AssetSource& assets, Node& parent, std::string_view file, double x, double y) {
  auto art = load_svg_asset(assets, file);
  art->set_position(x, y);
  art->set_touchable(false);
  parent.add_child(std::move(art));
}

}  // namespace kestrum::explorer_parts
