/*
 * Fetches and saves the master key in the keyring as Base64 text, running each blocking libsecret
 * call on a detached helper thread so that the caller's wait is bounded. Lookup and store first
 * check that a session bus and libsodium are there, then hand the helper a lambda that owns copies
 * of its data. Helper and caller meet in a shared block guarded by a mutex, and the caller turns
 * the outcome into a status or a bool.
 */
#include "platform/store/keyring.h"

#include <libsecret/secret.h>
#include <sodium.h>
#include <sys/stat.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kestrum {
namespace {

const SecretSchema* schema() {
  static const SecretSchema s = {
      "org.kestrum.SecureStore",
      SECRET_SCHEMA_NONE,
      {{"store", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  return &s;
}

// Runs one blocking libsecret call on a helper thread and waits at most `timeout`. On time-out
// the call is cancelled and left to finish on its own; it owns everything it touches.
template <class Result>
std::optional<Result> call_with_timeout(std::chrono::milliseconds timeout,
                                        std::function<Result(GCancellable*)> call) {
  // Both threads hold this block through a shared_ptr, so after a time-out the helper can still
  // write its result, and whichever lets go last frees the block and its cancellable.
  struct Shared {
    std::mutex mutex;
    std::condition_variable cv;
    std::optional<Result> result;
    GCancellable* cancellable = g_cancellable_new();
    ~Shared() { g_object_unref(cancellable); }
  };
  auto shared = std::make_shared<Shared>();
  std::thread([shared, call = std::move(call)] {
    Result r = call(shared->cancellable);
    std::lock_guard lock(shared->mutex);
    shared->result = std::move(r);
    shared->cv.notify_all();
  }).detach();
  std::unique_lock lock(shared->mutex);
  // The predicate covers a helper that finished before the wait began, as well as spurious
  // wake-ups.
  if (!shared->cv.wait_for(lock, timeout, [&] { return shared->result.has_value(); })) {
    g_cancellable_cancel(shared->cancellable);
    return std::nullopt;
  }
  return std::move(shared->result);
}

struct LookupResult {
  bool answered = false;
  std::vector<uint8_t> key;
};

}  // namespace

bool Keyring::session_bus_present() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') return true;
  // GDBus also finds the per-user bus socket on its own.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return false;
  struct stat st {};
  const std::string bus = std::string(runtime) + "/bus";
  return ::stat(bus.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

Keyring::Status Keyring::lookup(std::optional<MasterKey>& key) const {
  if (!session_bus_present() || !crypto_ready()) return Status::kNoKeyring;
  auto result =
      call_with_timeout<LookupResult>(timeout_, [id = store_id_](GCancellable* cancellable) {
        LookupResult r;
        GError* error = nullptr;
        gchar* secret = secret_password_lookup_sync(schema(), cancellable, &error, "store",
                                                    id.c_str(), nullptr);
        if (error != nullptr) {
          g_error_free(error);
          return r;
        }
        // From here on the keyring has answered, so an empty key is reported as absent rather than
        // as no answer. A secret that does not decode to exactly 32 bytes leaves the key empty
        // too.
        r.answered = true;
        if (secret == nullptr) return r;
        std::vector<uint8_t> bytes(MasterKey::kSize + 1);
        size_t len = 0;
        if (sodium_base642bin(bytes.data(), bytes.size(), secret, std::strlen(secret), nullptr,
                              &len, nullptr, sodium_base64_VARIANT_ORIGINAL) == 0 &&
            len == MasterKey::kSize) {
          bytes.resize(len);
          r.key = std::move(bytes);
        } else {
          sodium_memzero(bytes.data(), bytes.size());
        }
        secret_password_free(secret);
        return r;
      });
  if (!result || !result->answered) return Status::kNoAnswer;
  if (result->key.empty()) return Status::kAbsent;
  key = MasterKey::from_bytes(result->key);
  sodium_memzero(result->key.data(), result->key.size());
  return key->valid() ? Status::kFound : Status::kAbsent;
}

bool Keyring::store(const MasterKey& key) const {
  if (!session_bus_present() || !crypto_ready()) return false;
  // The length macro counts the closing NUL: 32 bytes encode to 44 characters, so 45 are reserved
  // and the resize below drops the NUL.
  std::string encoded(sodium_base64_ENCODED_LEN(MasterKey::kSize, sodium_base64_VARIANT_ORIGINAL),
                      '\0');
  sodium_bin2base64(encoded.data(), encoded.size(), key.bytes().data(), MasterKey::kSize,
                    sodium_base64_VARIANT_ORIGINAL);
  encoded.resize(std::strlen(encoded.c_str()));
  // The lambda is mutable so that it can wipe its own encoded key once libsecret has returned.
  auto stored = call_with_timeout<bool>(
      timeout_, [id = store_id_, encoded = std::move(encoded)](GCancellable* cancellable) mutable {
        GError* error = nullptr;
        const gboolean ok = secret_password_store_sync(
            schema(), SECRET_COLLECTION_DEFAULT, "Kestrum secure store", encoded.c_str(),
            cancellable, &error, "store", id.c_str(), nullptr);
        sodium_memzero(encoded.data(), encoded.size());
        if (error != nullptr) g_error_free(error);
        return ok == TRUE;
      });
  // A time-out yields no value and counts as not stored, even though the helper may still finish
  // the call afterwards.
  return stored.value_or(false);
}

}  // namespace kestrum
