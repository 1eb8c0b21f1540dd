#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "cli/admin_commands.h"
#include "push/push_store.h"

namespace kestrum::server::push {

inline constexpr const char* kDefaultPushMessage = "You have a new notification";

// The custom data of a push from NAME=VALUE fields: the marked push "foo" = "bar" when
// there are none. Nothing (and `error` filled) when a field is malformed or over the caps.
std::optional<std::string> push_data(const std::vector<std::string>& fields, std::string* error);

// Queues a push for a user; the running server wakes the polls it reaches.
int admin_push(Store& store, PushStore& push, const WallClock& clock, int64_t user_id,
               const std::string& message, const std::vector<std::string>& fields, int ttl_hours,
               AdminIo io);
// The devices with their ids, tags, routing, whether a poll waits, and when last seen.
int admin_push_devices(PushStore& push, AdminIo io);

}  // namespace kestrum::server::push
