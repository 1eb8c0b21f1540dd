/*
 * Builds a crew member's tile from the name alone: the name picks the tint, gives the initials and
 * is shown below them. Nothing is kept between calls. The positions hang together from the top:
 * with a radius of 28 the avatar's centre is at y 32 and the name starts at 66.
 */
#include "explorer/project_crew_tile.h"

#include <array>
#include <cstdint>
#include <vector>

#include "explorer/explorer_look.h"
#include "explorer/explorer_parts.h"
#include "explorer/text_fit.h"
#include "platform/display/container.h"
#include "platform/display/shape.h"
#include "platform/display/text_box.h"
#include "platform/utf8.h"

namespace kestrum {
namespace {

using namespace explorer_look;

constexpr double kTileWidth = 90;
constexpr double kAvatarRadius = 28;
constexpr double kAvatarY = 4 + kAvatarRadius;
constexpr double kNameY = kAvatarY + kAvatarRadius + 6;

// Soft tints on the dark surface, picked by the name so a member keeps a colour.
constexpr std::array<Rgb, 6> kTints = {0x2EC4B6, 0x6A8EFF, 0xFF6B6B, 0xFFD166, 0xB388EB, 0x8AC926};

// The hash depends on the bytes alone and wraps at 32 bits. Without the cast, bytes above 127
// would be negative where char is signed, and the colour would differ there.
Rgb tint_of(std::string_view name) {
  uint32_t hash = 2166136261u;
  for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return kTints[hash % kTints.size()];
}

// The first whole character (UTF-8) of `word`, upper-cased when it is ASCII.
std::string first_character(std::string_view word) {
  size_t length = 1;
  const auto lead = static_cast<unsigned char>(word.front());
  if (lead >= 0xF0) {
    length = 4;
  } else if (lead >= 0xE0) {
    length = 3;
  } else if (lead >= 0xC0) {
    length = 2;
  }
  // The word must not be empty, since front() was read above. substr() stops at the end of a word
  // whose last character is cut short.
  std::string out(word.substr(0, length));
  if (out.size() == 1 && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 32);
  return out;
}

}  // namespace

std::string crew_initials(std::string_view name) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < name.size()) {
    while (i < name.size() && name[i] == ' ') ++i;
    const size_t start = i;
    while (i < name.size() && name[i] != ' ') ++i;
    if (i > start) words.push_back(name.substr(start, i - start));
  }
  // Runs of spaces make no words: "Ann  Mary Lee" gives "AL", "bob" gives "B", and a name of
  // spaces alone gives an empty string.
  if (words.empty()) return {};
  std::string out = first_character(words.front());
  if (words.size() > 1) out += first_character(words.back());
  return utf8_sanitize(out);
}

std::unique_ptr<Node> make_crew_tile(std::string_view name) {
  auto tile = std::make_unique<Container>("Crews");
  tile->set_touchable(false);
  const double cx = kTileWidth / 2;
  const Rgb tint = tint_of(name);
  auto avatar = std::make_unique<Shape>("avatar");
  avatar->fill_circle(cx, kAvatarY, kAvatarRadius, theme::kSurface);
  avatar->fill_circle(cx, kAvatarY, kAvatarRadius, tint, 0.18);
  avatar->line_style(1.5, tint, 0.9);
  // Half of the 1.5 px line lies outside its radius, so taking off 0.75 keeps the outer edge on
  // the avatar's edge.
  avatar->draw_circle(cx, kAvatarY, kAvatarRadius - 0.75);
  avatar->set_touchable(false);
  tile->add_child(std::move(avatar));
  TextBox* initials =
      explorer_parts::add_text(*tile, "initials", crew_initials(name),
                               {.size = 21, .color = tint, .align = Align::kCenter, .bold = true},
                               0, kAvatarY - 16, kTileWidth);
  initials->set_box_size(kTileWidth, 32);
  TextBox* shown = explorer_parts::add_text(
      *tile, "crew_name", "",
      {.size = 14, .color = theme::kMidGrey, .align = Align::kCenter, .leading = 0}, 0, kNameY,
      kTileWidth);
  cut_to_lines(*shown, name, 2);
  shown->set_auto_size(AutoSize::kLeft);
  return tile;
}

}  // namespace kestrum
