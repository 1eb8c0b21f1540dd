#pragma once
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kestrum::e2e {

// Splits a client's byte stream into requests, however it arrives in pieces: each head (up
// to its blank line) is handed on whole, and the body its Content-Length announces is
// skipped, so a request line is never looked for inside a body. Chunked bodies are not
// understood; the app and the tests send none.
class RequestFramer {
 public:
  // `on_body`, when given, gets each body's bytes in the pieces they came in.
  void feed(std::string_view bytes, const std::function<void(std::string_view head)>& on_head,
            const std::function<void(std::string_view piece)>& on_body = nullptr);

 private:
  std::string head_;     // the head so far
  std::string carried_;  // bytes after a head's blank line, still to be read
  size_t body_left_ = 0;
};

// A TCP proxy on 127.0.0.1 in front of a server, passing bytes both ways, that can lose
// one answer the way a bad network does: the request reaches the server, the server
// answers, and the client sees only its connection closed.
class LoopbackProxy {
 public:
  explicit LoopbackProxy(int upstream_port);
  ~LoopbackProxy();
  LoopbackProxy(const LoopbackProxy&) = delete;
  LoopbackProxy& operator=(const LoopbackProxy&) = delete;

  // 0 when it could not listen.
  int port() const { return port_; }
  // The next request whose line starts with `request_start` (for example
  // "POST /kestrum/upload-multipart-v2.php") reaches the server; its whole answer is
  // read from the server and then dropped, and the client's connection closed. Meant for
  // clients that send one request at a time on a connection (no pipelining).
  void drop_next_answer(std::string request_start);
  // Ends every connection relayed so far, as a network change does: the client's next
  // request goes on a new one. Meant for moments with no request under way. (A client may
  // send a request again by itself when a kept-alive connection closes before any answer
  // byte, which would hide a dropped answer from it.)
  void end_connections();
  // How many answers were read and dropped so far.
  int dropped() const { return dropped_; }
  // The bodies of the requests clients have sent whole so far whose line starts with
  // `request_start`, in the order their heads arrived.
  std::vector<std::string> request_bodies(const std::string& request_start) const;

 private:
  void accept_loop();
  void relay(int client, int server);

  int upstream_port_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::string drop_request_;  // empty: nothing armed
  struct Request {
    std::string head;
    std::string body;
    size_t length = 0;  // what its Content-Length announced
  };
  std::vector<Request> requests_;  // every request relayed, as far as it has come
  std::vector<int> open_;          // both ends of every connection being relayed
  std::atomic<int> dropped_{0};
  std::vector<std::thread> relays_;
  std::thread acceptor_;
};

}  // namespace kestrum::e2e
