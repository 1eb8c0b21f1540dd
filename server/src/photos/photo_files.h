#pragma once
#include <optional>
#include <string>
#include <string_view>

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

 private:
  std::string folder_;
};

}  // namespace kestrum::server
