#pragma once
#include <string>

#include "auth/login_service.h"
#include "http/http_server.h"
#include "push/push_gateway.h"

namespace kestrum::server {

struct ServeOptions {
  std::string data_folder;
  // A PostgreSQL connection string; empty: SQLite in the data folder.
  std::string database;
  size_t database_pool = 16;
  std::string listen = "127.0.0.1:8080";
  std::string public_url;  // empty: from the address bound
  bool demo = false;
  bool quiet = false;
  HttpTuning tuning;
  ThrottlePolicy throttle;
  bool push = true;  // the push gateway under "/push/v1/"
  push::GatewayOptions push_options;
};

// "HOST:PORT" or "[V6]:PORT"; false when it is neither.
bool split_listen(const std::string& listen, std::string* host, int* port);

// Runs the server until SIGINT or SIGTERM. Prints the base address it bound as the first
// line on stdout, then the demo accounts with --demo. Returns the exit status.
int serve(const ServeOptions& options);

}  // namespace kestrum::server
