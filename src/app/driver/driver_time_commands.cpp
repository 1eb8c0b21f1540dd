// advance and settle: virtual time, and real-time waits for the network.
#include <algorithm>
#include <chrono>

#include "app/driver/driver_session.h"

namespace kestrum {

namespace {

// A single wait is short so that a count that drops without a post is still noticed.
constexpr int64_t kSettleSliceMs = 50;
// Virtual time goes no further than a century: far past anything a script needs, and far
// enough from the clock's range that timer due times never overflow.
constexpr int64_t kVirtualHorizonMs = int64_t{100} * 365 * 24 * 60 * 60 * 1000;
// A real-time wait longer than a day is a wait for ever; capped so the deadline fits.
constexpr int64_t kLongestSettleMs = int64_t{24} * 60 * 60 * 1000;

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
  if (*ms > kVirtualHorizonMs - target_.clock.monotonic_ms())
    return DriverAnswer::failure("argument \"ms\" takes virtual time past a century");
  target_.loop.advance(target_.clock, *ms);
  return DriverAnswer::success({{"now_ms", target_.clock.monotonic_ms()}});
}

DriverAnswer DriverSession::settle(DriverArgs& args) {
  const auto timeout_ms = duration_ms(args, "timeout_ms");
  if (!timeout_ms) return {};
  using Steady = std::chrono::steady_clock;
  const auto deadline =
      Steady::now() + std::chrono::milliseconds(std::min(*timeout_ms, kLongestSettleMs));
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
