#include "http/http_server.h"

#include "http/request_log.h"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <thread>

namespace kestrum::server {
namespace {

constexpr const char* kRoute = R"(/kestrum/(.+))";

void answer(httplib::Response& res, const Reply& reply) {
  res.status = reply.status;
  res.set_content(reply.body, reply.content_type.c_str());
  if (reply.content_type != "image/jpeg") res.set_header("Cache-Control", "no-store");
}

}  // namespace

HttpTuning HttpTuning::untuned() {
  HttpTuning t;
  t.tcp_nodelay = false;
  t.keep_alive_max_count = 5;
  t.keep_alive_timeout_s = 5;
  t.threads = std::max(8u, std::thread::hardware_concurrency() - 1);
  t.listen_backlog = 5;
  return t;
}

HttpServer::HttpServer(HttpTuning tuning, RequestLogger logger)
    : tuning_(tuning), logger_(std::move(logger)), server_(std::make_unique<httplib::Server>()) {
  apply_tuning();
}

HttpServer::HttpServer(Service& service, HttpTuning tuning, RequestLogger logger)
    : HttpServer(tuning, std::move(logger)) {
  service_ = &service;
  auto handler = [this](const httplib::Request& req, httplib::Response& res) {
    auto query = FormFields::from_target(req.target);
    if (!query) {
      // Logged by the logger like any answer: path and status, no query.
      answer(res, Reply{400, "text/plain; charset=utf-8", "malformed query\n"});
      return;
    }
    const std::string content_type = req.get_header_value("Content-Type");
    Call call{std::move(*query), req.body, content_type};
    answer(res, service_->handle(req.matches[1].str(), call));
  };
  server_->Get(kRoute, handler);
  server_->Post(kRoute, handler);
}

HttpServer::~HttpServer() {
  stop();
}

void HttpServer::apply_tuning() {
  server_->set_tcp_nodelay(tuning_.tcp_nodelay);
  server_->set_keep_alive_max_count(tuning_.keep_alive_max_count);
  server_->set_keep_alive_timeout(tuning_.keep_alive_timeout_s);
  server_->set_payload_max_length(kMaxBodyBytes);
  server_->set_read_timeout(30, 0);
  server_->set_write_timeout(30, 0);
  const size_t threads = tuning_.threads;
  server_->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  // Remember the listening socket so that its backlog can be raised after bind.
  server_->set_socket_options([this](socket_t sock) {
    httplib::default_socket_options(sock);
    listen_socket_ = sock;
  });
  server_->set_logger([this](const httplib::Request& req, const httplib::Response& res) {
    if (logger_) logger_(request_log_line(req.method, req.path, res.status, res.body.size()));
  });
  // The library answers several ranges of one body with a copy of the body per range,
  // built in memory, so a short Range header could ask for thousands of copies of a
  // photo; and it cuts one range out of a body answered as 200, which reads as the whole.
  // A server may ignore Range: every answer is the whole body. The request is the
  // library's own non-const object, handed over read-only.
  server_->set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
    const_cast<httplib::Request&>(req).ranges.clear();
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server_->set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.body.empty()) res.set_content(std::to_string(res.status) + "\n", "text/plain");
  });
}

std::optional<int> HttpServer::bind(const std::string& host, int port) {
  int bound = port;
  if (port == 0) {
    bound = server_->bind_to_any_port(host);
    if (bound <= 0) return std::nullopt;
  } else if (!server_->bind_to_port(host, port)) {
    return std::nullopt;
  }
  // The library listens with a backlog of 5, which drops connections under a burst;
  // listening again on the same socket only raises the backlog.
  if (listen_socket_ >= 0) ::listen(listen_socket_, tuning_.listen_backlog);
  return bound;
}

bool HttpServer::run() {
  return server_->listen_after_bind();
}

void HttpServer::stop() {
  if (server_ && server_->is_running()) server_->stop();
}

std::unique_ptr<HttpServer> HttpServer::fixed_body(std::string body, HttpTuning tuning) {
  std::unique_ptr<HttpServer> server(new HttpServer(tuning, nullptr));
  auto handler = [body = std::move(body)](const httplib::Request&, httplib::Response& res) {
    res.set_content(body, "application/xml; charset=utf-8");
  };
  server->server_->Get(R"(/.*)", handler);
  return server;
}

}  // namespace kestrum::server
