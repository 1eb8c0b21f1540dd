#pragma once
#include <optional>

#include "platform/system/system.h"

namespace kestrum {

// The desktop's system: `uname` for the description, the build's version, and xdg-open
// started directly (no shell) for the browser.
class DesktopSystem final : public System {
 public:
  // `description` replaces the uname text, e.g. to simulate a tablet.
  explicit DesktopSystem(DebugLog& log, std::optional<std::string> description = std::nullopt)
      : System(log), description_(std::move(description)) {}

  std::string os_description() const override;
  std::string package_version() const override;

 protected:
  bool launch_browser(const std::string& url) override;

 private:
  std::optional<std::string> description_;
};

}  // namespace kestrum
