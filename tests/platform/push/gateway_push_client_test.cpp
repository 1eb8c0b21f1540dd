// The gateway push client against the server's real gateway on 127.0.0.1, and against a
// gateway that misbehaves on purpose.
#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "http/http_server.h"
#include "platform/clock.h"
#include "platform/loop.h"
#include "platform/push/gateway_push_client.h"
#include "push/push_gateway.h"
#include "store/sql_store.h"
#include "temp_dir.h"

namespace kestrum {
namespace {

using namespace std::chrono_literals;
using server::push::PushGateway;
using server::push::PushStore;
// Given to the gateway and, by default, to the client. A different id makes the gateway refuse the
// registration.
constexpr const char* kAppId = "client-test-app";

// Gives the server the same wall time that the client's SystemClock reads, so both sides agree on
// the time.
class SteadyWallClock final : public server::WallClock {
 public:
  int64_t now_ms() const override { return SystemClock().wall_ms(); }
};

// The server's gateway on its own HTTP layer, over a database in `folder`.
class Gateway {
 public:
  // Port 0 lets the system choose. A test that restarts the server passes the earlier port,
  // because the client's base URL is fixed.
  Gateway(const std::string& folder, int port = 0) {
    std::string error;
    // Users and pushes are two stores over the same database file, which is how a login recorded
    // through one can route a push queued through the other.
    users_ = server::SqlStore::open(folder + "/kestrum.db", &error);
    store_ = std::make_unique<PushStore>(folder + "/kestrum.db");
    server::push::GatewayOptions options;
    options.app_id = kAppId;
    options.wait_seconds = 2;
    options.outbox_check_ms = 20;
    gateway_ = std::make_unique<PushGateway>(*store_, clock_, options, nullptr);
    http_ = std::make_unique<server::HttpServer>(
        [this](const std::shared_ptr<server::Exchange>& exchange) {
          // Counted before the path is looked at, so requests() includes those answered with 404.
          // It is atomic because the handler runs off the test's thread.
          ++requests_;
          // rfind from position 0 can match only at the start, so this tests for the prefix.
          if (exchange->request().path.rfind(server::push::kGatewayPrefix, 0) == 0) {
            gateway_->handle(exchange);
          } else {
            exchange->answer(server::Reply{404, "text/plain", "no\n"});
          }
        },
        server::HttpTuning{}, nullptr);
    // Ties the gateway's end to the server's, since it may still be holding polls open when the
    // server stops.
    http_->on_stop([this] { gateway_->stop(); });
    // Bound before the thread starts, so port_ is known when the constructor returns. It is 0 if
    // the bind failed.
    port_ = http_->bind("127.0.0.1", port).value_or(0);
    thread_ = std::thread([this] { http_->run(); });
  }
  // The thread must have ended before the members go, because the handler uses gateway_ and
  // requests_.
  ~Gateway() {
    http_->stop();
    thread_.join();
  }

  int port() const { return port_; }
  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  PushStore& store() { return *store_; }
  int requests() const { return requests_; }
  // A user whose pushes reach the device `push_user_id` (signed in and tagged).
  int64_t route_to(const std::string& push_user_id) {
    // Only the login is recorded here. The "Group" tag that routing also needs has to come from
    // the client through set_tag.
    const auto user = users_->add_user({"U" + push_user_id + "@X", "", "User", 3}).value_or(0);
    users_->record_login(user, push_user_id);
    return user;
  }
  int64_t queue(int64_t user, const std::string& data = R"({"foo":"bar"})") {
    // The number of deliveries the push was queued for: 1 when one device matches the user.
    return gateway_->queue(user, "hello", data)->deliveries;
  }
  size_t waiting() const { return gateway_->waiting(); }

 private:
  // The order matters on the way down: http_ goes before gateway_, and gateway_ before the store_
  // and clock_ it was built on.
  SteadyWallClock clock_;
  std::unique_ptr<server::SqlStore> users_;
  std::unique_ptr<PushStore> store_;
  std::unique_ptr<PushGateway> gateway_;
  std::unique_ptr<server::HttpServer> http_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<int> requests_{0};
};

// A free port below the ephemeral range, so that a client trying it while nothing listens
// can never end up connected to itself.
int free_port() {
  // Starting at an offset taken from the process id keeps test runs side by side from probing the
  // same ports. Process 12345 starts at 20000 + 2345 = 22345 and goes on to 22352.
  for (int port = 20000 + static_cast<int>(::getpid() % 5000); port < 32000; port += 7) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A bind that succeeds shows that nobody holds the port on the loopback address.
    const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    if (free) return port;
  }
  // Every port tried was taken.
  return 0;
}

// The app's side: a loop on real time, the client, and what reaches the handlers.
class App {
 public:
  App(const std::filesystem::path& data_dir, const MasterKey& key, std::string base_url,
      int64_t backoff_base_ms = 1000) {
    GatewayPushOptions options;
    options.base_url = std::move(base_url);
    options.credential_file = data_dir / "push.credential";
    // Only the address is passed, so the key must outlive the App. The fixture's key does, and
    // sharing it lets a second App read the credential the first one stored.
    options.key = &key;
    options.wait_ms = 2000;
    options.backoff_base_ms = backoff_base_ms;
    // Lines are added under the lock, and lines() copies them under the same lock, so a test can
    // read them at any time.
    options.log = [this](const std::string& line) {
      std::lock_guard lock(mutex_);
      lines_.push_back(line);
    };
    client = std::make_unique<GatewayPushClient>(loop, options);
  }

  // What the shell does on screen 1.
  bool start(const std::string& app_id = kAppId) {
    client->set_settings(PushSettings{});
    const bool yes = client->init(app_id);
    // When init refuses, no handler is added and no ids are asked for.
    if (!yes) return false;
    client->add_notification_handler(ListenerKey{this, nullptr}, [this](const PushNotification& n) {
      notifications.push_back(n.additional_data);
    });
    client->request_ids([this](const std::string& user, const std::string& registration) {
      ids.emplace_back(user, registration);
    });
    return true;
  }
  // Runs the loop until `done` or the time is up; whether `done` came true.
  bool run_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is polled and not signalled, because it often looks at the gateway, whose
    // changes post nothing to this loop. done is called many times, so it must have no side
    // effects that matter.
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      loop.run_due();
      // Asked again after the due work, so a condition that has just come true does not cost
      // another wait of up to 20 ms.
      if (!done()) loop.wait_for_post(20);
    }
    return done();
  }
  void run_for(std::chrono::milliseconds time) {
    // A condition that never holds makes the loop run for the full time.
    run_until([] { return false; }, time);
  }
  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

  SystemClock clock;
  Loop loop{clock};
  std::vector<std::pair<std::string, std::string>> ids;
  std::vector<std::map<std::string, std::string, std::less<>>> notifications;
  std::unique_ptr<GatewayPushClient> client;

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

class GatewayPushClientTest : public testing::Test {
 protected:
  // Separate folders let a test replace the server's database while the app keeps its stored
  // credential, and the other way round.
  test_support::TempDir server_folder, app_folder;
  // The comma operator runs crypto_ready() before the key is generated.
  MasterKey key = (crypto_ready(), MasterKey::generate());
};

TEST_F(GatewayPushClientTest, RegistersInTheBackgroundAndKeepsItsIdsAcrossLaunches) {
  Gateway gateway(server_folder.str());
  std::pair<std::string, std::string> first;
  {
    // The inner scope ends this App before the second launch opens the same credential file.
    App app(app_folder.path(), key, gateway.base_url());
    ASSERT_TRUE(app.start());
    // Never inside init: the ids come on the loop, later.
    EXPECT_TRUE(app.ids.empty());
    ASSERT_TRUE(app.run_until([&] { return !app.ids.empty(); }));
    first = app.ids.front();
    EXPECT_FALSE(first.first.empty());
    EXPECT_TRUE(app.client->init(kAppId));  // again: yes, nothing new started
  }
  App again(app_folder.path(), key, gateway.base_url());
  ASSERT_TRUE(again.start());
  ASSERT_TRUE(again.run_until([&] { return !again.ids.empty(); }));
  EXPECT_EQ(again.ids.front(), first);
  // Still one device: the second launch used the stored registration and did not add another.
  EXPECT_EQ(gateway.store().devices().size(), 1u);
}

TEST_F(GatewayPushClientTest, AReplacedGatewayDatabaseGivesNewIds) {
  std::string first;
  {
    Gateway gateway(server_folder.str());
    App app(app_folder.path(), key, gateway.base_url());
    app.start();
    ASSERT_TRUE(app.run_until([&] { return !app.ids.empty(); }));
    first = app.ids.front().first;
  }
  test_support::TempDir other_folder;
  // An empty database in a new folder. The app still holds a credential from the first gateway,
  // which this one does not know, so it has to register afresh.
  Gateway replaced(other_folder.str());
  App app(app_folder.path(), key, replaced.base_url());
  app.start();
  ASSERT_TRUE(app.run_until([&] { return !app.ids.empty(); }));
  EXPECT_NE(app.ids.front().first, first);
}

TEST_F(GatewayPushClientTest, AWrongApplicationIdIsLoggedOnceAndNotRetried) {
  Gateway gateway(server_folder.str());
  // With a back-off of only 20 ms, a retry would show many times within the second the test waits.
  App app(app_folder.path(), key, gateway.base_url(), 20);
  // init still says yes: the refusal comes later, in the gateway's answer.
  ASSERT_TRUE(app.start("another-app"));
  app.run_for(1000ms);
  EXPECT_TRUE(app.ids.empty());
  EXPECT_EQ(gateway.requests(), 1);
  ASSERT_EQ(app.lines().size(), 1u);
  EXPECT_NE(app.lines()[0].find("another-app"), std::string::npos);
}

TEST_F(GatewayPushClientTest, BacksOffWhileNoGatewayAnswersThenRegistersWhenOneDoes) {
  const int port = free_port();
  App app(app_folder.path(), key, "http://127.0.0.1:" + std::to_string(port), 50);
  ASSERT_TRUE(app.start());
  app.client->set_tag("Group", "41");
  app.client->set_tag("Group", "42");  // before registration: the latest goes
  app.run_for(1500ms);
  EXPECT_TRUE(app.ids.empty());
  // 50 ms doubling with jitter: a handful of attempts in 1.5 s, not hundreds.
  const size_t attempts = app.lines().size();
  EXPECT_GE(attempts, 3u);
  EXPECT_LE(attempts, 10u);
  Gateway gateway(server_folder.str(), port);
  ASSERT_GT(gateway.port(), 0);
  // The back-off has grown while nothing answered, so the next attempt can be some time away;
  // hence the longer limit.
  ASSERT_TRUE(app.run_until([&] { return !app.ids.empty(); }, 20s));
  // Having ids does not mean the tag has arrived, so this waits for it separately in the gateway's
  // own store.
  ASSERT_TRUE(app.run_until(
      [&] {
        const auto devices = gateway.store().devices();
        return !devices.empty() && devices[0].tags.count("Group") &&
               devices[0].tags.at("Group") == "42";
      },
      5s));
}

TEST_F(GatewayPushClientTest, DeliversOnceAcrossAServerRestart) {
  std::string user_id;
  int64_t user = 0;
  // Held by pointer so that it can be taken down and rebuilt on the same folder and port while the
  // client lives on.
  auto gateway = std::make_unique<Gateway>(server_folder.str());
  const int port = gateway->port();
  App app(app_folder.path(), key, gateway->base_url(), 50);
  app.start();
  ASSERT_TRUE(app.run_until([&] { return !app.ids.empty(); }));
  user = gateway->route_to(app.ids.front().first);
  app.client->set_tag("Group", std::to_string(user));
  // The tag call may not even have started when nothing is outstanding: wait until the
  // gateway holds the tag, so the push below has a device to route to.
  ASSERT_TRUE(app.run_until([&] {
    const auto devices = gateway->store().devices();
    return gateway->waiting() == 1 && !devices.empty() && devices[0].tags.count("Group") &&
           devices[0].tags.at("Group") == std::to_string(user);
  }));
  ASSERT_EQ(gateway->queue(user), 1);
  ASSERT_TRUE(app.run_until([&] { return app.notifications.size() == 1; }));
  EXPECT_EQ(app.notifications[0].at("foo"), "bar");

  // The server goes away during a wait; a push queued meanwhile comes after it is back.
  gateway.reset();
  {
    // Writes straight to the database file, so the push is queued while no server is running.
    PushStore offline(server_folder.str() + "/kestrum.db");
    offline.queue(user, "while away", R"({"foo":"bar","n":"2"})", SystemClock().wall_ms(),
                  3600 * 1000);
  }
  gateway = std::make_unique<Gateway>(server_folder.str(), port);
  ASSERT_TRUE(app.run_until([&] { return app.notifications.size() == 2; }, 20s));
  EXPECT_EQ(app.notifications[1].at("n"), "2");
  // Longer than the 2 s wait, so at least one more poll can end. A repeated delivery would show up
  // as a third notification.
  app.run_for(2500ms);
  EXPECT_EQ(app.notifications.size(), 2u);
  EXPECT_EQ(app.client->status().received, 2);
}

TEST_F(GatewayPushClientTest, DestroyedDuringAWaitEndsAtOnce) {
  Gateway gateway(server_folder.str());
  auto app = std::make_unique<App>(app_folder.path(), key, gateway.base_url());
  app->start();
  // One waiting poll means the client is in the middle of its request, which is the state to
  // destroy it in.
  ASSERT_TRUE(app->run_until([&] { return gateway.waiting() == 1; }));
  const auto begin = std::chrono::steady_clock::now();
  app.reset();
  // The wait is 2 s and the poll's time-out 17 s: well under either.
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 1500ms);
}

// A gateway that answers what the test scripts: repeats, oversized data, an unreadable body.
TEST_F(GatewayPushClientTest, DropsRepeatsOversizedDeliveriesAndUnreadableAnswers) {
  httplib::Server fake;
  // The handlers run on the server's threads: authorizations is guarded by this mutex and polls is
  // atomic.
  std::mutex mutex;
  std::vector<std::string> authorizations;
  std::atomic<int> polls{0};
  const std::string secret = std::string(60, 'a') + "beef";
  fake.Post("/push/v1/register", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"push_user_id":"u-1","registration_id":"r-1","secret":")" + secret + "\"}",
                    "application/json");
  });
  fake.Get("/push/v1/poll", [&](const httplib::Request& req, httplib::Response& res) {
    {
      std::lock_guard lock(mutex);
      authorizations.push_back(req.get_header_value("Authorization"));
    }
    // The number of the poll picks the scripted answer; from the fourth on there is nothing to
    // deliver.
    const int n = ++polls;
    const std::string big(3000, 'x');
    if (n == 1) {
      // Delivery 1 comes twice and 2 is oversized, so only 1 and 3 may reach the handler.
      res.set_content(
          R"({"deliveries":[{"id":1,"data":{"foo":"bar"}},{"id":1,"data":{"foo":"bar"}},)"
          R"({"id":2,"data":{"foo":")" +
              big + R"("}},{"id":3,"data":{"n":7}}]})",
          "application/json");
    } else if (n == 2) {
      // The client has to survive this and poll again, or the third answer is never fetched.
      res.set_content("{not json", "application/json");
    } else if (n == 3) {
      // 3 was already delivered in the first answer, so a repeat must be recognised across polls
      // as well. Only 4 is new, which makes three notifications in all.
      res.set_content(R"({"deliveries":[{"id":3,"data":{"foo":"bar"}},{"id":4,"data":{"k":"v"}}]})",
                      "application/json");
    } else {
      // Holds the empty answer back for a moment, so the client does not poll in a tight loop.
      std::this_thread::sleep_for(200ms);
      res.status = 204;
    }
  });
  // Binding first makes the port known before the serving thread, which blocks in
  // listen_after_bind, is started.
  const int port = fake.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { fake.listen_after_bind(); });
  {
    App app(app_folder.path(), key, "http://127.0.0.1:" + std::to_string(port), 20);
    app.start();
    // A fourth poll shows that the client went on after the last scripted answer. The 300 ms that
    // follow give any unwanted delivery time to appear.
    ASSERT_TRUE(app.run_until([&] { return app.notifications.size() >= 3 && polls >= 4; }));
    app.run_for(300ms);
    ASSERT_EQ(app.notifications.size(), 3u);
    EXPECT_EQ(app.notifications[0].at("foo"), "bar");
    EXPECT_EQ(app.notifications[1].at("n"), "7");  // non-string JSON in its JSON spelling
    EXPECT_EQ(app.notifications[2].at("k"), "v");
    // The credential must not leak into the log, whatever went wrong along the way.
    for (const auto& line : app.lines()) EXPECT_EQ(line.find(secret), std::string::npos) << line;
  }
  // listen_after_bind returns only once the server is stopped, so the join has to come second.
  fake.stop();
  serving.join();
  std::lock_guard lock(mutex);
  ASSERT_FALSE(authorizations.empty());
  // The credential is the user id and the secret joined by a dot, already on the first poll after
  // registering.
  EXPECT_EQ(authorizations[0], "Bearer u-1." + secret);
}

}  // namespace
}  // namespace kestrum
