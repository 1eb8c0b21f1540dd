/*
 * Stands in for the real system by answering from stored strings and appending each address it is
 * asked to launch to a list, so that a caller can set the platform text, run code and then inspect
 * the list in call order.
 */
#pragma once
#include <vector>

#include "build_config.h"
#include "platform/system/system.h"

namespace kestrum {

// The test and driver double: a settable description and version; opened addresses are
// recorded instead of launched.
class RecordingSystem final : public System {
 public:
  explicit RecordingSystem(DebugLog& log, std::string description = "Linux 6.1.0",
                           std::string version = build::kAppVersion)
      : System(log), description_(std::move(description)), version_(std::move(version)) {}

  std::string os_description() const override { return description_; }
  std::string package_version() const override { return version_; }
  void set_os_description(std::string d) { description_ = std::move(d); }
  void set_package_version(std::string v) { version_ = std::move(v); }

  const std::vector<std::string>& opened() const { return opened_; }

 protected:
  // open_url() checks the address before calling this, so one it refuses is not recorded;
  // returning true makes an accepted one count as opened.
  bool launch_browser(const std::string& url) override {
    opened_.push_back(url);
    return true;
  }

 private:
  std::string description_;
  std::string version_;
  std::vector<std::string> opened_;
};

}  // namespace kestrum
