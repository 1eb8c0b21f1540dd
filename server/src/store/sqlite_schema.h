#pragma once
#include <string>

#include "db/sqlite.h"

namespace kestrum::server {

// The schema version this server writes (SQLite's user_version).
extern const int kSqliteSchemaVersion;

// Creates the tables of a new database, or migrates an older one, in one transaction.
// Refuses a database of a newer version. False with `error` filled on failure.
bool bring_schema_up_to_date(db::Connection& connection, std::string* error);

}  // namespace kestrum::server
