/*
 * Feeds a table of addresses to open_url on a RecordingSystem and checks both outcomes: an
 * accepted address is recorded and nothing is logged, a refused one is not recorded and leaves
 * exactly one log line. Each row runs as a test with a fresh log and system, so no row sees what
 * another left behind.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "platform/system/recording_system.h"

namespace kestrum {
namespace {

struct UrlCase {
  const char* name;
  const char* url;
  bool opens;
};

// A failing case prints its name.
void PrintTo(const UrlCase& c, std::ostream* os) {
  *os << c.name;
}

class BrowserUrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(BrowserUrlTest, OnlyWebAddressesReachTheBrowser) {
  CollectingLog log;
  RecordingSystem system(log);
  EXPECT_EQ(system.open_url(GetParam().url), GetParam().opens);
  if (GetParam().opens) {
    EXPECT_EQ(system.opened(), std::vector<std::string>{GetParam().url});
    EXPECT_TRUE(log.lines().empty());
  } else {
    EXPECT_TRUE(system.opened().empty());
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"refused to open an address that is not http or https"});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, BrowserUrlTest,
    ::testing::Values(UrlCase{"https_path", "https://store.example.com/apps/kestrum", true},
                      UrlCase{"http_query", "http://maps.example.com/?q=1,2&z=3", true},
                      UrlCase{"capital_scheme", "HTTPS://EXAMPLE.COM", true},
                      UrlCase{"file_scheme", "file:///etc/passwd", false},
                      UrlCase{"script_scheme", "javascript:alert(1)", false},
                      UrlCase{"ftp_scheme", "ftp://example.com/x", false},
                      UrlCase{"no_host", "https://", false},
                      UrlCase{"empty_host_with_path", "https:///path", false},
                      UrlCase{"no_scheme", "example.com", false}, UrlCase{"empty", "", false},
                      UrlCase{"space", "https://example.com/a b", false},
                      UrlCase{"line_break_option", "https://example.com/\n--help", false},
                      UrlCase{"leading_dash", "-https://example.com", false}),
    [](const ::testing::TestParamInfo<UrlCase>& param_info) {
      // These become test names, which must be unique and made of letters, digits and underscores.
      return std::string(param_info.param.name);
    });

}  // namespace
}  // namespace kestrum
