#pragma once
#include <optional>
#include <string>

#include "db/database.h"

namespace kestrum::server {

// The schema version this server writes: SQLite's user_version, PostgreSQL's
// schema_version row.
extern const int kSchemaVersion;

// The version the database is at; 0 for a new one; nothing when it cannot be read.
std::optional<int> schema_version(db::Connection& connection);

// Creates the tables of a new database, or migrates an older one, in one transaction.
// Refuses a database of a newer version. False with `error` filled on failure.
bool bring_schema_up_to_date(db::Connection& connection, std::string* error);

}  // namespace kestrum::server
