#pragma once
#include <memory>
#include <string>

#include "db/database.h"

namespace kestrum::server::db {

// The embedded database: one SQLite file in WAL mode, a connection per concurrent thread.
// `create`: make the file when it is missing; otherwise a missing file is an error.
std::unique_ptr<Connection> open_sqlite(const std::string& path, std::string* error,
                                        bool create = true);

// A pool of connections to the file at `path`, without a limit: SQLite's readers run beside
// its one writer, and writers queue on the busy time-out.
std::shared_ptr<Database> sqlite_database(const std::string& path);

}  // namespace kestrum::server::db
