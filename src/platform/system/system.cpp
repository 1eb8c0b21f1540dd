/*
 * Lets an address through to the platform's launch_browser only after checking its scheme, host
 * part and characters.
 */
#include "platform/system/system.h"

#include <algorithm>
#include <cctype>

namespace kestrum {

bool is_browser_url(std::string_view url) {
  const auto colon = url.find("://");
  if (colon == std::string_view::npos) return false;
  std::string scheme(url.substr(0, colon));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (scheme != "http" && scheme != "https") return false;
  const auto rest = url.substr(colon + 3);
  const auto host_end = rest.find_first_of("/?#");
  const auto authority = rest.substr(0, host_end);
  if (authority.empty() || authority.front() == ':' || authority.front() == '@') return false;
  return std::none_of(url.begin(), url.end(), [](char c) {
    // Unsigned, so that bytes from 0x80 up do not turn negative and get refused as control
    // characters.
    const auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7f;
  });
}

bool System::open_url(std::string_view url) {
  if (!is_browser_url(url)) {
    log_.write("refused to open an address that is not http or https");
    return false;
  }
  return launch_browser(std::string(url));
}

}  // namespace kestrum
