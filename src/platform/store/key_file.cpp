#include "platform/store/key_file.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/store/fs_sync.h"

namespace kestrum {

KeyFile::Status KeyFile::load(std::optional<MasterKey>& key) const {
  const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    if (errno == ENOENT) return Status::kMissing;
    return errno == ELOOP ? Status::kBroken : Status::kUnreadable;
  }
  // Tighten a file whose mode was loosened behind our back.
  struct stat st {};
  if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0) ::fchmod(fd, 0600);
  std::array<uint8_t, MasterKey::kSize + 1> buf{};
  size_t got = 0;
  bool read_failed = false;
  while (got < buf.size()) {
    const ssize_t n = ::read(fd, buf.data() + got, buf.size() - got);
    if (n < 0 && errno == EINTR) continue;
    // A folder in the key file's place is not a key; any other read error may pass.
    read_failed = n < 0 && errno != EISDIR;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  if (read_failed) {
    sodium_memzero(buf.data(), buf.size());
    return Status::kUnreadable;
  }
  if (got == MasterKey::kSize)
    key = MasterKey::from_bytes(std::span<const uint8_t>(buf.data(), MasterKey::kSize));
  // On every path, and in a way the compiler may not drop as a dead store.
  sodium_memzero(buf.data(), buf.size());
  if (got != MasterKey::kSize) return Status::kBroken;
  return key->valid() ? Status::kLoaded : Status::kBroken;
}

bool KeyFile::create(const MasterKey& key) const {
  const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const auto bytes = key.bytes();
  size_t put = 0;
  while (put < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + put, bytes.size() - put);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    put += static_cast<size_t>(n);
  }
  const bool ok = put == bytes.size() && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok) {
    ::unlink(path_.c_str());
    return false;
  }
  return sync_folder_of(path_);
}

}  // namespace kestrum
