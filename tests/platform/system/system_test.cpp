#include <gtest/gtest.h>

#include "platform/system/recording_system.h"

namespace kestrum {
namespace {

struct UrlCase {
  const char* url;
  bool opens;
};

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
    ::testing::Values(UrlCase{"https://store.example.com/apps/kestrum", true},
                      UrlCase{"http://maps.example.com/?q=1,2&z=3", true},
                      UrlCase{"HTTPS://EXAMPLE.COM", true}, UrlCase{"file:///etc/passwd", false},
                      UrlCase{"javascript:alert(1)", false}, UrlCase{"ftp://example.com/x", false},
                      UrlCase{"https://", false}, UrlCase{"https:///path", false},
                      UrlCase{"example.com", false}, UrlCase{"", false},
                      UrlCase{"https://example.com/a b", false},
                      UrlCase{"https://example.com/\n--help", false},
                      UrlCase{"-https://example.com", false}));

}  // namespace
}  // namespace kestrum
