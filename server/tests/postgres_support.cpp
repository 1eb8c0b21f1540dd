/*
 * Gates the PostgreSQL tests on the environment and runs their SQL, each postgres_exec call on a
 * connection opened and closed for it. An empty conninfo makes libpq take its settings from the PG
 * variables.
 */
#include "postgres_support.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace kestrum::server::testing {

bool postgres_run() {
  const char* flag = std::getenv("KESTRUM_TEST_POSTGRES");
  return flag && std::string(flag) == "1" && std::getenv("PGHOST");
}

bool postgres_exec(const std::string& conninfo, const std::string& sql) {
  PGconn* conn = PQconnectdb(conninfo.c_str());
  bool ok = PQstatus(conn) == CONNECTION_OK;
  if (ok) {
    PGresult* result = PQexec(conn, sql.c_str());
    ok = PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
    PQclear(result);
  }
  PQfinish(conn);
  return ok;
}

std::string fresh_postgres_schema() {
  static std::atomic<int> counter{0};
  // The process id separates test binaries running side by side, the counter separates calls
  // within one: process 812's second call names t812_2.
  const std::string schema = "t" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
  postgres_exec("", "DROP SCHEMA IF EXISTS " + schema + " CASCADE; CREATE SCHEMA " + schema);
  return "options='-c search_path=" + schema + "'";
}

}  // namespace kestrum::server::testing
