/*
 * Turns admin commands into push store calls and prints what came of them. Queuing a push checks
 * the user, then the message size, then the custom data, and writes to the store last, so a
 * refused push leaves nothing behind. Its result is 0 when queued, 1 for an unknown user or a
 * store that failed, and 2 for input that is malformed or over a limit.
 */
#include "push/push_admin.h"

#include <ctime>
#include <nlohmann/json.hpp>
#include <ostream>

#include "push/push_limits.h"

namespace kestrum::server::push {

std::optional<std::string> push_data(const std::vector<std::string>& fields, std::string* error) {
  nlohmann::json data = nlohmann::json::object();
  if (fields.empty()) data["foo"] = "bar";
  for (const auto& field : fields) {
    const size_t equals = field.find('=');
    // The first '=' splits, so a=b=c gives the name a and the value b=c, and a= gives an empty
    // value; =b has no name and is refused.
    if (equals == std::string::npos || equals == 0) {
      *error = "a field is NAME=VALUE, not " + field;
      return std::nullopt;
    }
    data[field.substr(0, equals)] = field.substr(equals + 1);
  }
  // Invalid UTF-8 is replaced rather than refused: the value is for display only.
  std::string text = data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // Both are measured on the finished object: a repeated name counts once, with its last value,
  // and quotes and braces count as bytes, so {"a":"b"} is 9.
  if (data.size() > kMaxDataFields || text.size() > kMaxDataBytes) {
    *error = "the custom data are over " + std::to_string(kMaxDataFields) + " fields or " +
             std::to_string(kMaxDataBytes) + " bytes";
    return std::nullopt;
  }
  return text;
}

int admin_push(Store& store, PushStore& push, const WallClock& clock, int64_t user_id,
               const std::string& message, const std::vector<std::string>& fields, int ttl_hours,
               AdminIo io) {
  if (!store.user(user_id)) {
    io.err << "no user " << user_id << "\n";
    return 1;
  }
  if (message.size() > kMaxMessageBytes) {
    io.err << "the message is over " << kMaxMessageBytes << " bytes\n";
    return 2;
  }
  std::string error;
  const auto data = push_data(fields, &error);
  if (!data) {
    io.err << error << "\n";
    return 2;
  }
  // Widened before multiplying: in a 32-bit int, 597 hours in milliseconds would already overflow.
  const auto queued =
      push.queue(user_id, message, *data, clock.now_ms(), int64_t{ttl_hours} * 3600 * 1000);
  if (!queued) {
    io.err << "cannot queue the push\n";
    return 1;
  }
  io.out << "push " << queued->outbox_id << " for user " << user_id << " to " << queued->deliveries
         << (queued->deliveries == 1 ? " device\n" : " devices\n");
  return 0;
}

namespace {

// Tags are whatever a device sent: no control characters reach the terminal.
std::string printable(const std::string& text) {
  std::string out;
  // Bytes from 0x80 up pass, which keeps UTF-8 readable; without the cast a signed char would make
  // them negative and so below 0x20.
  for (const char c : text)
    out.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c);
  return out;
}

}  // namespace

int admin_push_devices(PushStore& push, AdminIo io) {
  for (const auto& device : push.devices()) {
    io.out << device.id << "\tpush user " << device.push_user_id << "\tregistration "
           << device.registration_id << "\ttags";
    if (device.tags.empty()) io.out << " none";
    for (const auto& [name, value] : device.tags)
      io.out << " " << printable(name) << "=" << printable(value);
    io.out << "\t";
    if (device.routes_to) {
      io.out << "routes to user " << *device.routes_to;
    } else {
      io.out << "routes nowhere";
    }
    io.out << (device.waiting ? "\tpoll waiting" : "\tno poll");
    const std::time_t seen = static_cast<std::time_t>(device.last_seen_ms / 1000);
    std::tm utc{};
    gmtime_r(&seen, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S UTC", &utc);
    io.out << "\tlast seen " << stamp << "\n";
  }
  return 0;
}

}  // namespace kestrum::server::push
