/*
 * Runs a driver program as a child process and exchanges one JSON object per line with it. send
 * and post number their commands from one counter, while raw passes its text on unchanged. post
 * leaves its answer unread, so a send straight after it would read that answer first and fail its
 * id check.
 */
#include "driver_process.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

namespace kestrum::testing {

namespace {
constexpr int64_t kAnswerTimeoutMs = 20000;
}

std::string temp_folder(const std::string& label) {
  // mkdtemp replaces the six X's in place, so the string must be writable; it then holds the real
  // path.
  std::string pattern = (std::filesystem::temp_directory_path() / ("kestrum-" + label + "-XXXXXX"));
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

DriverProcess::DriverProcess(const std::vector<std::string>& argv) {
  const std::string log = temp_folder("driver-log") + "/stderr.txt";
  started_ = process_.start(argv, log);
  EXPECT_TRUE(started_) << process_.error();
}

DriverProcess::~DriverProcess() {
  process_.stop(2000);
}

Json DriverProcess::raw(const std::string& line) {
  if (!process_.write_line(line)) return nullptr;
  const auto answer = process_.read_line(kAnswerTimeoutMs);
  if (!answer) return nullptr;
  // With exceptions off, bad JSON gives a discarded value, which is not an object, so send reports
  // it as no answer.
  return Json::parse(*answer, nullptr, /*allow_exceptions=*/false);
}

Json DriverProcess::send(Json command) {
  const int id = next_id_++;
  Json line = Json::object();
  line["id"] = id;
  for (auto& [key, value] : command.items()) line[key] = value;
  Json answer = raw(line.dump());
  EXPECT_TRUE(answer.is_object()) << "no answer to " << line.dump();
  if (answer.is_object()) {
    EXPECT_EQ(answer["id"], id) << answer.dump();
  }
  return answer;
}

void DriverProcess::post(Json command) {
  Json line = Json::object();
  line["id"] = next_id_++;
  for (auto& [key, value] : command.items()) line[key] = value;
  process_.write_line(line.dump());
}

int DriverProcess::finish() {
  process_.close_stdin();
  return process_.stop(10000);
}

}  // namespace kestrum::testing
