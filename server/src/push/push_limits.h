#pragma once
#include <cstddef>

namespace kestrum::server::push {

// What one device may store and one push may carry. Past these the gateway answers 413
// and the admin command refuses.
inline constexpr size_t kMaxTagNameBytes = 64;
inline constexpr size_t kMaxTagValueBytes = 256;
inline constexpr size_t kMaxTagsPerDevice = 32;
inline constexpr size_t kMaxMessageBytes = 1024;
inline constexpr size_t kMaxDataFields = 16;
inline constexpr size_t kMaxDataBytes = 2048;
// Deliveries in one poll answer; the rest come with the next poll.
inline constexpr size_t kMaxDeliveriesPerAnswer = 50;
// A gateway request body (register, tags) larger than this is refused unread.
inline constexpr size_t kMaxRequestBytes = 16 * 1024;

}  // namespace kestrum::server::push
