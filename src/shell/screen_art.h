#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "platform/display/color.h"
#include "platform/display/text_format.h"

namespace kestrum {

class AssetSource;
class Node;
class Shape;
class TextBox;

// Shared pieces of the root's own screens, so they read as one product.
namespace screen_art {

inline constexpr double kStageWidth = 480;
inline constexpr Rgb kCardBorder = 0x2A3140;

// The brand backdrop: dark field, a soft glow behind the mark, faint contour lines.
void add_backdrop(const AssetSource& assets, Node& parent);
// The mark with the app's name and line under it; the mark's top at `top`.
void add_brand(const AssetSource& assets, Node& parent, double top);

// Artwork from assets/ centred across the stage, its top at `top`, at its natural size.
void add_centred_art(const AssetSource& assets, Node& parent, std::string_view file,
                     std::string name, double top);

TextFormat text_format(double size, Rgb color, bool bold = false);
// A centred text across `width` from `x`; wraps onto more lines when it does not fit.
TextBox* add_centred_text(Node& parent, std::string name, std::string text, TextFormat format,
                          double y, double x = 0, double width = kStageWidth);
// A rounded surface card with a thin border, in the parent's coordinates.
Shape* add_card(Node& parent, double x, double y, double width, double height);

}  // namespace screen_art
}  // namespace kestrum
