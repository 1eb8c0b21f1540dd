#pragma once
#include <memory>
#include <string>
#include <thread>

#include "http/http_server.h"
#include "test_world.h"

namespace kestrum::server::testing {

// The service of a TestWorld over real HTTP on 127.0.0.1, on a port the system picks,
// from construction to destruction.
class LiveServer {
 public:
  explicit LiveServer(TestWorld& world);
  ~LiveServer();
  LiveServer(const LiveServer&) = delete;
  LiveServer& operator=(const LiveServer&) = delete;

  bool listening() const { return port_ > 0; }
  int port() const { return port_; }

  struct Answer {
    int status = 0;  // 0: no answer came
    std::string body;
  };
  // A POST with the app's "Content-type" header, each on a connection of its own.
  Answer post(const std::string& target, const std::string& body) const;
  Answer get(const std::string& target) const;

 private:
  std::unique_ptr<HttpServer> http_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace kestrum::server::testing
