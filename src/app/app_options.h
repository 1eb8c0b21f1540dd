#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/command_line/command_line_exit.h"

namespace kestrum {

// Which push client the app runs with: the server's gateway, none (a platform without
// push), or the script's double (driver).
enum class PushKind { kGateway, kNone, kScripted };

// Development-only settings of the desktop and driver programs.
struct AppOptions {
  bool driver = false;
  std::string base_url;
  std::string data_dir;
  // Where the desktop writes its debug lines ($XDG_STATE_HOME/kestrum/kestrum.log).
  std::string log_file;
  bool verbose = false;  // the debug lines on stderr too
  std::optional<std::string> os_description;
  int window_width = 480;
  int window_height = 800;
  std::optional<int64_t> epoch_ms;
  // The capture device to use instead of the first one (desktop).
  std::optional<std::string> camera_device;
  // The folder the photo picker shows instead of the user's pictures folder.
  std::optional<std::string> pictures_dir;
  PushKind push = PushKind::kGateway;
  // Device pixels per stage pixel that pictures are decoded for (driver): the desktop
  // follows its window, the driver draws at 1 unless screenshots at 2 are to be sharp.
  double render_scale = 1;
  // The families text falls back to, in order, when the faces it names are not installed:
  // the phone's own face, then the one every Debian system has.
  std::vector<std::string> font_fallbacks = {"Roboto", "DejaVu Sans"};
};

// What the command line asks for: run with options, or stop at once with a status and a
// message (the usage for --help on stdout, an error plus usage on stderr).
struct OptionsOutcome : CommandLineExit {
  AppOptions options;
};

// `env_data_home` and `env_home` are $XDG_DATA_HOME and $HOME, passed in so that the
// default data folder can be tested.
OptionsOutcome parse_options(const std::vector<std::string>& args, const char* env_data_home,
                             const char* env_home);

std::string default_data_dir(const char* env_data_home, const char* env_home);
std::string default_log_file(const char* env_state_home, const char* env_home);

}  // namespace kestrum
