#pragma once
#include <string_view>

#include "explorer/unread_badge.h"
#include "platform/http/http_client.h"
#include "protocol/key_value_answer.h"

namespace kestrum {

class Overview;

// The notification list and the unread badge. One request, two ways: the background check
// only updates the counters and raises the badge; the page check runs under the overlay,
// shows the list or the empty notice and counts everything as read.
class NotificationPage {
 public:
  explicit NotificationPage(Overview& overview) : overview_(overview) {}
  NotificationPage(const NotificationPage&) = delete;
  NotificationPage& operator=(const NotificationPage&) = delete;

  // The list text empty, multi-line and word-wrapping.
  void prepare();
  // 0 is the background check; any other status the page check.
  void checker(int status = 0);
  void retry_checker_();

  // The badge on the header's notification button with the stored counters.
  UnreadBadge badge();

 private:
  void onSentComplete(const protocol::KeyValueAnswer& answer);
  void ioErrorHandler_(const HttpError& error);
  void onSentComplete_(const protocol::KeyValueAnswer& answer);
  void push(std::string_view description);
  void show_empty();

  Overview& overview_;
};

}  // namespace kestrum
