#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "photos/photo_store.h"

namespace kestrum::server {

// Photo files in one folder: the SQLite back end's photo store.
class PhotoFiles final : public PhotoStore {
 public:
  explicit PhotoFiles(std::string folder) : folder_(std::move(folder)) {}

  // Creates the folder when missing.
  bool prepare() const;
  std::optional<std::string> save(std::string_view bytes) const override;
  std::optional<std::string> read(std::string_view name) const override;
  bool store_as(db::Connection& c, std::string_view name, std::string_view bytes) const override;
  void remove(std::string_view name) const override;
  // Other files in the folder are not the server's and are left out.
  std::optional<std::vector<Entry>> entries() const override;
  void remove(const Entry& entry) const override;

 private:
  bool store_as_file(const std::string& name, std::string_view bytes) const;

  std::string folder_;
};

}  // namespace kestrum::server
