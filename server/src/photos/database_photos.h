#pragma once
#include <memory>

#include "db/database.h"
#include "photos/photo_store.h"

namespace kestrum::server {

// Photos in the database beside their records, so that every instance on it serves every
// photo; the PostgreSQL back end's photo store.
class DatabasePhotos final : public PhotoStore {
 public:
  explicit DatabasePhotos(std::shared_ptr<db::Database> database)
      : database_(std::move(database)) {}

  std::optional<std::string> save(std::string_view bytes) const override;
  std::optional<std::string> read(std::string_view name) const override;
  bool store_as(db::Connection& c, std::string_view name, std::string_view bytes) const override;
  std::optional<std::string> read_in(db::Connection& c, std::string_view name) const override;
  void remove(std::string_view name) const override;
  std::optional<std::vector<Entry>> entries() const override;
  void remove(const Entry& entry) const override { remove(entry.name); }

 private:
  std::shared_ptr<db::Database> database_;
};

}  // namespace kestrum::server
