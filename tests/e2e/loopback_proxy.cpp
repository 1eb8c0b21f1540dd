/*
 * Relays TCP connections between clients and a server on the loopback address, recording the
 * requests and, when asked, withholding one answer. The acceptor thread pairs each client with its
 * own connection to the server and starts a relay thread, which copies both ways and closes both.
 * `RequestFramer` cuts the client's bytes into heads and bodies. `mutex_` guards the recorded
 * requests, the awaited request start and the open sockets, which the threads share.
 */
#include "loopback_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace kestrum::e2e {
namespace {

int connect_loopback(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool send_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    // One send may take only part of the data. MSG_NOSIGNAL turns a closed peer into an error here
    // instead of a SIGPIPE that could end the process.
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The Content-Length of a message head (without its blank line); nothing when it has none.
std::optional<size_t> content_length(std::string_view head) {
  std::string lower(head.size(), ' ');
  for (size_t i = 0; i < head.size(); ++i) {
    lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(head[i])));
  }
  // The leading line break ties the name to the start of a line, so "X-Content-Length:" does not
  // match. The number may follow a space: " 42" gives 42.
  constexpr std::string_view kField = "\r\ncontent-length:";
  const size_t field = lower.find(kField);
  if (field == std::string::npos) return std::nullopt;
  return std::strtoul(lower.c_str() + field + kField.size(), nullptr, 10);
}

// Whether `bytes` hold one whole answer: its head and as many body bytes as its
// Content-Length says (an answer without one ends when the server closes).
bool whole_answer(const std::string& bytes) {
  const size_t head_end = bytes.find("\r\n\r\n");
  if (head_end == std::string::npos) return false;
  const std::optional<size_t> length = content_length(std::string_view(bytes).substr(0, head_end));
  // The 4 is the blank line: with the head ending at 40 and a length of 5, 49 bytes are needed.
  return length && bytes.size() >= head_end + 4 + *length;
}

}  // namespace

void RequestFramer::feed(std::string_view bytes,
                         const std::function<void(std::string_view)>& on_head,
                         const std::function<void(std::string_view)>& on_body) {
  while (!bytes.empty()) {
    if (body_left_ > 0) {
      const size_t skipped = std::min(body_left_, bytes.size());
      if (on_body) on_body(bytes.substr(0, skipped));
      body_left_ -= skipped;
      bytes.remove_prefix(skipped);
      continue;
    }
    // The blank line may straddle two pieces: look again from just before the new bytes.
    const size_t from = head_.size() < 3 ? 0 : head_.size() - 3;
    head_.append(bytes);
    bytes = {};
    const size_t end = head_.find("\r\n\r\n", from);
    if (end == std::string::npos) continue;
    // Copied out before `head_` is cut and cleared, then kept in `carried_`, because `bytes` goes
    // on as a view of it.
    const std::string rest = head_.substr(end + 4);
    head_.resize(end);
    on_head(head_);
    // With a length of 5, "helloGET" gives five bytes to `on_body` and starts the next head with
    // "GET". A head without a length is taken to have no body.
    body_left_ = content_length(head_).value_or(0);
    head_.clear();
    carried_ = rest;
    bytes = carried_;
  }
}

LoopbackProxy::LoopbackProxy(int upstream_port) : upstream_port_(upstream_port) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays 0, so the system picks one and getsockname tells which.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::listen(listen_fd_, 64) != 0 ||
      ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    return;
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { accept_loop(); });
}

LoopbackProxy::~LoopbackProxy() {
  // The order matters: the flag and the shutdown end the accept loop, and only once it is joined
  // can `relays_` no longer grow. An idle relay looks at the flag every 100 ms, its poll's limit.
  stopping_ = true;
  if (listen_fd_ >= 0) ::shutdown(listen_fd_, SHUT_RDWR);
  if (acceptor_.joinable()) acceptor_.join();
  for (auto& relay : relays_) relay.join();
  if (listen_fd_ >= 0) ::close(listen_fd_);
}

void LoopbackProxy::drop_next_answer(std::string request_start) {
  std::lock_guard lock(mutex_);
  drop_request_ = std::move(request_start);
}

std::vector<std::string> LoopbackProxy::request_bodies(const std::string& request_start) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> bodies;
  for (const Request& request : requests_) {
    // A body still arriving is left out: 6 bytes of a stated 10 do not count.
    if (request.head.starts_with(request_start) && request.body.size() == request.length)
      bodies.push_back(request.body);
  }
  return bodies;
}

void LoopbackProxy::end_connections() {
  std::lock_guard lock(mutex_);
  // Both ends see the connection end at once; each relay then closes its own.
  for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
}

void LoopbackProxy::accept_loop() {
  while (!stopping_) {
    const int client = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    const int server = connect_loopback(upstream_port_);
    if (server < 0) {
      ::close(client);
      // A server that is down costs this client its connection; the next one is tried afresh.
      continue;
    }
    {
      std::lock_guard lock(mutex_);
      open_.push_back(client);
      open_.push_back(server);
    }
    relays_.emplace_back([this, client, server] { relay(client, server); });
  }
}

void LoopbackProxy::relay(int client, int server) {
  RequestFramer requests;
  // An index, since another relay's push_back may move the elements.
  size_t current = 0;  // this connection's request in `requests_`
  bool dropping = false;
  std::string answer;  // what the server answered while dropping
  pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
  char buffer[65536];
  while (!stopping_) {
    if (::poll(fds, 2, 100) < 0) break;
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
      // The request goes on even when its answer is to be dropped, so the server still receives
      // it.
      if (n <= 0 || !send_all(server, buffer, static_cast<size_t>(n))) break;
      requests.feed(
          std::string_view(buffer, static_cast<size_t>(n)),
          [&](std::string_view head) {
            std::lock_guard lock(mutex_);
            current = requests_.size();
            requests_.push_back(
                {std::string(head), std::string(), content_length(head).value_or(0)});
            // Cleared under the lock at the first match, so one arming drops one answer. This same
            // thread reads the server, so `dropping` is set before any of that answer is passed
            // on.
            if (!dropping && !drop_request_.empty() && head.starts_with(drop_request_)) {
              dropping = true;
              drop_request_.clear();
            }
          },
          [&](std::string_view piece) {
            std::lock_guard lock(mutex_);
            requests_[current].body.append(piece);
          });
    }
    if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = ::recv(server, buffer, sizeof buffer, 0);
      // An answer without a length ends here, so the close completes the drop.
      if (n <= 0) {
        if (dropping) ++dropped_;
        break;
      }
      if (!dropping) {
        if (!send_all(client, buffer, static_cast<size_t>(n))) break;
        continue;
      }
      answer.append(buffer, static_cast<size_t>(n));
      if (whole_answer(answer)) {
        ++dropped_;
        break;
      }
    }
  }
  std::lock_guard lock(mutex_);
  // Unlisted before the close, under the lock: otherwise `end_connections` could shut down a new
  // socket that got the same number.
  std::erase_if(open_, [&](int fd) { return fd == client || fd == server; });
  ::close(client);
  ::close(server);
}

}  // namespace kestrum::e2e
