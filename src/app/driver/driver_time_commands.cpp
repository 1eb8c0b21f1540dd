// advance and settle: virtual time, and real-time waits for the network.
#include <algorithm>
#include <chrono>

#include "app/driver/driver_session.h"

namespace kestrum {

namespace {

// A single wait is short so that a count that drops without a post is still noticed.
constexpr int64_t kSettleSliceMs = 50;

std::optional<int64_t> duration_ms(DriverArgs& args, std::string_view key) {
  const auto ms = args.integer(key);
  if (ms && *ms < 0) {
    args.fail("argument \"" + std::string(key) + "\" must not be negative");
    return std::nullopt;
  }
  return ms;
}

}  // namespace

DriverAnswer DriverSession::advance(DriverArgs& args) {
  const auto ms = duration_ms(args, "ms");
  if (!ms) return {};
  target_.loop.advance(target_.clock, *ms);
  return DriverAnswer::success({{"now_ms", target_.clock.monotonic_ms()}});
}

DriverAnswer DriverSession::settle(DriverArgs& args) {
  const auto timeout_ms = duration_ms(args, "timeout_ms");
  if (!timeout_ms) return {};
  using Steady = std::chrono::steady_clock;
  const auto deadline = Steady::now() + std::chrono::milliseconds(*timeout_ms);
  auto pending = [this] { return target_.outstanding() + (target_.loop.has_posted() ? 1 : 0); };
  for (;;) {
    // Delivers whatever has arrived; virtual time stays where it is.
    target_.loop.advance(target_.clock, 0);
    const int left_over = pending();
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now()).count();
    if (left_over == 0 || left <= 0) return DriverAnswer::success({{"pending", left_over}});
    target_.loop.wait_for_post(std::min<int64_t>(left, kSettleSliceMs));
  }
}

}  // namespace kestrum
