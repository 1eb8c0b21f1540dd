#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"

namespace kestrum::e2e {

// A sign-in the server's demo data holds, as it prints them at start.
struct DemoAccount {
  int role = 0;
  std::string email;
  std::string password;
  int64_t id = 0;
};

// The reference server on 127.0.0.1 with demo data, on a port the system picks.
class DemoServer {
 public:
  DemoServer(std::string program, std::string data_dir, std::string log_path);

  // Starts the server (with `extra` options, kept for restarts) and waits for the address
  // it prints; false when it never came.
  bool start(const std::vector<std::string>& extra = {});
  void stop();
  // SIGKILL, as a crash ends it; then the same data again on the same port.
  void kill();
  bool restart();
  // Stopped and continued: while paused, connections are accepted and never answered.
  bool pause() { return process_.pause(); }
  bool resume() { return process_.resume(); }
  bool running() const { return process_.running(); }
  // "http://127.0.0.1:PORT", valid after start().
  const std::string& base_url() const { return base_url_; }
  // The port of that address.
  int port() const;
  const std::string& error() const { return error_; }
  const std::vector<DemoAccount>& accounts() const { return accounts_; }

  // Runs one admin subcommand against the same data folder; true when it succeeded.
  bool admin(const std::vector<std::string>& args);
  // The same, with what it printed; nothing when it failed.
  std::optional<std::string> admin_output(const std::vector<std::string>& args);

 private:
  bool launch(const std::string& listen);
  void read_accounts();

  std::string program_;
  std::string data_dir_;
  std::string log_path_;
  std::string base_url_;
  std::string error_;
  std::vector<DemoAccount> accounts_;
  std::vector<std::string> extra_;
  test_support::ChildProcess process_;
};

}  // namespace kestrum::e2e
