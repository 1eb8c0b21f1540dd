#pragma once
#include <string_view>

#include "platform/display/button.h"
#include "platform/display/color.h"
#include "platform/display/text_format.h"

// The explorer's look and wording, in one place so the header, the overlay and the pages
// read as one product.
namespace kestrum::explorer_look {

inline constexpr double kStageWidth = 480;
inline constexpr double kStageHeight = 800;
inline constexpr double kHeaderHeight = 150;
inline constexpr double kMargin = 16;
inline constexpr Rgb kBorder = 0x2A3140;

inline constexpr std::string_view kHeaderTitle = "My events";
inline constexpr std::string_view kMasterCaption = "Master events";
inline constexpr std::string_view kLiveTab = "Live";
inline constexpr std::string_view kPastTab = "Past";
inline constexpr std::string_view kOverviewTab = "Overview";
inline constexpr std::string_view kBack = "Back";
inline constexpr std::string_view kSignedInAs = "Signed in as";
inline constexpr std::string_view kLogOut = "Log out";
inline constexpr std::string_view kLoading = "Loading\u2026";
inline constexpr std::string_view kNoLiveEvents = "No live events right now";
inline constexpr std::string_view kNoLiveHint = "Days that are on today show up here.";
inline constexpr std::string_view kNoPastEvents = "No past events";
inline constexpr std::string_view kNoPastHint = "Days that have ended show up here.";
inline constexpr std::string_view kNotificationsCaption = "NOTIFICATIONS";
inline constexpr std::string_view kNoNotifications = "No notifications yet";
inline constexpr std::string_view kNoNotificationsHint = "Messages from your team show up here.";
inline constexpr std::string_view kOverviewCaption = "EVENT OVERVIEW";

inline TextFormat text_format(double size, Rgb color, bool bold = false) {
  return {.size = size, .color = color, .bold = bold};
}

// The marked tab is a filled pill; the others are bare labels on the track.
inline ButtonStyle tab_style(bool marked) {
  ButtonStyle style;
  style.fill = theme::kAccent;
  style.fill_alpha = marked ? 1.0 : 0.0;
  style.radius = 10;
  style.label.size = 17;
  style.label.bold = marked;
  style.label.color = marked ? theme::kBackground : theme::kMidGrey;
  return style;
}

// A button drawn by its artwork alone; its box still takes the touch.
inline ButtonStyle icon_style() {
  ButtonStyle style;
  style.fill_alpha = 0;
  return style;
}

inline ButtonStyle back_style() {
  ButtonStyle style = icon_style();
  style.label.size = 18;
  style.label.color = theme::kLightGrey;
  style.label.bold = false;
  return style;
}

inline ButtonStyle logout_style() {
  ButtonStyle style;
  style.fill = theme::kWarning;
  style.fill_alpha = 0.14;
  style.label.size = 18;
  style.label.color = theme::kWarning;
  return style;
}

}  // namespace kestrum::explorer_look
