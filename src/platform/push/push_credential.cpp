/*
 * Keeps the push credential in one sealed JSON file. save() seals and writes it, load() reverses
 * that, and writable() tells beforehand whether the folder allows a save.
 */
#include "platform/push/push_credential.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "platform/store/sealer.h"

namespace kestrum {
namespace {

constexpr const char* kAssociated = "push-credential";

// write() may take only part of the data: if it accepts 60 of 100 bytes, the next round sends the
// other 40 from offset 60.
bool write_all(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

// A missing file, a failed unseal, bad JSON or a missing field all give nullopt, so a caller never
// gets a half-filled credential.
std::optional<PushCredential> PushCredentialFile::load() const {
  std::ifstream in(path_, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream sealed;
  sealed << in.rdbuf();
  const auto plain = unseal(key_, sealed.str(), kAssociated);
  if (!plain) return std::nullopt;
  const auto json = nlohmann::json::parse(*plain, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  PushCredential credential;
  for (auto [name, field] : {std::pair{"push_user_id", &credential.push_user_id},
                             std::pair{"registration_id", &credential.registration_id},
                             std::pair{"secret", &credential.secret}}) {
    const auto it = json.find(name);
    if (it == json.end() || !it->is_string()) return std::nullopt;
    *field = it->get_ref<const std::string&>();
  }
  return credential;
}

// Writes beside the real file and renames over it, so a failed write leaves the old credential
// intact.
bool PushCredentialFile::save(const PushCredential& credential) const {
  const nlohmann::json json{{"push_user_id", credential.push_user_id},
                            {"registration_id", credential.registration_id},
                            {"secret", credential.secret}};
  const std::string sealed = seal(key_, json.dump(), kAssociated);
  const std::filesystem::path temporary = path_.string() + ".new";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // The data must be on disk before the rename, or a crash could leave the real name on an
  // incomplete file.
  const bool written = write_all(fd, sealed) && ::fsync(fd) == 0;
  ::close(fd);
  std::error_code ec;
  if (!written) {
    std::filesystem::remove(temporary, ec);
    return false;
  }
  std::filesystem::rename(temporary, path_, ec);
  return !ec;
}

// Creates the folder if needed and checks it, not the file, because save() makes a new file there.
// A failed creation shows up in access().
bool PushCredentialFile::writable() const {
  std::error_code ec;
  const auto folder = path_.parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  return ::access(folder.empty() ? "." : folder.c_str(), W_OK) == 0;
}

}  // namespace kestrum
