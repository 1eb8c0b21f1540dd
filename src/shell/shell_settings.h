#pragma once
#include <string>

#include "build_config.h"

namespace kestrum {

// The build-time settings the root needs; development hosts may point base_url elsewhere.
struct ShellSettings {
  std::string base_url = build::kBaseUrl;
  std::string push_app_id = build::kPushAppId;
  std::string store_link = build::kStoreLink;
};

}  // namespace kestrum
