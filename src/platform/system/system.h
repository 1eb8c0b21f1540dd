#pragma once
#include <string>
#include <string_view>

#include "platform/debug_log.h"

namespace kestrum {

// What the app asks of the operating system: its description, the app's version, and
// opening an address in the external browser.
class System {
 public:
  explicit System(DebugLog& log) : log_(log) {}
  virtual ~System() = default;
  System(const System&) = delete;
  System& operator=(const System&) = delete;

  virtual std::string os_description() const = 0;
  // The version declared in the app's package description.
  virtual std::string package_version() const = 0;

  // Opens only http and https addresses; anything else is refused with a debug line.
  bool open_url(std::string_view url);

 protected:
  // Called with an address that passed the check.
  virtual bool launch_browser(const std::string& url) = 0;
  DebugLog& log() { return log_; }

 private:
  DebugLog& log_;
};

// An absolute http or https address with a host and no control characters or spaces.
bool is_browser_url(std::string_view url);

}  // namespace kestrum
