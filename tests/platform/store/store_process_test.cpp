#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/store/file_store.h"
#include "temp_dir.h"

namespace kestrum {
namespace {

FileStoreOptions options_in(const std::filesystem::path& dir, bool use_keyring) {
  FileStoreOptions options;
  options.data_dir = dir;
  options.use_keyring = use_keyring;
  options.keyring_timeout = std::chrono::milliseconds(300);
  return options;
}

// A writer that dies the hardest way right after its last write returned must still have
// every acknowledged write on disk.
TEST(StoreProcessTest, EveryWriteOfAKilledWriterIsThereAfterwards) {
  test_support::TempDir tmp;
  constexpr int kWrites = 50;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CollectingLog quiet;
    auto store = FileSecureStore::open(options_in(tmp.path(), false), quiet);
    for (int i = 0; i < kWrites; ++i) {
      if (!store->put("k" + std::to_string(i), "value " + std::to_string(i))) ::_exit(3);
    }
    if (!store->remove("k0")) ::_exit(4);
    ::raise(SIGKILL);
    ::_exit(5);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "writer exited with " << WEXITSTATUS(status);
  ASSERT_EQ(WTERMSIG(status), SIGKILL);

  CollectingLog log;
  auto store = FileSecureStore::open(options_in(tmp.path(), false), log);
  ASSERT_TRUE(store->available());
  EXPECT_EQ(store->get("k0"), std::nullopt);
  for (int i = 1; i < kWrites; ++i) {
    EXPECT_EQ(store->get("k" + std::to_string(i)), "value " + std::to_string(i)) << i;
  }
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(StoreProcessTest, WithoutADBusSessionTheKeyGoesToAPrivateKeyFile) {
  test_support::TempDir tmp;
  ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", nullptr);
  ScopedEnv runtime("XDG_RUNTIME_DIR", tmp.path().c_str());
  CollectingLog log;
  auto store = FileSecureStore::open(options_in(tmp.path() / "data", true), log);
  ASSERT_TRUE(store->available());
  EXPECT_EQ(store->key_source(), FileSecureStore::KeySource::kKeyFile);
  EXPECT_TRUE(std::filesystem::exists(tmp.path() / "data" / FileSecureStore::kKeyFileName));
}

// A bus that accepts the connection and never says a word: the keyring must be given up on,
// and the store must still open.
TEST(StoreProcessTest, ASilentKeyringIsGivenUpOnAndTheKeyFileServes) {
  test_support::TempDir tmp;
  const std::string socket_path = (tmp.path() / "bus").string();
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(socket_path.size(), sizeof(addr.sun_path));
  socket_path.copy(addr.sun_path, socket_path.size());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  ASSERT_EQ(::listen(listener, 8), 0);

  const std::string address = "unix:path=" + socket_path;
  ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", address.c_str());
  CollectingLog log;
  {
    auto store = FileSecureStore::open(options_in(tmp.path() / "data", true), log);
    ASSERT_TRUE(store->available());
    EXPECT_EQ(store->key_source(), FileSecureStore::KeySource::kKeyFile);
    EXPECT_TRUE(store->put("username", "ANNA"));
  }
  // Once a key file exists it is used without asking the keyring again.
  auto store = FileSecureStore::open(options_in(tmp.path() / "data", true), log);
  EXPECT_EQ(store->get("username"), "ANNA");
  ::close(listener);
}

}  // namespace
}  // namespace kestrum
