#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "fault_vfs.h"
#include "platform/store/file_store.h"
#include "store_files.h"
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
  store.reset();

  // A store whose key is not in a file may have it in the keyring: while the keyring is
  // silent, no new key may lock that store out for good.
  std::filesystem::remove(tmp.path() / "data" / FileSecureStore::kKeyFileName);
  const auto before = test_support::folder_files(tmp.path() / "data");
  log.clear();
  store = FileSecureStore::open(options_in(tmp.path() / "data", true), log);
  EXPECT_FALSE(store->available());
  EXPECT_TRUE(test_support::any_line_starts(
      log.lines(), "secure store unavailable for this run: the keyring did not answer"));
  EXPECT_EQ(test_support::folder_files(tmp.path() / "data"), before);
  ::close(listener);
}

using test_support::Identity;

const Identity kAnna{"ANNA", "2", "41"};
const Identity kBertil{"BERTIL", "3", "77"};

void store_identity(const std::filesystem::path& dir, const Identity& who) {
  CollectingLog quiet;
  auto store = FileSecureStore::open(test_support::store_options(dir), quiet);
  ASSERT_TRUE(store->available());
  ASSERT_TRUE(store->put_all(who.entries()));
}

Identity stored_identity(const std::filesystem::path& dir, CollectingLog& log) {
  auto store = FileSecureStore::open(test_support::store_options(dir), log);
  return test_support::read_identity(*store);
}

// Kills the process at each write of a sign-in's batch in turn: every restart must find the
// whole old identity or the whole new one, and the batch must really have been cut short.
TEST(StoreProcessTest, ABatchKilledAtAnyOfItsWritesLeavesOneWholeIdentity) {
  test_support::TempDir tmp;
  test_support::install_fault_vfs();
  store_identity(tmp.path(), kAnna);
  int cut_short = 0;
  bool completed = false;
  for (int n = 1; n < 64 && !completed; ++n) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      CollectingLog quiet;
      auto store = FileSecureStore::open(test_support::store_options(tmp.path()), quiet);
      test_support::fault_plan().kill_at_write = test_support::writes_seen() + n;
      ::_exit(store->put_all(kBertil.entries()) ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    completed = WIFEXITED(status);
    if (completed) {
      ASSERT_EQ(WEXITSTATUS(status), 0) << "the batch was refused at write " << n;
    }
    CollectingLog log;
    const Identity found = stored_identity(tmp.path(), log);
    ASSERT_TRUE(found == kAnna || found == kBertil) << "killed at write " << n << ": " << found;
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
    if (completed) {
      EXPECT_EQ(found, kBertil);
    }
    if (found == kAnna) {
      ++cut_short;
    } else {
      store_identity(tmp.path(), kAnna);
    }
  }
  EXPECT_TRUE(completed);
  EXPECT_GT(cut_short, 0) << "no kill fell inside the batch";
}

// A batch acknowledged and then killed before anything tidied up lives only in the journal:
// the next open must replay it whole.
TEST(StoreProcessTest, AnAcknowledgedBatchIsReplayedFromTheJournalAfterAKill) {
  test_support::TempDir tmp;
  store_identity(tmp.path(), kAnna);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CollectingLog quiet;
    auto store = FileSecureStore::open(test_support::store_options(tmp.path()), quiet);
    if (!store->put_all(kBertil.entries())) ::_exit(3);
    ::raise(SIGKILL);
    ::_exit(4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  const auto wal = tmp.path() / (std::string(FileSecureStore::kDatabaseName) + "-wal");
  std::error_code ec;
  EXPECT_GT(std::filesystem::file_size(wal, ec), 0u) << "the batch is not in the journal";
  CollectingLog log;
  EXPECT_EQ(stored_identity(tmp.path(), log), kBertil);
}

// Another program holds the file with an exclusive lock until the pipe it waits on closes.
class LockHolder {
 public:
  explicit LockHolder(const std::filesystem::path& db) {
    int ready[2];
    if (::pipe(ready) != 0 || ::pipe(release_) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release_[1]);
      sqlite3* raw = nullptr;
      if (sqlite3_open(db.c_str(), &raw) != SQLITE_OK ||
          sqlite3_exec(raw, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT;", nullptr,
                       nullptr, nullptr) != SQLITE_OK) {
        ::_exit(3);
      }
      const char byte = 'x';
      if (::write(ready[1], &byte, 1) != 1) ::_exit(4);
      char got = 0;
      while (::read(release_[0], &got, 1) > 0) {
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release_[0]);
    char got = 0;
    locked_ = ::read(ready[0], &got, 1) == 1;
    ::close(ready[0]);
  }
  ~LockHolder() { release(); }

  bool locked() const { return locked_; }
  // Lets go of the lock, now or after `delay_ms` (without blocking the test).
  void release(int delay_ms = 0) {
    if (release_[1] < 0) return;
    if (delay_ms > 0) {
      const pid_t timer = ::fork();
      if (timer == 0) {
        ::usleep(static_cast<useconds_t>(delay_ms) * 1000);
        ::_exit(0);  // closing the last write end lets the holder go
      }
      ::close(release_[1]);
      release_[1] = -1;
      ::waitpid(timer, nullptr, WNOHANG);
      reap_ = true;
      return;
    }
    ::close(release_[1]);
    release_[1] = -1;
    ::waitpid(pid_, nullptr, 0);
  }
  void wait() {
    if (reap_) ::waitpid(pid_, nullptr, 0);
    reap_ = false;
  }

 private:
  pid_t pid_ = -1;
  int release_[2] = {-1, -1};
  bool locked_ = false;
  bool reap_ = false;
};

TEST(StoreProcessTest, AFileLockedByAnotherProgramIsWaitedForAndThenOpened) {
  test_support::TempDir tmp;
  store_identity(tmp.path(), kAnna);
  LockHolder holder(tmp.path() / FileSecureStore::kDatabaseName);
  ASSERT_TRUE(holder.locked());
  holder.release(400);
  CollectingLog log;
  EXPECT_EQ(stored_identity(tmp.path(), log), kAnna);
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();
  holder.wait();
}

TEST(StoreProcessTest, AFileLockedForLongerThanTheWaitIsLeftAsItIsForThisRun) {
  test_support::TempDir tmp;
  store_identity(tmp.path(), kAnna);
  const auto before = test_support::folder_files(tmp.path());
  {
    LockHolder holder(tmp.path() / FileSecureStore::kDatabaseName);
    ASSERT_TRUE(holder.locked());
    CollectingLog log;
    auto store = FileSecureStore::open(
        test_support::store_options(tmp.path(), std::chrono::milliseconds(300)), log);
    EXPECT_FALSE(store->available());
    EXPECT_EQ(test_support::read_identity(*store).username, "none");
    EXPECT_TRUE(test_support::any_line_starts(
        log.lines(), "secure store unavailable for this run: another program holds store.db"))
        << (log.lines().empty() ? "no line" : log.lines().front());
  }
  EXPECT_EQ(test_support::changed_files(before, test_support::folder_files(tmp.path())),
            std::vector<std::string>{});
  CollectingLog log;
  EXPECT_EQ(stored_identity(tmp.path(), log), kAnna);
}

// A small tmpfs at `at`, in a mount namespace of this process's own (a user namespace too
// when not root). False where the machine allows neither.
bool mount_small_disk(const std::filesystem::path& at, const char* size) {
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  if (uid == 0) {
    if (::unshare(CLONE_NEWNS) != 0) return false;
  } else {
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    std::ofstream("/proc/self/setgroups") << "deny";
    std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
    std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
  }
  // Nothing mounted here may show outside.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  const std::string options = std::string("size=") + size + ",mode=0700";
  return ::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

// Writes until the disk takes no more.
void fill_disk(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  const std::string block(4096, 'f');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  for (size_t n = 512; n > 0; n /= 2) {
    while (::write(fd, block.data(), n) > 0) {
    }
  }
  ::close(fd);
}

TEST(StoreProcessTest, OnAFullDiskTheStoreIsLeftAsItIsAndIsWholeOnceThereIsRoomAgain) {
  test_support::TempDir tmp;
  const auto disk = tmp.path() / "disk";
  std::filesystem::create_directory(disk);
  if (!mount_small_disk(disk, "1m")) GTEST_SKIP() << "this machine cannot mount a small disk";
  const auto data = disk / "data";
  store_identity(data, kAnna);
  fill_disk(disk / "filler");
  const auto before = test_support::folder_files(data);

  CollectingLog log;
  {
    auto store = FileSecureStore::open(test_support::store_options(data), log);
    // As if no one were signed in, and nothing written.
    EXPECT_FALSE(store->available());
    EXPECT_EQ(test_support::read_identity(*store).username, "none");
    EXPECT_FALSE(store->put_all(kBertil.entries()));
  }
  EXPECT_TRUE(test_support::any_line_starts(log.lines(), "secure store unavailable for this run"));
  EXPECT_FALSE(test_support::any_line_starts(log.lines(), "secure store: set aside"));
  EXPECT_EQ(test_support::changed_files(before, test_support::folder_files(data)),
            std::vector<std::string>{});
  std::filesystem::remove(disk / "filler");
  CollectingLog later;
  EXPECT_EQ(stored_identity(data, later), kAnna);
  EXPECT_TRUE(later.lines().empty()) << later.lines().front();
  ::umount(disk.c_str());
}

}  // namespace
}  // namespace kestrum
