#include "photos/photo_files.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace kestrum::server {
namespace {

constexpr size_t kHexDigits = 32;

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

std::string random_name() {
  unsigned char raw[kHexDigits / 2];
  randombytes_buf(raw, sizeof raw);
  char hex[kHexDigits + 1];
  sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
  return std::string(hex) + ".jpg";
}

}  // namespace

bool PhotoFiles::valid_name(std::string_view name) {
  if (name.size() != kHexDigits + 4 || name.substr(kHexDigits) != ".jpg") return false;
  for (size_t i = 0; i < kHexDigits; ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

bool PhotoFiles::prepare() const {
  return ::mkdir(folder_.c_str(), 0750) == 0 || errno == EEXIST;
}

std::optional<std::string> PhotoFiles::save(std::string_view bytes) const {
  const std::string name = random_name();
  const std::string path = folder_ + "/" + name;
  const std::string partial = path + ".part";
  const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0640);
  if (fd < 0) return std::nullopt;
  const bool written = write_all(fd, bytes) && ::fsync(fd) == 0;
  ::close(fd);
  // The photo appears under its name complete or not at all.
  if (!written || ::rename(partial.c_str(), path.c_str()) != 0) {
    ::unlink(partial.c_str());
    return std::nullopt;
  }
  const int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return name;
}

void PhotoFiles::remove(std::string_view name) const {
  if (valid_name(name)) ::unlink((folder_ + "/" + std::string(name)).c_str());
}

std::optional<std::string> PhotoFiles::read(std::string_view name) const {
  if (!valid_name(name)) return std::nullopt;
  const std::string path = folder_ + "/" + std::string(name);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  struct stat info {};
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
