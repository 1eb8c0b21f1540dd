#include "demo_server.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <regex>

namespace kestrum::e2e {

namespace {
// Seeding the demo draws its photos; a loaded CI machine takes its time.
constexpr int64_t kStartTimeoutMs = 60000;
// The account lines follow the address at once; a pause means they are all out.
constexpr int64_t kAccountLineMs = 500;
}  // namespace

DemoServer::DemoServer(std::string program, std::string data_dir, std::string log_path)
    : program_(std::move(program)),
      data_dir_(std::move(data_dir)),
      log_path_(std::move(log_path)) {}

bool DemoServer::start(const std::vector<std::string>& extra) {
  extra_ = extra;
  return launch("127.0.0.1:0");
}

int DemoServer::port() const {
  return std::atoi(base_url_.c_str() + base_url_.rfind(':') + 1);
}

bool DemoServer::restart() {
  accounts_.clear();
  return launch("127.0.0.1:" + std::to_string(port()));
}

void DemoServer::kill() {
  process_.kill_now();
}

bool DemoServer::launch(const std::string& listen) {
  std::vector<std::string> argv{program_, "--listen", listen, "--data", data_dir_, "--demo"};
  argv.insert(argv.end(), extra_.begin(), extra_.end());
  if (!process_.start(argv, log_path_)) {
    error_ = process_.error();
    return false;
  }
  // The first line naming the bound address; the server may say more before or after it.
  static const std::regex kAddress(R"((127\.0\.0\.1:[0-9]+))");
  while (auto line = process_.read_line(kStartTimeoutMs)) {
    std::smatch m;
    if (std::regex_search(*line, m, kAddress)) {
      base_url_ = "http://" + m[1].str();
      read_accounts();
      return true;
    }
  }
  error_ = "the server printed no address (see " + log_path_ + ")";
  process_.stop(0);
  return false;
}

void DemoServer::read_accounts() {
  // "demo account: role 1  EMAIL  password SECRET  (Name, id 7)"
  static const std::regex kAccount(
      R"(demo account: role ([0-9]+)\s+(\S+)\s+password\s+(\S+)\s+\(.*, id ([0-9]+)\))");
  while (auto line = process_.read_line(kAccountLineMs)) {
    std::smatch m;
    if (!std::regex_search(*line, m, kAccount)) continue;
    accounts_.push_back({std::stoi(m[1].str()), m[2].str(), m[3].str(), std::stoll(m[4].str())});
  }
}

void DemoServer::stop() {
  process_.stop(0);
}

bool DemoServer::admin(const std::vector<std::string>& args) {
  std::vector<std::string> argv{program_, "--data", data_dir_};
  argv.insert(argv.end(), args.begin(), args.end());
  return test_support::run_to_end(argv, log_path_) == 0;
}

std::optional<std::string> DemoServer::admin_output(const std::vector<std::string>& args) {
  std::vector<std::string> argv{program_, "--data", data_dir_};
  argv.insert(argv.end(), args.begin(), args.end());
  const std::string out = data_dir_ + ".admin-output";
  const bool done = test_support::run_to_end(argv, out) == 0;
  std::ifstream in(out);
  std::ostringstream text;
  text << in.rdbuf();
  if (!done) return std::nullopt;
  return text.str();
}

}  // namespace kestrum::e2e
