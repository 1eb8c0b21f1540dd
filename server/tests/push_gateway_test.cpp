// The push gateway over HTTP: credentials, long polls, delivery, routing, caps and stopping.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <future>
#include <nlohmann/json.hpp>
#include <thread>

#include "child_process.h"
#include "http/http_server.h"
#include "push/push_gateway.h"
#include "test_world.h"

namespace kestrum::server::testing {
namespace {

using Json = nlohmann::json;
// start() gives the gateway this id and register_device() sends it, so the two must agree; any
// other id is answered with 403.
constexpr const char* kAppId = "test-app";

// Gives an empty string when the key is missing or holds another type, so a bad answer fails an
// expectation instead of throwing from the JSON library.
std::string text_of(const Json& json, const char* name) {
  const auto it = json.find(name);
  return it != json.end() && it->is_string() ? it->get_ref<const std::string&>() : std::string();
}

// The credentials as a registration returns them. bearer() joins the id and the secret with a dot,
// the form the gateway expects in the Authorization header.
struct Device {
  std::string push_user_id, registration_id, secret;
  std::string bearer() const { return "Bearer " + push_user_id + "." + secret; }
};

// status stays 0 when no HTTP response came at all. json() parses without exceptions, so callers
// check is_object() before they read fields.
struct Answer {
  int status = 0;
  std::string body;
  std::string retry_after;
  Json json() const { return Json::parse(body, nullptr, false); }
};

// The world's service and a gateway on one in-process server.
class PushGatewayTest : public ::testing::Test {
 protected:
  PushGatewayTest() { start(); }
  ~PushGatewayTest() override { stop(); }

  // A wait of 25 s or an outbox check of 250 ms counts as not chosen by the test and is cut to 1 s
  // and 50 ms, so a poll with nothing to deliver ends after about a second. Other values pass
  // through, such as the 20 s of the cap test.
  void start(push::GatewayOptions options = {}) {
    options.app_id = kAppId;
    if (options.wait_seconds == 25) options.wait_seconds = 1;
    if (options.outbox_check_ms == 250) options.outbox_check_ms = 50;
    // The file lies in the world's folder, which outlives stop(). A second start() therefore finds
    // the same devices and pushes, and a child process given that folder can reach them too.
    push_store = std::make_unique<push::PushStore>(world.folder.str() + "/kestrum.db");
    gateway = std::make_unique<push::PushGateway>(*push_store, world.clock, options, nullptr);
    http = std::make_unique<HttpServer>(*world.service, HttpTuning{}, nullptr);
    // The handler reads `gateway` at each request, so the gateway has to exist until the server
    // has stopped and its thread is joined.
    http->route(
        std::string(push::kGatewayPrefix),
        [this](const std::shared_ptr<Exchange>& exchange) { gateway->handle(exchange); });
    http->on_stop([this] { gateway->stop(); });
    // Port 0 lets the system pick a free port, so tests can run side by side. Binding comes before
    // the thread starts, so the port is known by the first send().
    port = http->bind("127.0.0.1", 0).value_or(0);
    thread = std::thread([this] { http->run(); });
  }
  // A second call does nothing, because the destructor also runs after tests that stopped the
  // server themselves. The teardown order matters: the server's handlers use the gateway, and the
  // gateway holds a reference to the store, so each goes before what it uses.
  void stop() {
    if (!http) return;
    http->stop();
    thread.join();
    http.reset();
    gateway.reset();
    push_store.reset();
  }

  // Each call has its own client, which lets polls on several threads wait at once. Every method
  // other than GET is sent as a POST with a JSON body.
  Answer send(const std::string& method, const std::string& target, const std::string& body = "",
              const std::string& authorization = "") const {
    httplib::Client client("127.0.0.1", port);
    // Must stay above the longest poll wait in these tests, 20 s, or the client would give up
    // before the gateway answers.
    client.set_read_timeout(30, 0);
    httplib::Headers headers;
    if (!authorization.empty()) headers.emplace("Authorization", authorization);
    const auto result = method == "GET"
                            ? client.Get(target.c_str(), headers)
                            : client.Post(target.c_str(), headers, body, "application/json");
    if (!result) return {};
    return {result->status, result->body, result->get_header_value("Retry-After")};
  }
  // Without credentials this makes a new device; with a known device's bearer it returns that same
  // device. A failure is recorded but does not end the test, and an answer that is no JSON object
  // gives an empty Device.
  Device register_device(const std::string& authorization = "") const {
    const auto answer =
        send("POST", "/push/v1/register", Json{{"app_id", kAppId}}.dump(), authorization);
    EXPECT_EQ(answer.status, 200) << answer.body;
    const auto json = answer.json();
    if (!json.is_object()) return {};
    return {text_of(json, "push_user_id"), text_of(json, "registration_id"),
            text_of(json, "secret")};
  }
  int tag(const Device& device, const std::string& value) const {
    return send("POST", "/push/v1/tags", Json{{"tags", {{"Group", value}}}}.dump(), device.bearer())
        .status;
  }
  // Signs in through the real endpoint with the password, passing the device's id as `onesignal`,
  // which ties the device to the user. The ASSERT only leaves this helper, not the calling test.
  void login(const Device& device, int64_t user_id) {
    const auto email = world.store->user(user_id)->email;
    const auto answer =
        world.call("access.php", "onesignal=" + device.push_user_id + "&barName=" + email +
                                     "&barPassword=" + kCrewPassword);
    ASSERT_EQ(kv_fields(answer.body)["filename"], "yes") << answer.body;
  }
  // `after` is the highest delivery id the device already has and acknowledges it; 0 acknowledges
  // nothing.
  Answer poll(const Device& device, int64_t after = 0) const {
    return send("GET", "/push/v1/poll?after=" + std::to_string(after), "", device.bearer());
  }
  // The ids of the deliveries in a poll answer.
  static std::vector<int64_t> ids(const Answer& answer) {
    std::vector<int64_t> out;
    const auto json = answer.json();
    if (!json.is_object()) return out;
    for (const auto& delivery : json["deliveries"]) out.push_back(delivery["id"].get<int64_t>());
    return out;
  }
  // Calls the gateway directly, not over HTTP, and returns how many devices the push was queued
  // for.
  int64_t queue(int64_t user_id) {
    return gateway->queue(user_id, "hello", R"({"foo":"bar"})")->deliveries;
  }
  // A device of `user_id` as the app makes one: registered, signed in (as the login
  // endpoint records it, without the password check's cost), tagged.
  Device routed_device(int64_t user_id) {
    Device device = register_device();
    EXPECT_TRUE(world.store->record_login(user_id, device.push_user_id));
    // The tag is the user's id in decimal and names the same user as the login, the pair that
    // routing needs.
    EXPECT_EQ(tag(device, std::to_string(user_id)), 200);
    return device;
  }

  // Declared first so that it is destroyed last: the store's file lies in its folder, and the
  // gateway and server hold references to its clock and service.
  TestWorld world;
  std::unique_ptr<push::PushStore> push_store;
  std::unique_ptr<push::PushGateway> gateway;
  std::unique_ptr<HttpServer> http;
  std::thread thread;
  int port = 0;
};

TEST_F(PushGatewayTest, RegistrationKeepsKnownCredentialsAndRefusesOtherApps) {
  const Device first = register_device();
  EXPECT_FALSE(first.push_user_id.empty());
  EXPECT_EQ(first.secret.size(), 64u);
  const Device again = register_device(first.bearer());
  EXPECT_EQ(again.push_user_id, first.push_user_id);
  EXPECT_EQ(again.registration_id, first.registration_id);
  // A known id with a secret that is not its own is no error here: the registration still
  // succeeds, but under a new id, so the existing device is not handed over.
  Device forged = first;
  forged.secret = std::string(64, '0');
  EXPECT_NE(register_device(forged.bearer()).push_user_id, first.push_user_id);
  EXPECT_EQ(send("POST", "/push/v1/register", R"({"app_id":"other"})").status, 403);
  EXPECT_EQ(send("POST", "/push/v1/register", "{not json").status, 400);
  EXPECT_EQ(send("GET", "/push/v1/register").status, 405);
  EXPECT_EQ(send("GET", "/push/v1/elsewhere").status, 404);
}

// Who gets a push for the crew member: the tag must be backed by the device's latest login.
TEST_F(PushGatewayTest, RoutingTable) {
  const int64_t crew = world.ids.crew, other = world.ids.outsider;
  // The first three flags choose the steps taken before the push; `routes` is the expected
  // outcome.
  struct Case {
    const char* name;
    bool tagged, logged_in, other_login_after;
    bool routes;
  };
  const Case cases[] = {
      {"tag and login", true, true, false, true},
      {"tag without login", true, false, false, false},
      {"login without tag", false, true, false, false},
      {"another user signed in since", true, true, true, false},
  };
  // All cases share one world, so devices of earlier cases may also receive a later push. Only the
  // case's own device is polled, which keeps the cases apart.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Device device = register_device();
    if (c.logged_in) login(device, crew);
    if (c.tagged) {
      ASSERT_EQ(tag(device, std::to_string(crew)), 200);
    }
    if (c.other_login_after) {
      login(device, other);
      ASSERT_EQ(tag(device, std::to_string(other)), 200);
    }
    queue(crew);
    // A device without a route gets 204 only after the full wait, so each such case takes about a
    // second.
    EXPECT_EQ(poll(device).status, c.routes ? 200 : 204);
  }
}

TEST_F(PushGatewayTest, NoPollAndNoTagChangeWithoutTheSecret) {
  const Device device = routed_device(world.ids.crew);
  Device wrong = device;
  // Changes one character and keeps the length; the choice between 'a' and 'b' makes sure that it
  // really differs.
  wrong.secret[0] = wrong.secret[0] == 'a' ? 'b' : 'a';
  EXPECT_EQ(poll(wrong).status, 401);
  EXPECT_EQ(send("GET", "/push/v1/poll?after=0").status, 401);
  EXPECT_EQ(tag(wrong, "999"), 401);
  EXPECT_EQ(
      send("POST", "/push/v1/tags", R"({"tags":{"Group":"1"}})", "Bearer " + device.push_user_id)
          .status,
      401);
  // The refused calls must leave no trace: still one device, with its first tag and route.
  const auto listed = push_store->devices();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].tags.at("Group"), std::to_string(world.ids.crew));
  EXPECT_EQ(listed[0].routes_to, world.ids.crew);
}

TEST_F(PushGatewayTest, BadInputAndCaps) {
  const Device device = register_device();
  EXPECT_EQ(send("POST", "/push/v1/tags", R"({"tags":{"Group":5}})", device.bearer()).status, 400);
  EXPECT_EQ(send("POST", "/push/v1/tags", R"([1])", device.bearer()).status, 400);
  EXPECT_EQ(send("POST", "/push/v1/tags", Json{{"tags", {{"Group", std::string(300, 'x')}}}}.dump(),
                 device.bearer())
                .status,
            413);
  // Forty tags with one-character values get the same 413 as one value of 300 characters.
  Json many = Json::object();
  for (int i = 0; i < 40; ++i) many["t" + std::to_string(i)] = "v";
  EXPECT_EQ(send("POST", "/push/v1/tags", Json{{"tags", many}}.dump(), device.bearer()).status,
            413);
  EXPECT_EQ(send("GET", "/push/v1/poll?after=x1", "", device.bearer()).status, 400);
}

TEST_F(PushGatewayTest, AWaitingPollIsAnsweredWhenAPushArrives) {
  const Device device = routed_device(world.ids.crew);
  // The poll blocks, so it runs on its own thread. The loop below holds the push back until the
  // gateway counts the poll as waiting; otherwise the push could be queued first and the wake-up
  // would go untested.
  auto waiting = std::async(std::launch::async, [&] { return poll(device); });
  while (gateway->waiting() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(queue(world.ids.crew), 1);
  const Answer answer = waiting.get();
  ASSERT_EQ(answer.status, 200);
  const auto json = answer.json();
  EXPECT_EQ(json["deliveries"][0]["data"], Json({{"foo", "bar"}}));
  EXPECT_EQ(json["deliveries"][0]["message"], "hello");
  // Acknowledged by the next poll's `after`: not handed out again.
  EXPECT_EQ(poll(device, ids(answer).back()).status, 204);
}

TEST_F(PushGatewayTest, APushQueuedWhileAwayArrivesUntilItsTimeRunsOut) {
  const Device device = routed_device(world.ids.crew);
  queue(world.ids.crew);
  const Answer later = poll(device);
  EXPECT_EQ(ids(later).size(), 1u);
  // Not acknowledged: it comes again.
  EXPECT_EQ(ids(poll(device)), ids(later));
  queue(world.ids.crew);
  // Moves the world's clock 90,000,000 ms, or 25 hours, past the second push. The next poll
  // acknowledges the first, so its 204 shows that the second has expired.
  world.clock.advance(25LL * 3600 * 1000);
  EXPECT_EQ(poll(device, ids(later).back()).status, 204);
}

TEST_F(PushGatewayTest, FanOutToFiftyDevicesOfOneUser) {
  std::vector<Device> devices;
  for (int i = 0; i < 50; ++i) devices.push_back(routed_device(world.ids.crew));
  std::vector<std::future<Answer>> polls;
  for (const auto& device : devices) {
    // The lambda refers to the element inside `devices`, so the vector must not change while the
    // polls run.
    polls.push_back(std::async(std::launch::async, [&] { return poll(device); }));
  }
  while (gateway->waiting() < 50) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(queue(world.ids.crew), 50);
  for (auto& p : polls) EXPECT_EQ(ids(p.get()).size(), 1u);
}

TEST_F(PushGatewayTest, OnePollPerDeviceAndACapOnWaitingPolls) {
  stop();
  push::GatewayOptions options;
  options.max_waiting = 2;
  // Long enough that no poll runs out during the test, so every 204 below comes from a newer poll
  // or from the stop.
  options.wait_seconds = 20;
  start(options);
  const Device a = register_device(), b = register_device(), c = register_device();
  auto first = std::async(std::launch::async, [&] { return poll(a); });
  while (gateway->waiting() < 1) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  auto second = std::async(std::launch::async, [&] { return poll(a); });
  // The newer poll of the same device ends the older one.
  EXPECT_EQ(first.get().status, 204);
  // With the newer poll of `a` this fills both places of max_waiting, so the poll of `c` is
  // refused at once with 503 and a Retry-After.
  auto third = std::async(std::launch::async, [&] { return poll(b); });
  while (gateway->waiting() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const Answer refused = poll(c);
  EXPECT_EQ(refused.status, 503);
  EXPECT_FALSE(refused.retry_after.empty());
  // The app's endpoints still answer.
  EXPECT_EQ(send("GET", "/kestrum/checker.php").status, 200);
  // Stopping answers the waiting polls instead of holding the stop for the grace time.
  const auto begin = std::chrono::steady_clock::now();
  stop();
  // Five seconds is far below the 20 s wait, so the polls cannot simply have timed out.
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
  EXPECT_EQ(second.get().status, 204);
  EXPECT_EQ(third.get().status, 204);
}

TEST_F(PushGatewayTest, ARestartKeepsDevicesTagsAndUndeliveredPushes) {
  const Device device = routed_device(world.ids.crew);
  queue(world.ids.crew);
  // Store and gateway are built anew on the same file while the world lives on, so what is found
  // afterwards was read back from disk.
  stop();
  start();
  EXPECT_EQ(register_device(device.bearer()).push_user_id, device.push_user_id);
  EXPECT_EQ(ids(poll(device)).size(), 1u);
  EXPECT_EQ(push_store->devices().at(0).routes_to, world.ids.crew);
}

TEST_F(PushGatewayTest, TheAdminCommandInAnotherProcessWakesAWaitingPoll) {
  const Device device = routed_device(world.ids.crew);
  auto waiting = std::async(std::launch::async, [&] { return poll(device); });
  while (gateway->waiting() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const std::string out = world.folder.str() + "/push.out";
  // The child shares only the data folder with the gateway, so the waiting poll is woken by the
  // outbox check, which start() set to 50 ms.
  ASSERT_EQ(test_support::run_to_end(
                {KESTRUM_SERVER_BINARY, "--data", world.folder.str(), "push",
                 std::to_string(world.ids.crew), "--field", "foo=bar", "--field", "n=7"},
                out),
            0);
  const Answer answer = waiting.get();
  ASSERT_EQ(answer.status, 200);
  // Field values from the command line arrive as strings, so n=7 comes back as "7".
  EXPECT_EQ(answer.json()["deliveries"][0]["data"], Json({{"foo", "bar"}, {"n", "7"}}));
}

}  // namespace
}  // namespace kestrum::server::testing
