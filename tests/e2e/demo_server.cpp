#include "demo_server.h"

#include <regex>

namespace kestrum::e2e {

namespace {
constexpr int64_t kStartTimeoutMs = 20000;
}

DemoServer::DemoServer(std::string program, std::string data_dir, std::string log_path)
    : program_(std::move(program)),
      data_dir_(std::move(data_dir)),
      log_path_(std::move(log_path)) {}

bool DemoServer::start() {
  if (!process_.start({program_, "--listen", "127.0.0.1:0", "--data", data_dir_, "--demo"},
                      log_path_)) {
    error_ = process_.error();
    return false;
  }
  // The first line naming the bound address; the server may say more before or after it.
  static const std::regex kAddress(R"((127\.0\.0\.1:[0-9]+))");
  while (auto line = process_.read_line(kStartTimeoutMs)) {
    std::smatch m;
    if (std::regex_search(*line, m, kAddress)) {
      base_url_ = "http://" + m[1].str();
      return true;
    }
  }
  error_ = "the server printed no address (see " + log_path_ + ")";
  process_.stop(0);
  return false;
}

void DemoServer::stop() {
  process_.stop(0);
}

bool DemoServer::admin(const std::vector<std::string>& args) {
  std::vector<std::string> argv{program_};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back("--data");
  argv.push_back(data_dir_);
  return run_to_end(argv, log_path_) == 0;
}

}  // namespace kestrum::e2e
