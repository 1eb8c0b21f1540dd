#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "child_process.h"

namespace kestrum::testing {

using Json = nlohmann::ordered_json;

// A driver program in a child process, spoken to one line at a time.
class DriverProcess {
 public:
  // Starts `argv`; stderr goes to a file in the test's temporary folder.
  explicit DriverProcess(const std::vector<std::string>& argv);
  ~DriverProcess();
  bool started() const { return started_; }

  // Sends one raw line and reads the answer line; null when none came.
  Json raw(const std::string& line);
  // Sends `command` with the next id and returns the answer whose id matches.
  Json send(Json command);
  // Sends `command` and does not wait for its answer.
  void post(Json command);
  // Closes stdin and gives the exit status (-1 when it had to be killed).
  int finish();
  // SIGKILL, at once.
  void kill() { process_.kill_now(); }

 private:
  test_support::ChildProcess process_;
  bool started_ = false;
  int next_id_ = 1;
};

// A fresh folder under the test temporary directory.
std::string temp_folder(const std::string& label);

}  // namespace kestrum::testing
