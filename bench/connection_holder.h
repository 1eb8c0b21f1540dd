#pragma once
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace kestrum::bench {

// What a crowd of idle and slow clients does to a server, kept up while it lives: idle
// connections that never send a byte, and connections that send a request head one header
// line at a time. A connection the server closes is opened again, so the crowd stays the
// size asked for. Each kind comes from loopback addresses of its own (127.1.x.y, all this
// machine), `per_address` connections each, as many clients would.
class ConnectionHolder {
 public:
  struct Crowd {
    int port = 0;
    int idle = 1000;
    int slow = 64;
    int per_address = 100;
    int slow_line_ms = 2000;  // one header line per slow connection this often
  };

  explicit ConnectionHolder(Crowd crowd);
  ~ConnectionHolder();
  ConnectionHolder(const ConnectionHolder&) = delete;
  ConnectionHolder& operator=(const ConnectionHolder&) = delete;

  int open_idle() const { return open_idle_; }
  int open_slow() const { return open_slow_; }
  int reopened() const { return reopened_; }

 private:
  struct Held {
    int fd = -1;
    bool slow = false;
    std::string from;
  };
  void run();
  bool open(Held& held);

  Crowd crowd_;
  std::vector<Held> held_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> open_idle_{0}, open_slow_{0}, reopened_{0};
  std::thread thread_;
};

// Raises the soft limit on open files to the hard one; a crowd needs more than the usual 1024.
void raise_open_file_limit();

}  // namespace kestrum::bench
