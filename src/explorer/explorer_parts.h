#pragma once
#include <string>
#include <string_view>

#include "platform/display/text_format.h"

namespace kestrum {

class AssetSource;

class Node;
class TextBox;

// Small pieces the explorer's header, rows and notices are made of.
namespace explorer_parts {

// A one-line plain text `width` wide; part of its parent's look, never a target itself.
TextBox* add_text(Node& parent, std::string name, std::string_view text, TextFormat format,
                  double x, double y, double width);
// Artwork from assets/ at its natural size; never a target of its own.
void add_art(const AssetSource& assets, Node& parent, std::string_view file, double x, double y);

}  // namespace explorer_parts
}  // namespace kestrum
