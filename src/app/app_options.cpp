/*
 * Turns the command line into an OptionsOutcome, either filled-in AppOptions or an early exit with
 * a message. parse_options writes the defaults first, lets CLI11 overwrite them, and last applies
 * the rules that span several options, such as those that need --driver. Options whose absence
 * matters are parsed into locals and copied only when given, so their optional fields otherwise
 * stay empty. The environment comes in as arguments, except $XDG_STATE_HOME, which parse_options
 * reads itself.
 */
#include "app/app_options.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdlib>

#include "build_config.h"

namespace kestrum {

namespace {

// "WxH" with both sides positive and of sane size.
bool parse_window_size(const std::string& text, int& width, int& height) {
  // The first x splits the text: "480x800" gives "480" and "800". In "1x2x3" the second side is
  // "2x3", which the full-length check below refuses.
  const auto x = text.find('x');
  if (x == std::string::npos) return false;
  auto side = [](const char* first, const char* last, int& out) {
    auto [end, ec] = std::from_chars(first, last, out);
    // end == last refuses trailing characters, and an empty or overflowing side already fails
    // through ec. Each side must lie in 1 to 16384.
    return ec == std::errc() && end == last && out > 0 && out <= 16384;
  };
  const char* begin = text.data();
  // Width is stored before height is checked, so after a false return the caller must use neither.
  return side(begin, begin + x, width) && side(begin + x + 1, begin + text.size(), height);
}

}  // namespace

std::string default_data_dir(const char* env_data_home, const char* env_home) {
  // XDG: an unset or relative $XDG_DATA_HOME is ignored.
  if (env_data_home != nullptr && env_data_home[0] == '/')
    return std::string(env_data_home) + "/kestrum";
  // An empty $HOME counts as unset, otherwise the path would start at the file system root.
  if (env_home != nullptr && env_home[0] != '\0')
    return std::string(env_home) + "/.local/share/kestrum";
  // With no usable variable the path is relative, so it depends on the working directory.
  return ".local/share/kestrum";
}

std::string default_log_file(const char* env_state_home, const char* env_home) {
  // XDG: an unset or relative $XDG_STATE_HOME is ignored.
  if (env_state_home != nullptr && env_state_home[0] == '/')
    return std::string(env_state_home) + "/kestrum/kestrum.log";
  if (env_home != nullptr && env_home[0] != '\0')
    return std::string(env_home) + "/.local/state/kestrum/kestrum.log";
  return ".local/state/kestrum/kestrum.log";
}

OptionsOutcome parse_options(const std::vector<std::string>& args, const char* env_data_home,
                             const char* env_home) {
  OptionsOutcome out;
  AppOptions& o = out.options;
  // The defaults must be in place before the options are added, because capture_default_str copies
  // the value of that moment into the help text.
  o.base_url = build::kBaseUrl;
  o.data_dir = default_data_dir(env_data_home, env_home);
  o.log_file = default_log_file(std::getenv("XDG_STATE_HOME"), env_home);

  CLI::App app{"Kestrum, the field operations app (desktop window or automation driver)",
               args.empty() ? "kestrum" : args.front()};
  // CLI11 keeps references to these locals and writes them during parsing, so they must live until
  // parse_arguments has returned.
  std::string window;
  std::string os_description;
  int64_t epoch_ms = 0;
  app.add_flag("--driver", o.driver, "Run headless, driven by JSON lines on stdin/stdout");
  app.add_option("--base-url", o.base_url, "Server base address (development servers)");
  app.add_option("--data-dir", o.data_dir, "Folder of the secure store")->capture_default_str();
  app.add_option("--log-file", o.log_file, "Where the window writes its debug lines")
      ->capture_default_str();
  app.add_flag("--verbose", o.verbose, "Debug lines on stderr too (the window)");
  auto* os_opt = app.add_option("--os-description", os_description,
                                "Operating-system description to report (tries the tablet rule)");
  auto* window_opt = app.add_option("--window", window, "Window size WxH (desktop)");
  auto* epoch_opt =
      app.add_option("--epoch-ms", epoch_ms, "Wall clock at start, ms since 1970 (driver)");
  std::string camera_device;
  std::string pictures_dir;
  auto* camera_opt = app.add_option("--camera", camera_device,
                                    "Capture device to take photos with, e.g. /dev/video1");
  auto* pictures_opt = app.add_option("--pictures-dir", pictures_dir,
                                      "Folder the photo picker shows (default: your pictures)");

  double render_scale = 1;
  auto* render_scale_opt =
      app.add_option("--render-scale", render_scale,
                     "Device pixels per stage pixel pictures are decoded for (driver, 1 to 4)")
          ->check(CLI::Range(1.0, 4.0));

  std::string push_kind;
  auto* push_opt = app.add_option("--push", push_kind,
                                  "Push client: gateway, none or scripted (desktop default "
                                  "gateway, driver default scripted)")
                       ->check(CLI::IsMember({"gateway", "none", "scripted"}));

  app.set_version_flag("--version", std::string("kestrum ") + build::kAppVersion,
                       "Print the version and exit");

  // Records the error with the full help text and returns a copy of out, so each check below can
  // leave in one statement.
  auto fail = [&](const std::string& why) {
    out.usage_error("kestrum", why, app.help());
    return out;
  };
  if (!parse_arguments(app, args, "kestrum", out)) return out;
  // An option pointer tests true only if the option was on the command line, which tells a given
  // value from a default.
  if (*os_opt) o.os_description = os_description;
  // The default depends on --driver, so it can be chosen only after parsing.
  o.push = o.driver ? PushKind::kScripted : PushKind::kGateway;
  if (*push_opt) {
    // IsMember has already refused other words, so the last branch can only mean gateway.
    o.push = push_kind == "none"       ? PushKind::kNone
             : push_kind == "scripted" ? PushKind::kScripted
                                       : PushKind::kGateway;
  }
  // The window's own default is gateway, so this can fail only when scripted was asked for by
  // name.
  if (o.push == PushKind::kScripted && !o.driver) return fail("--push scripted needs --driver");
  if (*render_scale_opt && !o.driver) return fail("--render-scale needs --driver");
  o.render_scale = render_scale;
  if (*epoch_opt) o.epoch_ms = epoch_ms;
  if (*camera_opt) o.camera_device = camera_device;
  if (*pictures_opt) o.pictures_dir = pictures_dir;
  // Without --window the 480 by 800 defaults of AppOptions stay.
  if (*window_opt && !parse_window_size(window, o.window_width, o.window_height))
    return fail("--window: expected WxH, for example 480x800");
  return out;
}

}  // namespace kestrum
