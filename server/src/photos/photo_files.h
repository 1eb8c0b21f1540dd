#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrum::server {

// Photo files in one folder under names the server makes: 32 random hex digits and
// ".jpg". No name from a request ever becomes a path.
class PhotoFiles {
 public:
  explicit PhotoFiles(std::string folder) : folder_(std::move(folder)) {}

  // Creates the folder when missing.
  bool prepare() const;
  // Writes the bytes durably under a new name; the name, or nothing on failure.
  std::optional<std::string> save(std::string_view bytes) const;
  // The bytes of a stored photo; nothing for a name the server did not make.
  std::optional<std::string> read(std::string_view name) const;
  // Drops a stored photo (one whose record could not be kept).
  void remove(std::string_view name) const;
  static bool valid_name(std::string_view name);

  // A file of the server's in the folder: a photo, or one still being written (".part").
  struct Entry {
    std::string name;  // the photo's name, without ".part"
    bool unfinished = false;
    int64_t modified_ms = 0;  // wall time of the last change
  };
  // Every such file; other files in the folder are not the server's and are left out.
  // Nothing when the folder cannot be read.
  std::optional<std::vector<Entry>> entries() const;
  void remove(const Entry& entry) const;

 private:
  std::string folder_;
};

}  // namespace kestrum::server
