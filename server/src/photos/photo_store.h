#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrum::server {
namespace db {
class Connection;
}

// Where the photos' bytes are kept, under names the server makes: 32 random hex digits
// and ".jpg". No name from a request ever becomes a path or leaves the store's keeping.
class PhotoStore {
 public:
  virtual ~PhotoStore() = default;

  // Writes the bytes durably under a new name; the name, or nothing on failure.
  virtual std::optional<std::string> save(std::string_view bytes) const = 0;
  // The bytes of a stored photo; nothing for a name the server did not make.
  virtual std::optional<std::string> read(std::string_view name) const = 0;
  // Keeps the bytes under a name given by an export; a database store writes them in the
  // transaction open on `c`, a folder durably as save() does.
  virtual bool store_as(db::Connection& c, std::string_view name, std::string_view bytes) const = 0;
  // read() as seen from the transaction open on `c`.
  virtual std::optional<std::string> read_in(db::Connection& c, std::string_view name) const {
    (void)c;
    return read(name);
  }
  // Drops a stored photo (one whose record could not be kept).
  virtual void remove(std::string_view name) const = 0;

  // A photo of the server's: kept, or one still being written (".part" in a folder).
  struct Entry {
    std::string name;  // the photo's name, without ".part"
    bool unfinished = false;
    int64_t modified_ms = 0;  // wall time of the last change
  };
  // Every such photo; nothing when they cannot be listed.
  virtual std::optional<std::vector<Entry>> entries() const = 0;
  virtual void remove(const Entry& entry) const = 0;

  static bool valid_name(std::string_view name);
  // A new random name.
  static std::string new_name();
};

}  // namespace kestrum::server
