/*
 * Runs CurlHttpClient against a local test server in real time. The fixture registers its routes,
 * starts the server and offers round_trip, which sends a request, turns the loop until an answer
 * or a failure has come in, and returns the outcome. Tests compare that outcome with what the
 * server recorded. They cover request bodies and headers, failures and limits, connection reuse,
 * and handlers that are detached or whose client is gone; a last test without the fixture uses a
 * TLS server.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/http/curl_http_client.h"
#include "platform/loop.h"
#include "self_signed.h"
#include "test_server.h"

namespace kestrum {
namespace {

using testing_http::free_port;
using testing_http::TestServer;

// What became of one request. Both fields stay empty while it is out, and either one being set
// counts as done.
struct Outcome {
  std::optional<HttpResponse> response;
  std::optional<HttpError> error;
  bool done() const { return response || error; }
};

HttpRequest request(HttpMethod method, std::string url) {
  HttpRequest r;
  r.method = method;
  r.url = std::move(url);
  return r;
}

// A missing header gives a marker instead of an empty string, so a test can tell a header that
// wasn't sent from one sent empty.
std::string header(const httplib::Headers& headers, const std::string& name) {
  auto it = headers.find(name);  // httplib compares header names case-insensitively
  return it == headers.end() ? std::string("<none>") : it->second;
}

class CurlHttpClientTest : public testing::Test {
 protected:
  // Routes are registered before the server starts. Those that call record leave the request in
  // seen(), where tests check what really went over the wire.
  void SetUp() override {
    auto& r = server_.routes();
    r.Post("/kestrum/checker.php", [this](const httplib::Request& req, httplib::Response& res) {
      server_.record(req);
      res.set_content("filename=ok&kestrum=1.0.0", "text/plain");
    });
    r.Get("/feed", [this](const httplib::Request& req, httplib::Response& res) {
      server_.record(req);
      res.set_content("<list/>", "text/xml");
    });
    r.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
      server_.record(req);
      res.set_content(req.body, "application/octet-stream");
    });
    r.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.status = std::stoi(req.matches[1]);
      // The target is a route that works, so a client that followed the redirect would come back
      // with a 200 and the test would notice.
      if (res.status == 302) res.set_header("Location", "/feed");
      res.set_content("status page", "text/plain");
    });
    r.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(5000, 'x'), "text/plain");
    });
    // The same 5000 bytes as /big, but chunked and so without a Content-Length: the client can't
    // refuse by the announced size and has to count what arrives.
    r.Get("/big-chunked", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
        const std::string part(1000, 'x');
        for (int i = 0; i < 5; ++i) sink.write(part.data(), part.size());
        sink.done();
        return true;
      });
    });
    // Sends a first piece, then falls silent until the test ends.
    r.Get("/stalls", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider(
          "text/plain", [this](size_t offset, httplib::DataSink& sink) {
            if (offset == 0) {
              sink.write("partial", 7);
              return true;
            }
            // Waits in steps of 50 ms for at most 15 s. That is well past the 1 s time-out under
            // test and short of the 20 s limit in run_until, so a client that doesn't time out
            // gets a complete answer and fails the test.
            for (int i = 0; i < 300 && !released_; ++i) {
              std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            sink.done();
            return true;
          });
    });
    r.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
      // Long enough for a test to detach the call or destroy the client before the answer is
      // there.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      res.set_content("late", "text/plain");
    });
    server_.start();
  }
  // Lets a handler still waiting in /stalls finish before the server member is destroyed.
  void TearDown() override { released_ = true; }

  // Starts a request and returns at once. The handlers share ownership of the outcome, so it stays
  // valid even if the test drops its pointer first. The guard ties the handlers to the fixture's
  // lifetime.
  std::shared_ptr<Outcome> send(HttpRequest r) {
    auto outcome = std::make_shared<Outcome>();
    http_->send(std::move(r),
                {.guard = weak_.get_weak_ptr(),
                 .on_complete = [outcome](const HttpResponse& res) { outcome->response = res; },
                 .on_failure = [outcome](const HttpError& e) { outcome->error = e; }});
    return outcome;
  }

  // Runs the loop in real time until `done`, or fails the test after a generous limit.
  void run_until(const std::function<bool()>& done) {
    bool expired = false;
    const TimerId limit = loop_.start_timer(20000, [&] { expired = true; });
    loop_.run_until([&] { return done() || expired; });
    // The timer's callback refers to a local variable, so it must not outlive this call.
    loop_.cancel_timer(limit);
    // A failed ASSERT leaves just this function. round_trip still returns, then with an outcome
    // that isn't done, so a test checks the outcome before it reads from it.
    ASSERT_FALSE(expired) << "no answer in time";
  }

  std::shared_ptr<Outcome> round_trip(HttpRequest r) {
    auto outcome = send(std::move(r));
    run_until([&] { return outcome->done(); });
    return outcome;
  }

  // Atomic because the test thread sets it while a server thread polls it.
  std::atomic<bool> released_{false};
  SystemClock clock_;
  Loop loop_{clock_};
  TestServer server_;
  // Built on the loop, so it stands after it. Members go in reverse order: the client is destroyed
  // before the server and the loop it uses.
  std::unique_ptr<CurlHttpClient> http_ = std::make_unique<CurlHttpClient>(loop_);
  // Being last, it is destroyed first, so the weak guards are void before any other member goes.
  WeakPtrFactory<CurlHttpClientTest> weak_{this};  // last
};

TEST_F(CurlHttpClientTest, PostSendsTheHeaderAndBodyAndKeepsTheQuery) {
  HttpRequest r =
      request(HttpMethod::kPost, server_.url("/kestrum/checker.php?barName=a%40b.c&123"));
  r.header = HttpHeader{"Content-type", "application/octet-stream"};
  r.body_kind = HttpBodyKind::kRaw;
  r.body = "wut";
  auto outcome = round_trip(r);
  ASSERT_TRUE(outcome->response) << to_string(outcome->error->kind);
  EXPECT_EQ(outcome->response->status, 200);
  EXPECT_EQ(outcome->response->body, "filename=ok&kestrum=1.0.0");
  const auto seen = server_.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  // The target must arrive as written: the escaped @ is neither decoded nor escaped again, and the
  // bare 123 without a name or equals sign stays.
  EXPECT_EQ(seen[0].target, "/kestrum/checker.php?barName=a%40b.c&123");
  EXPECT_EQ(header(seen[0].headers, "Content-Type"), "application/octet-stream");
  EXPECT_EQ(seen[0].body, "wut");
  EXPECT_EQ(http_->outstanding(), 0);
}

TEST_F(CurlHttpClientTest, GetSendsNoBodyAndNoHeaderOfItsOwn) {
  auto outcome = round_trip(request(HttpMethod::kGet, server_.url("/feed?idNum=7&5")));
  ASSERT_TRUE(outcome->response);
  EXPECT_EQ(outcome->response->body, "<list/>");
  const auto seen = server_.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].body, "");
  EXPECT_EQ(header(seen[0].headers, "Content-Type"), "<none>");
  // curl may add headers of its own to a request; for a GET without a body, these two must not be
  // among them.
  EXPECT_EQ(header(seen[0].headers, "Content-Length"), "<none>");
}

TEST_F(CurlHttpClientTest, FormBodyGoesWithTheFormType) {
  HttpRequest r = request(HttpMethod::kPost, server_.url("/echo"));
  r.body_kind = HttpBodyKind::kForm;
  r.body = "cd=c1&un=Ann%20Lee";
  auto outcome = round_trip(r);
  ASSERT_TRUE(outcome->response);
  const auto seen = server_.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(header(seen[0].headers, "Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(seen[0].body, "cd=c1&un=Ann%20Lee");
}

TEST_F(CurlHttpClientTest, RawBinaryBodyArrivesByteForByte) {
  std::string jpeg;
  for (int i = 0; i < 3 * 1024 * 1024; ++i) jpeg += static_cast<char>((i * 7919) & 0xFF);
  HttpRequest r = request(HttpMethod::kPost, server_.url("/echo"));
  r.header = HttpHeader{"Content-type", "application/octet-stream"};
  r.body_kind = HttpBodyKind::kRaw;
  r.body = jpeg;
  auto outcome = round_trip(r);
  ASSERT_TRUE(outcome->response);
  const auto seen = server_.seen();
  ASSERT_EQ(seen.size(), 1u);
  // Compared inside EXPECT_TRUE, so that a mismatch doesn't print two strings of 3 MiB.
  EXPECT_TRUE(seen[0].body == jpeg);
  EXPECT_TRUE(outcome->response->body == jpeg);
}

struct FailureCase {
  const char* target;
  HttpErrorKind kind;
  // The HTTP status for a kStatus failure, and 0 for the other kinds.
  int status;
};

TEST_F(CurlHttpClientTest, ErrorStatusesOversizedAnswersAndRefusalsFail) {
  const FailureCase cases[] = {
      {"/status/500", HttpErrorKind::kStatus, 500}, {"/status/404", HttpErrorKind::kStatus, 404},
      {"/status/302", HttpErrorKind::kStatus, 302},  // redirects are not followed
      {"/big", HttpErrorKind::kTooLarge, 0},        {"/big-chunked", HttpErrorKind::kTooLarge, 0},
  };
  for (const FailureCase& c : cases) {
    HttpRequest r = request(HttpMethod::kGet, server_.url(c.target));
    // Below the 5000 bytes of the two big routes and far above the short status pages, so those
    // fail by their status and not by their size.
    r.max_response_bytes = 4096;
    auto outcome = round_trip(r);
    ASSERT_TRUE(outcome->error) << c.target;
    EXPECT_EQ(outcome->error->kind, c.kind) << c.target;
    EXPECT_EQ(outcome->error->status, c.status) << c.target;
  }
  // No server is started on this port, so the connection itself fails and there is no status to
  // report.
  auto refused = round_trip(
      request(HttpMethod::kGet, "http://127.0.0.1:" + std::to_string(free_port()) + "/x"));
  ASSERT_TRUE(refused->error);
  EXPECT_EQ(refused->error->kind, HttpErrorKind::kConnect);
  EXPECT_EQ(http_->outstanding(), 0);
}

TEST_F(CurlHttpClientTest, AServerNotReachedIsReportedByItsAddressAlone) {
  std::vector<std::string> origins;
  // The observer gets scheme, host and port. The path and the query stay out, which matters here
  // because the query carries a password.
  http_->set_unreachable_observer([&](const std::string& origin) { origins.push_back(origin); });
  const std::string port = std::to_string(free_port());
  const auto refused = round_trip(request(
      HttpMethod::kGet, "http://127.0.0.1:" + port + "/kestrum/access.php?barPassword=S3CRET"));
  ASSERT_TRUE(refused->error);
  EXPECT_EQ(refused->error->kind, HttpErrorKind::kConnect);
  EXPECT_TRUE(round_trip(request(HttpMethod::kGet, "http://[::1]:" + port + "/x"))->error);
  // A server that answers, even with an error status, was reached.
  EXPECT_TRUE(round_trip(request(HttpMethod::kGet, server_.url("/status/500")))->error);
  EXPECT_TRUE(round_trip(request(HttpMethod::kGet, server_.url("/feed")))->response);
  // One entry for each refused request, in order, with the brackets of the IPv6 address kept. The
  // two requests that were answered add nothing.
  EXPECT_EQ(origins,
            (std::vector<std::string>{"http://127.0.0.1:" + port, "http://[::1]:" + port}));
}

// curl measures the speed over its last few seconds, so the failure comes a few seconds
// after the time-out proper; the app's 20 minutes make that immaterial.
TEST_F(CurlHttpClientTest, ServerThatStopsSendingTimesOut) {
  http_->set_default_idle_timeout_ms(1000);
  auto outcome = round_trip(request(HttpMethod::kGet, server_.url("/stalls")));
  ASSERT_TRUE(outcome->error);
  EXPECT_EQ(outcome->error->kind, HttpErrorKind::kTimeout);
}

TEST_F(CurlHttpClientTest, TwoRequestsReuseOneConnection) {
  round_trip(request(HttpMethod::kGet, server_.url("/feed")));
  // Sent after the first has finished, when its connection is idle again. The same client port on
  // both requests shows that no second connection was opened.
  round_trip(request(HttpMethod::kGet, server_.url("/feed")));
  const auto seen = server_.seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].remote_port, seen[1].remote_port);
}

TEST_F(CurlHttpClientTest, DetachedHandlerIsNeverCalled) {
  auto detached = std::make_shared<Outcome>();
  HttpCall call =
      http_->send(request(HttpMethod::kGet, server_.url("/slow")),
                  {.guard = weak_.get_weak_ptr(),
                   .on_complete = [detached](const HttpResponse& r) { detached->response = r; },
                   .on_failure = [detached](const HttpError& e) { detached->error = e; }});
  call.detach();
  auto other = round_trip(request(HttpMethod::kGet, server_.url("/slow")));
  // The other answer may come in first, so this also waits for the detached request to end.
  // Without it, the check that its handlers stayed silent could run too early.
  run_until([&] { return http_->outstanding() == 0; });
  EXPECT_TRUE(other->response);
  EXPECT_FALSE(detached->done());
  EXPECT_FALSE(call.pending());
}

TEST_F(CurlHttpClientTest, ClientDestroyedWithRequestsOutDropsThem) {
  auto outcome = send(request(HttpMethod::kGet, server_.url("/slow")));
  // The request is still out here. The loop then runs what is due, so a completion left behind by
  // the client would show up in the outcome.
  http_.reset();
  loop_.run_due();
  EXPECT_FALSE(outcome->done());
}

TEST(CurlHttpClientTls, UntrustedCertificateIsRefused) {
  testing_http::SelfSigned cert;
  // The certificate is signed by its own key and not by an authority the client knows, so the
  // handshake must fail before any request is sent. The route below exists so that a client that
  // did accept it would get an answer and set answered.
  TestServer server(std::make_unique<httplib::SSLServer>(cert.certificate(), cert.key()));
  server.routes().Get("/feed", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<list/>", "text/xml");
  });
  server.start();
  SystemClock clock;
  Loop loop(clock);
  CurlHttpClient http(loop);
  std::optional<HttpError> error;
  bool answered = false;
  // There is no fixture here to guard the handlers, so a factory on a local variable does it; it
  // has to live until the loop is finished.
  WeakPtrFactory<bool> receiver(&answered);
  http.send(request(HttpMethod::kGet, server.url("/feed", "https")),
            {.guard = receiver.get_weak_ptr(),
             .on_complete = [&](const HttpResponse&) { answered = true; },
             .on_failure = [&](const HttpError& e) { error = e; }});
  loop.run_until([&] { return answered || error; });
  EXPECT_FALSE(answered);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind, HttpErrorKind::kConnect);
}

}  // namespace
}  // namespace kestrum
