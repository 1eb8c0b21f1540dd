#pragma once
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/loop.h"
#include "platform/push/push_client.h"
#include "platform/push/push_credential.h"
#include "platform/weak.h"

namespace kestrum {

struct GatewayPushOptions {
  // The server's base address; the gateway lives under "/push/v1/" of it.
  std::string base_url;
  // Where the sealed credential is kept, and the key it is sealed with (the store's);
  // without a key the client cannot run.
  std::filesystem::path credential_file;
  const MasterKey* key = nullptr;
  // How long the gateway holds a poll; the client gives up on one 15 s after that.
  int64_t wait_ms = 25000;
  // After a failure: base, doubling to the ceiling, with jitter; a good answer resets it.
  int64_t backoff_base_ms = 1000;
  int64_t backoff_max_ms = 60000;
  // The client's own log lines (stderr when empty). Never the secret or a header.
  std::function<void(const std::string&)> log;
};

// What the driver shows of the client.
struct GatewayPushStatus {
  bool initialised = false;
  std::string user_id, registration_id;  // empty until the gateway accepts
  bool poll_waiting = false;
  int received = 0;  // notifications handed to the app
};

// The client of the server's push gateway: registers by itself, keeps its tags, and
// long-polls for notifications on a thread of its own with its own curl handles, so
// nothing of it waits on the app's network or counts among its requests. Reports arrive
// on the loop's thread.
class GatewayPushClient final : public PushClient {
 public:
  GatewayPushClient(Loop& loop, GatewayPushOptions options);
  // Ends a waiting poll at once and joins the thread.
  ~GatewayPushClient() override;
  GatewayPushClient(const GatewayPushClient&) = delete;
  GatewayPushClient& operator=(const GatewayPushClient&) = delete;

  void set_settings(const PushSettings& settings) override;
  bool init(std::string_view app_id) override;
  void add_notification_handler(ListenerKey key, NotificationHandler handler) override;
  void remove_notification_handler(ListenerKey key) override;
  void request_ids(IdsHandler handler) override;
  void set_tag(std::string_view tag, std::string_view value) override;

  // Loop thread.
  GatewayPushStatus status() const;
  // Registrations and tag calls whose outcome the app has not yet seen (any thread).
  int outstanding() const { return outstanding_.load(); }

 private:
  class Worker;

  void log(const std::string& line) const;
  // Loop thread: what the worker reports.
  void on_ids(const PushCredential& credential);
  void on_notification(const PushNotification& notification);

  Loop& loop_;
  GatewayPushOptions options_;
  PushSettings settings_;
  bool initialised_ = false;
  Signal<const PushNotification&> received_;
  IdsHandler ids_handler_;
  std::optional<PushCredential> ids_;
  int received_count_ = 0;
  std::atomic<int> outstanding_{0};
  std::atomic<bool> poll_waiting_{false};
  std::unique_ptr<Worker> worker_;
  WeakPtrFactory<GatewayPushClient> weak_{this};
};

}  // namespace kestrum
