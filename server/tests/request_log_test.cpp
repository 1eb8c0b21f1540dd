/*
 * Formats made-up requests with request_log_line and compares the text with the expected line,
 * without a server or a real clock. The time comes in as a fixed wall_ms, so the output is the
 * same on every run.
 */
#include "http/request_log.h"

#include <gtest/gtest.h>

#include <regex>

namespace kestrum::server {
namespace {

TEST(RequestLogTest, OneLineWithTimeLevelRequestStatusBytesAndLatency) {
  // 2026-12-25 16:20:01.123 UTC
  constexpr int64_t kWall = 1798215601123;
  // 0.00125 s is 1.25 ms and prints as 1.2ms, with one decimal.
  EXPECT_EQ(request_log_line({.method = "GET",
                              .path = "/kestrum/list.php",
                              .status = 200,
                              .body_bytes = 512,
                              .seconds = 0.00125,
                              .wall_ms = kWall}),
            "2026-12-25T16:20:01.123Z info GET /kestrum/list.php 200 512 1.2ms");
  // Status 500 raises the level to error, while the 404 below stays at info.
  EXPECT_EQ(request_log_line({.method = "POST",
                              .path = "/kestrum/update_quantity.php",
                              .status = 500,
                              .body_bytes = 9,
                              .seconds = 0.5,
                              .wall_ms = kWall}),
            "2026-12-25T16:20:01.123Z error POST /kestrum/update_quantity.php 500 9 500.0ms");
  // A smuggled line break and query stay inside the one line, cut before the "?".
  const std::string forged = request_log_line({.method = "GET",
                                               .path = "/kestrum/x\nGET /a?barPassword=S",
                                               .status = 404,
                                               .body_bytes = 0,
                                               .seconds = 0,
                                               .wall_ms = kWall});
  // regex_match has to cover the whole text, so nothing of the query can be left over. The line
  // break must appear as the four characters \x0a.
  EXPECT_TRUE(
      std::regex_match(forged, std::regex(R"(\S+ info GET /kestrum/x\\x0aGET /a 404 0 0\.0ms)")))
      << forged;
}

}  // namespace
}  // namespace kestrum::server
