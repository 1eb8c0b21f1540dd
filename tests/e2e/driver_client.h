#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "child_process.h"

namespace kestrum::e2e {

// `kestrum --driver` on pipes: one JSON command per line, one JSON answer per line.
class DriverClient {
 public:
  using Json = nlohmann::json;

  // Starts the driver; false (with `error()`) when it could not start.
  bool start(const std::string& program, const std::vector<std::string>& args,
             const std::string& log_path);
  // Asks the driver to quit and waits for it.
  void quit();
  const std::string& error() const { return error_; }

  // Sends `command` (its "cmd" and arguments) and returns the answer; on a broken driver
  // an answer with "ok" false and the reason.
  Json send(Json command);
  // The answer's "ok" is true; otherwise the failure is recorded in `error()`.
  bool ok(const Json& command);

  int screen();
  // Moves virtual time in steps, letting network answers in between, until the root shows
  // `wanted` or `limit_ms` of virtual time have passed. The screen finally shown.
  int wait_for_screen(int wanted, int64_t limit_ms);
  // Every node called `name` (under `under` when given).
  Json find(const std::string& name, const std::string& under = "");
  // The first such node that is on stage; null when none.
  Json shown(const std::string& name, const std::string& under = "");
  std::string store_get(const std::string& key);
  std::vector<std::string> log_lines();

 private:
  test_support::ChildProcess process_;
  int next_id_ = 1;
  std::string error_;
};

}  // namespace kestrum::e2e
