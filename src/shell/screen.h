#pragma once

namespace kestrum {

// The root's six screens. The values are the numbers the driver reports.
enum class Screen {
  kNone = 0,  // before the root shows any
  kLogo = 1,
  kLogin = 2,
  kExplorer = 3,
  kSplash = 4,
  kUpdate = 5,
  kConnectionCheck = 6,
};

// The screen's number as the driver reports it (0 for none).
constexpr int screen_number(Screen screen) {
  return static_cast<int>(screen);
}

}  // namespace kestrum
