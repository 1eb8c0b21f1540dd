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

// The records pages' look and wording, so the check-in blocks, the gallery and the viewer
// read as one product with the rest of the explorer.
namespace records_look {

inline constexpr double kTextWidth = 350;
inline constexpr double kTextHeight = 100;
inline constexpr double kHeadingSize = 26;
inline constexpr double kCaptionSize = 16;
inline constexpr double kFooterWidth = 300;
inline constexpr double kFooterHeight = 2;

inline constexpr std::string_view kNoPhotoTitle = "No photos yet";
inline constexpr std::string_view kNoPhotoHint =
    "Photos the crew takes for this project show up here.";
inline constexpr std::string_view kNoCheckinTitle = "No check-ins yet";
inline constexpr std::string_view kNoCheckinHint =
    "Check-in photos of this project's days show up here.";

// What an empty page says: its artwork (an asset file) centred, a title and a hint under
// it; takes no touches.
struct EmptyNotice {
  std::string name;
  std::string_view art;
  std::string_view title;
  std::string_view hint;
};
std::unique_ptr<Node> empty_notice(const AssetSource& assets, const EmptyNotice& notice);

// A plain text box 350 × 100 in "Agenda": feed texts are never read as markup.
std::unique_ptr<TextBox> plain_text(std::string name, std::string text, double size, Rgb color);
// The `footer` strip under a photo or a caption: a thin rule with an accent lead.
std::unique_ptr<Shape> footer();
// A vertical rule from (-42, -115) to (-42, 265) in its own frame.
std::unique_ptr<Shape> liner();

}  // namespace records_look
}  // namespace kestrum
