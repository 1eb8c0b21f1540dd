/*
 * Keeps each photo as a file in one folder, and defines the naming rules that all photo stores
 * share. Both ways of saving end in store_as_file(), which writes a ".part" file, syncs it and
 * renames it into place. Listing reports finished and unfinished files alike, and the entry it
 * yields tells remove() which of the two to delete.
 */
#include "photos/photo_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace kestrum::server {
namespace {

constexpr size_t kHexDigits = 32;
constexpr std::string_view kUnfinished = ".part";

// write() may take only part of the bytes, so the view shrinks by what was taken until it is
// empty. An interrupted call is repeated; a result of 0 counts as failure, which keeps the loop
// from spinning.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

std::string PhotoStore::new_name() {
  // 16 random bytes make the 32 digits, enough that names are not checked against existing ones.
  unsigned char raw[kHexDigits / 2];
  randombytes_buf(raw, sizeof raw);
  char hex[kHexDigits + 1];
  sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
  return std::string(hex) + ".jpg";
}

bool PhotoStore::valid_name(std::string_view name) {
  // The size, 36 characters, is tested first: substr would throw on a name shorter than 32.
  if (name.size() != kHexDigits + 4 || name.substr(kHexDigits) != ".jpg") return false;
  for (size_t i = 0; i < kHexDigits; ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

bool PhotoFiles::prepare() const {
  // Makes one level only, so the parent must exist.
  return ::mkdir(folder_.c_str(), 0750) == 0 || errno == EEXIST;
}

std::optional<std::string> PhotoFiles::save(std::string_view bytes) const {
  const std::string name = new_name();
  if (!store_as_file(name, bytes)) return std::nullopt;
  return name;
}

// The connection goes unused: a rollback on it does not take the file back.
bool PhotoFiles::store_as(db::Connection&, std::string_view name, std::string_view bytes) const {
  return valid_name(name) && store_as_file(std::string(name), bytes);
}

bool PhotoFiles::store_as_file(const std::string& name, std::string_view bytes) const {
  const std::string path = folder_ + "/" + name;
  const std::string partial = path + std::string(kUnfinished);
  // O_EXCL refuses a ".part" file that already exists, so two writers never share one.
  const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0640);
  if (fd < 0) return false;
  // Synced before the rename, or a crash could leave the final name on incomplete data.
  const bool written = write_all(fd, bytes) && ::fsync(fd) == 0;
  ::close(fd);
  // The photo appears under its name complete or not at all.
  if (!written || ::rename(partial.c_str(), path.c_str()) != 0) {
    ::unlink(partial.c_str());
    return false;
  }
  // Syncing the file does not cover its directory entry; syncing the folder makes the rename
  // itself last.
  const int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

void PhotoFiles::remove(std::string_view name) const {
  if (valid_name(name)) ::unlink((folder_ + "/" + std::string(name)).c_str());
}

std::optional<std::vector<PhotoStore::Entry>> PhotoFiles::entries() const {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder_.c_str()), ::closedir);
  if (!dir) return std::nullopt;
  std::vector<Entry> out;
  for (;;) {
    // readdir returns null both at the end and on failure, and lstat below may have set errno on
    // an earlier turn.
    errno = 0;
    const dirent* item = ::readdir(dir.get());
    if (!item) break;
    std::string_view name(item->d_name);
    Entry entry;
    if (name.size() > kUnfinished.size() &&
        name.substr(name.size() - kUnfinished.size()) == kUnfinished) {
      // The suffix comes off before the name is checked, while the path below keeps it by using
      // d_name.
      name.remove_suffix(kUnfinished.size());
      entry.unfinished = true;
    }
    if (!valid_name(name)) continue;
    entry.name = std::string(name);
    struct stat info {};
    const std::string path = folder_ + "/" + item->d_name;
    // Gone since it was listed: an upload renamed or removed it.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    // Whole milliseconds: 12 s and 345678901 ns give 12345.
    entry.modified_ms =
        static_cast<int64_t>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
    out.push_back(std::move(entry));
  }
  // The end of the listing leaves errno as it was; a failed read sets it.
  if (errno != 0) return std::nullopt;
  return out;
}

void PhotoFiles::remove(const Entry& entry) const {
  if (!valid_name(entry.name)) return;
  std::string path = folder_ + "/" + entry.name;
  // Puts back the suffix that entries() took off.
  if (entry.unfinished) path += kUnfinished;
  ::unlink(path.c_str());
}

std::optional<std::string> PhotoFiles::read(std::string_view name) const {
  if (!valid_name(name)) return std::nullopt;
  const std::string path = folder_ + "/" + std::string(name);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  struct stat info {};
  // The size is only a hint for reserving memory; the loop reads until end of file.
  if (::fstat(fd, &info) == 0 && info.st_size > 0) bytes.reserve(static_cast<size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return bytes;
}

}  // namespace kestrum::server
