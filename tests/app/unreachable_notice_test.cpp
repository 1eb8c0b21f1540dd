/*
 * Checks that the notice logs one line for the first address reported as not reached, then stays
 * silent for a repeat and for a different address alike.
 */
#include "app/desktop/unreachable_notice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/debug_log.h"

namespace kestrum {
namespace {

TEST(UnreachableNotice, NamesTheFirstAddressNotReachedAndOnlyOnce) {
  CollectingLog log;
  UnreachableNotice notice(log);
  notice.server_not_reached("http://127.0.0.1:8080");
  notice.server_not_reached("http://127.0.0.1:8080");
  notice.server_not_reached("https://photos.example:443");
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{"cannot reach the server at http://127.0.0.1:8080"}));
}

}  // namespace
}  // namespace kestrum
