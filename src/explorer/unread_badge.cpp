/*
 * Turns a received total into stored counters and a badge. apply compares the total with the seen
 * one and stores the new total with their difference; mark_read later copies that stored total
 * over the seen one, so the next apply counts from there.
 */
#include "explorer/unread_badge.h"

#include <array>
#include <cmath>

#include "platform/display/text_box.h"
#include "protocol/numbers.h"
#include "shell/app_shell.h"

namespace kestrum {
namespace {

// A total the server sent that reads as a number; empty text does not.
std::optional<double> number_of(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  const double value = protocol::decimal_of(*text);
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

UnreadBadge::Outcome UnreadBadge::apply(const std::optional<std::string>& numbers) {
  const std::optional<double> total = number_of(numbers);
  // Past this line `numbers` is known to hold a value, so it can be dereferenced below.
  if (!total) return Outcome::kUnchanged;
  // With "none" stored as the seen total, counting starts from zero: a first total of 8 gives 8
  // unread, and with 5 seen it gives 3.
  if (shell_.getdata(kSeen) == "none") shell_.writedata("0", kSeen);
  const std::string seen = shell_.getdata(kSeen);
  if (seen == *numbers) return Outcome::kUnchanged;

  const double unread = *total - protocol::decimal_of(seen);
  const std::string unread_text = protocol::number_text(unread);
  // The total and its difference change together, or neither does.
  const std::array<StoreEntry, 2> counters{StoreEntry{kTotal, *numbers},
                                           StoreEntry{kUnread, unread_text}};
  shell_.writedata_together(counters);
  if (unread < 0) return Outcome::kBelowSeen;
  badge_.set_alpha(1);
  count_.set_text(shell_.getdata(kUnread));
  return Outcome::kRaised;
}

void UnreadBadge::mark_read() {
  if (!up()) return;
  shell_.writedata(shell_.getdata(kTotal), kSeen);
  badge_.set_alpha(0);
}

bool UnreadBadge::up() const {
  return badge_.alpha() != 0;
}

}  // namespace kestrum
