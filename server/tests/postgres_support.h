#pragma once
#include <string>

namespace kestrum::server::testing {

// The PostgreSQL tests run inside the throw-away cluster that tests/with_postgres starts
// with pg_virtualenv; it sets PGHOST, PGPORT, PGUSER and PGPASSWORD for everything below.
// True when this run is one of those.
bool postgres_run();

// A connection string to a schema of its own in the cluster, made empty for the caller:
// tests and instances side by side each see only their own tables.
std::string fresh_postgres_schema();

// Runs one statement on the cluster's default database; false when it fails.
bool postgres_exec(const std::string& conninfo, const std::string& sql);

}  // namespace kestrum::server::testing
