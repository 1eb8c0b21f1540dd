#pragma once
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "app/driver/driver_answer.h"
#include "app/driver/driver_request.h"
#include "app/driver/driver_target.h"

namespace kestrum {

// Carries out driver commands against the running app. Lives on the loop's thread.
class DriverSession {
 public:
  explicit DriverSession(DriverTarget target);
  DriverSession(const DriverSession&) = delete;
  DriverSession& operator=(const DriverSession&) = delete;

  // One input line in, one answer line out (no newline).
  std::string handle_line(std::string_view line);
  DriverAnswer handle(const DriverRequest& request);
  bool quit_requested() const { return quit_; }

 private:
  using Handler = DriverAnswer (DriverSession::*)(DriverArgs&);
  struct Command {
    Handler handler;
    const char* arguments;  // for `help`: what the command takes ("?" = optional)
    const char* answer;     // and what it does or answers
  };
  // Every command by name.
  static const std::map<std::string, Command, std::less<>>& commands();

  // Time and network.
  DriverAnswer advance(DriverArgs& args);
  DriverAnswer settle(DriverArgs& args);
  // The app's state.
  DriverAnswer screen(DriverArgs& args);
  DriverAnswer log(DriverArgs& args);
  DriverAnswer store_get(DriverArgs& args);
  DriverAnswer store_set(DriverArgs& args);
  DriverAnswer opened(DriverArgs& args);
  DriverAnswer help(DriverArgs& args);
  DriverAnswer quit(DriverArgs& args);
  // The stage: queries.
  DriverAnswer find(DriverArgs& args);
  DriverAnswer tree(DriverArgs& args);
  DriverAnswer screenshot(DriverArgs& args);
  // The stage: pointer and keyboard.
  DriverAnswer press(DriverArgs& args);
  DriverAnswer move(DriverArgs& args);
  DriverAnswer release(DriverArgs& args);
  DriverAnswer tap(DriverArgs& args);
  DriverAnswer focus(DriverArgs& args);
  DriverAnswer type(DriverArgs& args);
  DriverAnswer key(DriverArgs& args);
  DriverAnswer blur(DriverArgs& args);
  // The push service, played by the script.
  DriverAnswer push(DriverArgs& args);
  DriverAnswer push_ids(DriverArgs& args);
  DriverAnswer push_status(DriverArgs& args);
  // The photo sources, their permissions and the transform gesture, played by the script.
  DriverAnswer camera(DriverArgs& args);
  DriverAnswer library(DriverArgs& args);
  DriverAnswer permission(DriverArgs& args);
  DriverAnswer gesture(DriverArgs& args);

  DriverTarget target_;
  bool quit_ = false;
};

}  // namespace kestrum
