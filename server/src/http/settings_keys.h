#pragma once

namespace kestrum::server {

// Settings the check endpoint answers from, changed by the admin commands.
inline constexpr const char* kVersionSetting = "version";
inline constexpr const char* kCheckFlagSetting = "check_flag";
inline constexpr const char* kDemoSeededSetting = "demo_seeded";

}  // namespace kestrum::server
