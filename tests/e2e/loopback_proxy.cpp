#include "loopback_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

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
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Whether `bytes` hold one whole answer: its head and as many body bytes as its
// Content-Length says (an answer without one ends when the server closes).
bool whole_answer(const std::string& bytes) {
  const size_t head_end = bytes.find("\r\n\r\n");
  if (head_end == std::string::npos) return false;
  const std::string head = bytes.substr(0, head_end);
  std::string lower(head.size(), ' ');
  for (size_t i = 0; i < head.size(); ++i) {
    lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(head[i])));
  }
  const size_t field = lower.find("\r\ncontent-length:");
  if (field == std::string::npos) return false;
  const size_t length = std::strtoul(head.c_str() + field + 17, nullptr, 10);
  return bytes.size() >= head_end + 4 + length;
}

constexpr size_t kRecentBytes = 8192;

}  // namespace

LoopbackProxy::LoopbackProxy(int upstream_port) : upstream_port_(upstream_port) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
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

void LoopbackProxy::accept_loop() {
  while (!stopping_) {
    const int client = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    const int server = connect_loopback(upstream_port_);
    if (server < 0) {
      ::close(client);
      continue;
    }
    relays_.emplace_back([this, client, server] { relay(client, server); });
  }
}

void LoopbackProxy::relay(int client, int server) {
  std::string recent;  // the client's latest bytes, to find a request line in
  bool dropping = false;
  std::string answer;  // what the server answered while dropping
  pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
  char buffer[65536];
  while (!stopping_) {
    if (::poll(fds, 2, 100) < 0) break;
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
      if (n <= 0 || !send_all(server, buffer, static_cast<size_t>(n))) break;
      recent.append(buffer, static_cast<size_t>(n));
      {
        std::lock_guard lock(mutex_);
        const size_t at = drop_request_.empty() ? std::string::npos : recent.find(drop_request_);
        if (!dropping && at != std::string::npos && (at == 0 || recent[at - 1] == '\n')) {
          dropping = true;
          drop_request_.clear();
        }
      }
      // Only the tail is kept, enough to see a request line that arrives in pieces.
      if (recent.size() > kRecentBytes) recent.erase(0, recent.size() - kRecentBytes);
    }
    if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = ::recv(server, buffer, sizeof buffer, 0);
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
  ::close(client);
  ::close(server);
}

}  // namespace kestrum::e2e
