#include "live_server.h"

#include <httplib.h>

namespace kestrum::server::testing {
namespace {

httplib::Client client_of(int port) {
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(20, 0);
  return client;
}

LiveServer::Answer answer_of(const httplib::Result& result) {
  if (!result) return {};
  return {result->status, result->body};
}

}  // namespace

LiveServer::LiveServer(TestWorld& world)
    : http_(std::make_unique<HttpServer>(*world.service, HttpTuning{}, nullptr)) {
  const auto port = http_->bind("127.0.0.1", 0);
  if (!port) return;
  port_ = *port;
  world.service->context().public_url = "http://127.0.0.1:" + std::to_string(port_);
  thread_ = std::thread([this] { http_->run(); });
}

LiveServer::~LiveServer() {
  http_->stop();
  if (thread_.joinable()) thread_.join();
}

LiveServer::Answer LiveServer::post(const std::string& target, const std::string& body) const {
  return answer_of(client_of(port_).Post(target.c_str(),
                                         {{"Content-type", "application/octet-stream"}}, body,
                                         "application/octet-stream"));
}

LiveServer::Answer LiveServer::get(const std::string& target) const {
  return answer_of(client_of(port_).Get(target.c_str()));
}

}  // namespace kestrum::server::testing
