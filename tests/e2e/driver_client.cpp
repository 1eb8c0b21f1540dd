/*
 * Talks to the driver over its pipes: a command goes out under a fresh id, and the first line back
 * with that id is its answer. The calls for screens, nodes, stored values and log lines wrap
 * `send`, which blocks until then or until it gives up. `start` and `ok` leave their failure in
 * `error_`; the other calls turn one into a default value.
 */
#include "driver_client.h"

namespace kestrum::e2e {

namespace {
// Real time allowed for one answer: settle waits for the network, the rest is immediate.
constexpr int64_t kAnswerTimeoutMs = 30000;
constexpr int64_t kStepMs = 100;
constexpr int64_t kSettleMs = 10000;
}  // namespace

bool DriverClient::start(const std::string& program, const std::vector<std::string>& args,
                         const std::string& log_path) {
  std::vector<std::string> argv{program, "--driver"};
  argv.insert(argv.end(), args.begin(), args.end());
  if (!process_.start(argv, log_path)) {
    error_ = process_.error();
    return false;
  }
  return true;
}

void DriverClient::quit() {
  if (!process_.running()) return;
  // The answer is not read; `stop` takes over the waiting.
  process_.write_line(Json{{"id", next_id_++}, {"cmd", "quit"}}.dump());
  process_.stop(5000);
}

DriverClient::Json DriverClient::send(Json command) {
  const int id = next_id_++;
  command["id"] = id;
  if (!process_.write_line(command.dump()))
    return Json{{"ok", false}, {"error", "the driver is not running"}};
  while (auto line = process_.read_line(kAnswerTimeoutMs)) {
    // A line that is not JSON parses to a discarded value and is skipped, as is an answer with
    // another id, such as a late one to a command given up on. The time limit starts anew with
    // each line.
    Json answer = Json::parse(*line, nullptr, /*allow_exceptions=*/false);
    if (answer.is_object() && answer.contains("id") && answer["id"] == id) return answer;
  }
  return Json{{"ok", false}, {"error", "no answer to " + command.dump()}};
}

bool DriverClient::ok(const Json& command) {
  const Json answer = send(command);
  if (answer.value("ok", false)) return true;
  error_ = command.dump() + " -> " + answer.dump();
  return false;
}

int DriverClient::screen() {
  // A failed command carries no screen and reads as 0.
  return send({{"cmd", "screen"}}).value("screen", 0);
}

int DriverClient::wait_for_screen(int wanted, int64_t limit_ms) {
  int current = screen();
  // Only the advanced time counts: a limit of 250 takes three steps, at 0, 100 and 200, so 300 ms
  // pass.
  for (int64_t spent = 0; current != wanted && spent < limit_ms; spent += kStepMs) {
    send({{"cmd", "settle"}, {"timeout_ms", kSettleMs}});
    send({{"cmd", "advance"}, {"ms", kStepMs}});
    current = screen();
  }
  return current;
}

DriverClient::Json DriverClient::find(const std::string& name, const std::string& under) {
  Json command{{"cmd", "find"}, {"name", name}};
  if (!under.empty()) command["under"] = under;
  const Json answer = send(command);
  return answer.contains("nodes") ? answer["nodes"] : Json::array();
}

DriverClient::Json DriverClient::shown(const std::string& name, const std::string& under) {
  for (const auto& node : find(name, under))
    if (node.value("shown", false)) return node;
  // Test the result with is_object() first, since value() on null throws.
  return nullptr;
}

std::string DriverClient::store_get(const std::string& key) {
  return send({{"cmd", "store_get"}, {"key", key}}).value("value", "");
}

std::vector<std::string> DriverClient::log_lines() {
  const Json answer = send({{"cmd", "log"}});
  std::vector<std::string> lines;
  if (answer.contains("lines"))
    for (const auto& l : answer["lines"]) lines.push_back(l.get<std::string>());
  return lines;
}

}  // namespace kestrum::e2e
