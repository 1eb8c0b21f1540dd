#pragma once
#include <string_view>

#include "platform/display/button.h"
#include "platform/display/color.h"
#include "platform/display/text_format.h"

// The look and wording of the login screen, in one place so both panels match.
namespace kestrum::login_look {

// Both panels fill the stage; content keeps this margin at either side.
inline constexpr double kPanelWidth = 480;
inline constexpr double kMargin = 40;
inline constexpr double kContentWidth = kPanelWidth - 2 * kMargin;
inline constexpr double kButtonHeight = 56;
inline constexpr double kFieldHeight = 56;

inline constexpr std::string_view kAppName = "Kestrum";
inline constexpr std::string_view kIntroHeadline = "Your field day,\nin one place";
inline constexpr std::string_view kIntroBody =
    "Check in at the venue, upload activity photos, enter stock and sales, and follow the "
    "KPIs of every event you work.";
inline constexpr std::string_view kIntroFooter = "For event crews and moderators";
inline constexpr std::string_view kSignIn = "Sign in";

inline constexpr std::string_view kFormTitle = "Welcome back";
inline constexpr std::string_view kFormSubtitle =
    "Sign in with the e-mail address and password of your crew account.";
inline constexpr std::string_view kBusy = "Signing in\u2026";
inline constexpr std::string_view kErrorTitle = "Sign-in failed";
inline constexpr std::string_view kErrorBody =
    "The e-mail or password is wrong, or there is no connection. Please try again.";
inline constexpr std::string_view kHelp = "No account yet? Ask your event coordinator.";

// The placeholders are the texts the server receives from untouched fields.
inline constexpr std::string_view kEmailPlaceholder = "Email";
inline constexpr std::string_view kPasswordPlaceholder = "Password";
// Capitals, digits and the e-mail punctuation; lower case is entered as its capital.
inline constexpr std::string_view kFieldCharacters = "A-Z@_.0-9";

inline TextFormat title_format() {
  return {.size = 32, .color = theme::kLightGrey, .bold = true, .leading = 2};
}
inline TextFormat body_format() {
  return {.size = 18, .color = theme::kMidGrey, .leading = 4};
}
inline TextFormat small_format(Align align = Align::kLeft) {
  return {.size = 15, .color = theme::kGrey, .align = align, .leading = 2};
}
inline TextFormat field_format() {
  return {.size = 19, .color = theme::kLightGrey};
}

inline ButtonStyle primary_button() {
  return {};
}
// A button drawn by its artwork alone; its box still takes the touch.
inline ButtonStyle artwork_button() {
  ButtonStyle style;
  style.fill_alpha = 0;
  return style;
}

}  // namespace kestrum::login_look
