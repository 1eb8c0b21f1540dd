// Hostile clients against the real HTTP layer on 127.0.0.1, port 0: after each attack a
// fresh client must still be answered within a second.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <thread>
#include <vector>

#include "http/http_server.h"
#include "test_world.h"

namespace kestrum::server::testing {
namespace {

using std::chrono::milliseconds;
using Steady = std::chrono::steady_clock;

// A client socket, from a chosen loopback address (every 127.x.y.z is this machine).
class Socket {
 public:
  // Never throws: a failed connect only leaves connected_ false, which callers that care have to
  // ask for. The source is bound before connecting, so the server sees the chosen address as its
  // peer, and per-address limits can be tried from one machine.
  Socket(int port, const char* from = "127.0.0.1") {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zeroed port lets the system choose a free one, so many sockets can share a source
    // address.
    sockaddr_in source{};
    source.sin_family = AF_INET;
    inet_pton(AF_INET, from, &source.sin_addr);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&source), sizeof source);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<uint16_t>(port));
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0;
    // Without this, small pieces such as single header lines could be held back and joined, and
    // the slow clients would not be slow in the way the tests mean.
    const int on = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  // Lets a vector of sockets grow. The source gives up its descriptor, as otherwise its destructor
  // would close the connection the new object is using.
  Socket(Socket&& other) noexcept : fd_(other.fd_), connected_(other.connected_) { other.fd_ = -1; }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  bool connected() const { return connected_; }
  // Repeats until everything is handed to the system, since one call may take only a part. False
  // means the connection failed on the way, which several tests expect and ignore. MSG_NOSIGNAL
  // turns a write to a closed connection into an error return instead of a signal.
  bool send(std::string_view data) {
    while (!data.empty()) {
      const ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }
  // Ends only the sending direction, so the server sees the end of input while answers can still
  // be read.
  void half_close() { ::shutdown(fd_, SHUT_WR); }

  // Everything that arrives until `enough` holds for it, the peer closes, or the time is up.
  std::string read_until(const std::function<bool(const std::string&)>& enough,
                         milliseconds limit) {
    std::string data;
    // The end is fixed once, so a peer that keeps sending small pieces cannot stretch the wait
    // beyond the limit.
    const auto end = Steady::now() + limit;
    while (!enough(data)) {
      const auto left = std::chrono::duration_cast<milliseconds>(end - Steady::now()).count();
      if (left <= 0) break;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) break;
      char buffer[16384];
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      // Zero is an orderly close and a negative result an error such as a reset. Both count as
      // closed, whereas running out of time leaves closed_ untouched.
      if (n <= 0) {
        closed_ = true;
        break;
      }
      data.append(buffer, static_cast<size_t>(n));
    }
    // Bytes that arrived beyond what was asked for are returned too. Nothing is kept for the next
    // call, so a caller expecting several answers must ask for them together.
    return data;
  }
  // The next `count` whole answers (each with a Content-Length), as they came.
  std::string read_answers(size_t count, milliseconds limit) {
    return read_until([count](const std::string& d) { return answers_in(d) >= count; }, limit);
  }
  // True once the server has closed its side (waits up to `limit`).
  bool closed_by_server(milliseconds limit) {
    // The condition never holds, so this reads and drops whatever comes until the close or the
    // limit. Answers that matter must be read first.
    read_until([](const std::string&) { return false; }, limit);
    return closed_;
  }

  // Walks the data answer by answer and stops at the first incomplete one. With a head of 34 bytes
  // and "Content-Length: 5", the blank line takes 4 more and the answer is whole at 43 bytes; at
  // 42 it is not counted.
  static size_t answers_in(const std::string& data) {
    size_t count = 0, at = 0;
    for (;;) {
      const size_t head_end = data.find("\r\n\r\n", at);
      if (head_end == std::string::npos) return count;
      const size_t length_at = data.find("Content-Length: ", at);
      size_t length = 0;
      // A length found beyond this head belongs to a later answer and must not be used. A head
      // without one counts as having no body.
      if (length_at != std::string::npos && length_at < head_end) {
        // The name, colon and space take 16 characters, and the number ends at the carriage
        // return.
        length = std::stoul(data.substr(length_at + 16));
      }
      if (data.size() < head_end + 4 + length) return count;
      ++count;
      at = head_end + 4 + length;
    }
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  bool closed_ = false;
};

// Each header line in `extra` must bring its own line end, because the blank line that closes the
// head follows it directly.
std::string get(const std::string& path, const std::string& extra = "") {
  return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n";
}

// Runs the world's service behind a real server on a thread of its own. Starting is left to each
// test, so that it can choose its tuning first; stopping and joining happen in TearDown, before
// any member is destroyed.
class HostileTest : public ::testing::Test {
 protected:
  // Server and clients share this process, so a write by the server into a connection a client has
  // dropped could otherwise end the whole test run.
  void SetUp() override { std::signal(SIGPIPE, SIG_IGN); }
  void start(HttpTuning tuning = HttpTuning{}) {
    http_ = std::make_unique<HttpServer>(*world.service, tuning, nullptr);
    // Binding comes before the thread starts, so the port is known and connections can be made as
    // soon as this returns.
    const auto port = http_->bind("127.0.0.1", 0);
    ASSERT_TRUE(port);
    port_ = *port;
    thread_ = std::thread([this] { http_->run(); });
  }
  // Copes with a test that never called start() and with being called twice: a null server is not
  // stopped and a joined thread is not joined again.
  void TearDown() override {
    if (http_) http_->stop();
    if (thread_.joinable()) thread_.join();
  }
  // A new client, from an address of its own, is answered within a second.
  ::testing::AssertionResult fresh_client_answered(const char* from = "127.0.0.9") {
    Socket client(port_, from);
    if (!client.connected()) return ::testing::AssertionFailure() << "no connection";
    client.send(get("/kestrum/checker.php"));
    const std::string answer = client.read_answers(1, milliseconds(1000));
    // Searching backwards from position 0 tests for a prefix only. An answer that came late or not
    // at all is an empty string and fails here too.
    if (answer.rfind("HTTP/1.1 200", 0) != 0) {
      return ::testing::AssertionFailure() << "answer: " << answer.substr(0, 40);
    }
    return ::testing::AssertionSuccess();
  }

  // Declared before the server, which is built on its service, so it is destroyed after it.
  TestWorld world;
  int port_ = 0;
  std::unique_ptr<HttpServer> http_;
  std::thread thread_;
};

// Each attack leaves its connections open while the fresh client asks.
struct Attack {
  const char* name;
  std::function<void(int port, std::vector<Socket>& held)> run;
};

TEST_F(HostileTest, EveryAttackLeavesTheServerAnsweringOthersAtOnce) {
  start();
  const std::vector<Attack> attacks = {
      {"idle sockets",
       [](int port, std::vector<Socket>& held) {
         for (int i = 0; i < 200; ++i) held.emplace_back(port, "127.0.1.1");
       }},
      {"slow headers",
       [](int port, std::vector<Socket>& held) {
         // These heads never get their closing blank line, so the server is left with 64 requests
         // it cannot yet answer.
         for (int i = 0; i < 64; ++i) {
           held.emplace_back(port, "127.0.1.2");
           held.back().send("GET /kestrum/checker.php HTTP/1.1\r\nHost: x\r\n");
         }
         // Three rounds, 100 ms apart, keep every head growing, so none of the connections looks
         // idle.
         for (int round = 0; round < 3; ++round) {
           for (auto& s : held) s.send("X-Slow: " + std::to_string(round) + "\r\n");
           std::this_thread::sleep_for(milliseconds(100));
         }
       }},
      {"stalled bodies",
       [](int port, std::vector<Socket>& held) {
         // Each promises 100000 bytes and delivers the 7 of "partial".
         for (int i = 0; i < 64; ++i) {
           held.emplace_back(port, "127.0.1.3");
           held.back().send(
               "POST /kestrum/checker.php HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n"
               "partial");
         }
       }},
      {"header flood",
       [](int port, std::vector<Socket>& held) {
         // Every line is well formed, but the head passes 256 KB without ending. Whether the send
         // succeeds does not matter, since the server may hang up in the middle.
         for (int i = 0; i < 8; ++i) {
           held.emplace_back(port, "127.0.1.4");
           std::string flood = "GET /kestrum/checker.php HTTP/1.1\r\nHost: x\r\n";
           while (flood.size() < 256 * 1024) flood += "X-Flood: " + std::string(100, 'a') + "\r\n";
           held.back().send(flood);
         }
       }},
      {"pipelined requests",
       [](int port, std::vector<Socket>& held) {
         // 800 requests in all, and their answers are never read.
         for (int i = 0; i < 16; ++i) {
           held.emplace_back(port, "127.0.1.5");
           std::string many;
           for (int r = 0; r < 50; ++r) many += get("/kestrum/checker.php");
           held.back().send(many);
         }
       }},
      {"half-closed requests",
       [](int port, std::vector<Socket>& held) {
         // The head is still open when the input ends, so no request can come of it. The complete
         // request followed by a half-close has its own test below.
         for (int i = 0; i < 32; ++i) {
           held.emplace_back(port, "127.0.1.6");
           held.back().send("GET /kestrum/checker.php HTTP/1.1\r\nHost: x\r\n");
           held.back().half_close();
         }
       }},
  };
  for (const auto& attack : attacks) {
    // Lives for one round, so these connections close only after the fresh client has had its turn
    // and before the next attack begins.
    std::vector<Socket> held;
    held.reserve(256);
    attack.run(port_, held);
    EXPECT_TRUE(fresh_client_answered()) << attack.name;
  }
}

TEST_F(HostileTest, PipelinedRequestsAreAnsweredInOrder) {
  start();
  Socket client(port_);
  std::string requests;
  const std::vector<std::string> paths = {"/kestrum/checker.php", "/kestrum/none.php",
                                          "/kestrum/checker.php", "/elsewhere",
                                          "/kestrum/checker.php"};
  for (const auto& path : paths) requests += get(path);
  // All five go out together, so the server may hold later requests while it works on the first.
  // The mix of known and unknown paths makes a swapped order visible.
  ASSERT_TRUE(client.send(requests));
  const std::string answers = client.read_answers(paths.size(), milliseconds(5000));
  std::vector<std::string> statuses;
  for (size_t at = answers.find("HTTP/1.1 "); at != std::string::npos;
       at = answers.find("HTTP/1.1 ", at + 1)) {
    // "HTTP/1.1 " is 9 characters long and the three digits of the status follow it.
    statuses.push_back(answers.substr(at + 9, 3));
  }
  EXPECT_EQ(statuses, (std::vector<std::string>{"200", "404", "200", "404", "200"})) << answers;
}

TEST_F(HostileTest, AHalfClosedRequestIsStillAnswered) {
  start();
  Socket client(port_);
  ASSERT_TRUE(client.send(get("/kestrum/checker.php")));
  // The end of input can reach the server before it has answered, and it must not take that for a
  // client that has gone.
  client.half_close();
  EXPECT_EQ(client.read_answers(1, milliseconds(5000)).rfind("HTTP/1.1 200", 0), 0u);
}

TEST_F(HostileTest, ConnectionCloseIsHonouredAndKeepAliveIsTheDefault) {
  start();
  Socket kept(port_);
  ASSERT_TRUE(kept.send(get("/kestrum/checker.php")));
  ASSERT_EQ(Socket::answers_in(kept.read_answers(1, milliseconds(5000))), 1u);
  // Passes by waiting: 200 ms without a close after the answer was read shows that the connection
  // was kept.
  EXPECT_FALSE(kept.closed_by_server(milliseconds(200)));
  Socket closing(port_);
  ASSERT_TRUE(closing.send(get("/kestrum/checker.php", "Connection: close\r\n")));
  ASSERT_EQ(Socket::answers_in(closing.read_answers(1, milliseconds(5000))), 1u);
  EXPECT_TRUE(closing.closed_by_server(milliseconds(5000)));
}

TEST_F(HostileTest, OversizedHeadsAreRefusedByStatusOrHangUp) {
  start();
  struct Case {
    const char* name;
    std::string request;
    const char* status;
  } cases[] = {
      {"long URL", get("/kestrum/checker.php?" + std::string(64 * 1024, 'a')), "414"},
      {"header block",
       "GET /kestrum/checker.php HTTP/1.1\r\nHost: x\r\n" + std::string(2000, 'X') + ": " +
           std::string(40 * 1024, 'b') + "\r\n\r\n",
       "431"},
  };
  for (const auto& c : cases) {
    Socket client(port_);
    // The result is ignored because the server may refuse and hang up while the rest is still
    // being sent.
    client.send(c.request);
    const std::string answer = client.read_until(
        [](const std::string& d) { return d.find("\r\n\r\n") != std::string::npos; },
        milliseconds(5000));
    // Either the status says why, or the connection is closed without one.
    if (!answer.empty()) {
      EXPECT_EQ(answer.substr(9, 3), c.status) << c.name;
    }
    // The close is required with or without a status, so that leftover bytes of the oversized head
    // are never read as another request.
    EXPECT_TRUE(client.closed_by_server(milliseconds(5000))) << c.name;
  }
  EXPECT_TRUE(fresh_client_answered());
}

// The deadline has to cover the head as a whole. A line goes out about every 200 ms, so a limit
// that began anew with each byte received would never run out, and the loop would end at its 5
// seconds with the connection still open.
TEST_F(HostileTest, AHeadTrickledPastTheDeadlineIsCutOff) {
  HttpTuning tuning;
  tuning.head_deadline_s = 1;
  start(tuning);
  Socket slow(port_);
  slow.send("GET /kestrum/checker.php HTTP/1.1\r\n");
  bool closed = false;
  const auto end = Steady::now() + std::chrono::seconds(5);
  while (!closed && Steady::now() < end) {
    slow.send("X-Slow: 1\r\n");
    // Serves as the pause between two lines as well as the check for the hang-up.
    closed = slow.closed_by_server(milliseconds(200));
  }
  EXPECT_TRUE(closed);
  // An idle keep-alive connection answers again after waiting less than the deadline.
  Socket patient(port_);
  ASSERT_TRUE(patient.send(get("/kestrum/checker.php")));
  EXPECT_EQ(Socket::answers_in(patient.read_answers(1, milliseconds(5000))), 1u);
}

TEST_F(HostileTest, OneAddressCannotTakeEveryConnection) {
  HttpTuning tuning;
  tuning.max_connections_per_address = 8;
  start(tuning);
  std::vector<Socket> held;
  for (int i = 0; i < 8; ++i) {
    held.emplace_back(port_, "127.0.2.1");
    // Answered, so the server has taken it: connections waiting to be accepted are taken in
    // no set order, and the ninth must come after the eight.
    ASSERT_TRUE(held.back().send(get("/kestrum/checker.php")));
    ASSERT_EQ(Socket::answers_in(held.back().read_answers(1, milliseconds(5000))), 1u) << i;
  }
  // The ninth from the same address is closed at once, unanswered.
  Socket ninth(port_, "127.0.2.1");
  // May fail if the close has already arrived. Only the absence of an answer counts.
  ninth.send(get("/kestrum/checker.php"));
  const std::string answer = ninth.read_answers(1, milliseconds(1000));
  EXPECT_EQ(Socket::answers_in(answer), 0u) << answer;
  // The eight are still held here, so this shows that the cap applies to each address and not to
  // the total.
  EXPECT_TRUE(fresh_client_answered("127.0.2.2"));
}

TEST_F(HostileTest, AStopAnswersTheRequestInFlightThenEndsRun) {
  // A handler that answers a little later, from another thread, as a long poll would.
  std::vector<std::thread> answerers;
  // The handler runs on the server's side while the vector belongs to the test, hence the lock.
  std::mutex answerers_mutex;
  auto handler = [&](const std::shared_ptr<Exchange>& exchange) {
    std::lock_guard lock(answerers_mutex);
    // The exchange is captured by value, so the shared pointer keeps it alive for the 300 ms after
    // the handler has returned.
    answerers.emplace_back([exchange] {
      std::this_thread::sleep_for(milliseconds(300));
      exchange->answer(Reply{200, "text/plain", "late\n"});
    });
  };
  auto server = std::make_unique<HttpServer>(handler, HttpTuning{}, nullptr);
  const auto port = server->bind("127.0.0.1", 0);
  ASSERT_TRUE(port);
  // Written by the thread that runs the server and read only after joining it, so it needs no
  // lock.
  bool served = false;
  std::thread running([&] { served = server->run(); });
  Socket client(*port);
  ASSERT_TRUE(client.send(get("/anything")));
  // Gives the request time to reach the handler. The stop then comes about 100 ms into the 300 ms
  // wait, with the answer still to be given.
  std::this_thread::sleep_for(milliseconds(100));
  server->stop();
  const std::string answer = client.read_answers(1, milliseconds(5000));
  running.join();
  EXPECT_TRUE(served);
  EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
  EXPECT_NE(answer.find("late"), std::string::npos);
  // No new connection is taken once stopped.
  Socket after(*port);
  // The system may still accept a connection by itself, so a connect or a send that works is no
  // failure. Only a whole answer would be.
  EXPECT_FALSE(after.connected() && after.send(get("/anything")) &&
               Socket::answers_in(after.read_answers(1, milliseconds(500))) == 1);
  // A thread still joinable when the vector is destroyed would end the process.
  for (auto& t : answerers) t.join();
}

// Gives an empty string for anything too short to hold a status, so that a missing answer shows up
// as a failed comparison and not as an exception.
std::string status_of(const std::string& answer) {
  return answer.size() >= 12 ? answer.substr(9, 3) : std::string();
}

TEST_F(HostileTest, ASlowedDownLoginHoldsNoWorkerWhileItWaits) {
  HttpTuning tuning;
  // With a single worker, a login that occupied it while waiting would keep the fresh client from
  // being answered in its second.
  tuning.workers = 1;
  start(tuning);
  const std::string wrong =
      get("/kestrum/access.php?onesignal=null&barName=CREW%40TEST.KESTRUM"
          "&barPassword=WRONG");
  // Failures from many addresses, one each: none is locked, the e-mail is slowed down.
  const ThrottlePolicy policy;
  // Each guess comes from its own address, counted up from 1. max_failures + 3 must therefore stay
  // below 100, where the addresses of the held login and the fresh client begin.
  for (int i = 0; i < policy.max_failures + 3; ++i) {
    Socket guesser(port_, ("127.0.3." + std::to_string(i + 1)).c_str());
    guesser.send(wrong);
    // A wrong password is still answered with 200. The long limit leaves room for the later
    // guesses, which are slowed down.
    ASSERT_EQ(status_of(guesser.read_answers(1, milliseconds(20000))), "200") << i;
  }
  Socket held(port_, "127.0.3.100");
  held.send(wrong);
  std::this_thread::sleep_for(milliseconds(100));
  // The one worker is free: another client is answered while the login is held back.
  EXPECT_TRUE(fresh_client_answered("127.0.3.101"));
  EXPECT_EQ(Socket::answers_in(held.read_answers(1, milliseconds(0))), 0u);
  EXPECT_EQ(status_of(held.read_answers(1, milliseconds(10000))), "200");
}

// Uses up the login limit twice. Behind a proxy, one repeated forwarded address gets 429 while
// another is still let in. Without one, changing the header on every try does not help, because
// all tries come from the same peer.
TEST_F(HostileTest, TheClientAddressIsTheForwardedOneOnlyBehindATrustedProxy) {
  const RequestLimits limits;
  for (const bool trusted : {true, false}) {
    HttpTuning tuning;
    tuning.trust_proxy = trusted;
    start(tuning);
    int tries = 0;
    auto attempt = [&](const std::string& forwarded) {
      // A new e-mail each time, so no slow-down comes into it.
      const std::string login = "/kestrum/access.php?onesignal=null&barPassword=X&barName=x" +
                                std::to_string(++tries) + "%40y";
      Socket client(port_, "127.0.4.1");
      // A further hop is added at the end and is the same for every try. If that last entry were
      // the one counted, the second forwarded address would be refused as well.
      client.send(get(login, "X-Forwarded-For: " + forwarded + ", 10.9.9.9\r\n"));
      return status_of(client.read_answers(1, milliseconds(5000)));
    };
    for (int i = 0; i < limits.logins_per_minute; ++i) {
      // Behind a proxy each hop is counted on its own; without one, the peer is.
      ASSERT_EQ(attempt(trusted ? "198.51.100.1" : "198.51.100." + std::to_string(i + 10)), "200")
          << trusted << " " << i;
    }
    EXPECT_EQ(attempt(trusted ? "198.51.100.1" : "198.51.100.250"), "429") << trusted;
    EXPECT_EQ(attempt("198.51.100.2"), trusted ? "200" : "429") << trusted;
    // Called by hand because start() assigns to thread_, and assigning over a thread that has not
    // been joined ends the process.
    TearDown();
    // Leaves a null pointer, so the framework's own TearDown after the last round finds nothing to
    // stop.
    http_.reset();
  }
}

TEST_F(HostileTest, ARoutedRequestWaitsWithoutAThreadWhileTheServiceGoesOn) {
  HttpTuning tuning;
  tuning.workers = 1;
  // Built here and not by start(), which begins running at once and leaves no moment to add the
  // route.
  http_ = std::make_unique<HttpServer>(*world.service, tuning, nullptr);
  // A long poll: every exchange is kept until released, none answered on arrival.
  std::mutex waiting_mutex;
  std::vector<std::shared_ptr<Exchange>> waiting;
  // Returns without answering. The stored shared pointer is what keeps each request open.
  http_->route("/wait/", [&](const std::shared_ptr<Exchange>& exchange) {
    std::lock_guard lock(waiting_mutex);
    waiting.push_back(exchange);
  });
  const auto port = http_->bind("127.0.0.1", 0);
  ASSERT_TRUE(port);
  port_ = *port;
  thread_ = std::thread([this] { http_->run(); });
  std::vector<Socket> polls;
  for (int i = 0; i < 100; ++i) {
    polls.emplace_back(port_, "127.0.5.1");
    polls.back().send(get("/wait/" + std::to_string(i)));
  }
  // A hundred waiting, one worker: the service still answers.
  EXPECT_TRUE(fresh_client_answered());
  // Waits up to a second (100 times 10 ms) for all polls to arrive. One that came after the
  // release would be stored but never answered.
  for (int tries = 0; tries < 100; ++tries) {
    {
      std::lock_guard lock(waiting_mutex);
      if (waiting.size() == polls.size()) break;
    }
    std::this_thread::sleep_for(milliseconds(10));
  }
  // Answers from a thread that belongs neither to the server nor to its workers, as a long poll's
  // source of news would.
  std::thread releaser([&] {
    std::lock_guard lock(waiting_mutex);
    for (auto& exchange : waiting) exchange->answer(Reply{200, "text/plain", "news\n"});
  });
  releaser.join();
  for (auto& poll : polls) {
    EXPECT_NE(poll.read_answers(1, milliseconds(5000)).find("news"), std::string::npos);
  }
}

}  // namespace
}  // namespace kestrum::server::testing
