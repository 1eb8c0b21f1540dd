/*
 * Keeps photos as rows of photo_blobs, each under its server-made name. Saving and reading by name
 * acquire a connection and pass it to store_as() and read_in(), which can equally run inside a
 * caller's transaction. Names are checked before they reach a statement.
 */
#include "photos/database_photos.h"

#include "util/wall_clock.h"

namespace kestrum::server {

std::optional<std::string> DatabasePhotos::save(std::string_view bytes) const {
  auto c = database_->acquire();
  if (!c) return std::nullopt;
  const std::string name = new_name();
  if (!store_as(*c, name, bytes)) return std::nullopt;
  return name;
}

bool DatabasePhotos::store_as(db::Connection& c, std::string_view name,
                              std::string_view bytes) const {
  if (!valid_name(name)) return false;
  db::Statement st(c, "INSERT INTO photo_blobs (name, bytes, created_ms) VALUES (?, ?, ?)");
  // entries() returns this time as modified_ms, which the sweep measures its grace against.
  return st.bind(1, name).bind_blob(2, bytes).bind(3, SystemWallClock().now_ms()).run();
}

std::optional<std::string> DatabasePhotos::read(std::string_view name) const {
  auto c = database_->acquire();
  if (!c) return std::nullopt;
  return read_in(*c, name);
}

std::optional<std::string> DatabasePhotos::read_in(db::Connection& c, std::string_view name) const {
  if (!valid_name(name)) return std::nullopt;
  db::Statement st(c, "SELECT bytes FROM photo_blobs WHERE name = ?");
  st.bind(1, name);
  // A missing row and a failed query both end here as nothing.
  if (!st.next_row()) return std::nullopt;
  return st.blob(0);
}

void DatabasePhotos::remove(std::string_view name) const {
  if (!valid_name(name)) return;
  auto c = database_->acquire();
  if (!c) return;
  db::Statement st(*c, "DELETE FROM photo_blobs WHERE name = ?");
  st.bind(1, name).run();
}

std::optional<std::vector<PhotoStore::Entry>> DatabasePhotos::entries() const {
  auto c = database_->acquire();
  if (!c) return std::nullopt;
  db::Statement st(*c, "SELECT name, created_ms FROM photo_blobs");
  std::vector<Entry> out;
  while (st.next_row()) out.push_back(Entry{st.text(0), false, st.integer(1)});
  // Rows stop on an error as well as at the end; a partial list is dropped, not returned as if
  // whole.
  if (!st.exhausted()) return std::nullopt;
  return out;
}

}  // namespace kestrum::server
