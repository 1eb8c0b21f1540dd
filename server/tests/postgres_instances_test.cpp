// Instances side by side on one PostgreSQL database, and a database that is wrong, missing
// or goes away. Run by tests/with_postgres in a throw-away cluster.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <thread>

#include "child_process.h"
#include "demo/demo_seed.h"
#include "http/project_facts.h"
#include "photos/photo_digest.h"
#include "postgres_support.h"
#include "server_process.h"
#include "test_world.h"

namespace kestrum::server::testing {
namespace {

using Json = nlohmann::json;
constexpr const char* kAppId = "instances-test";

struct Instance {
  ServerProcess process;
  int port = 0;
  std::vector<std::pair<std::string, std::string>> accounts;  // e-mail, password by role

  bool start(const std::string& conninfo, bool demo = false) {
    std::vector<std::string> args = {
        "--database",    conninfo,        "--listen", "127.0.0.1:0",         "--quiet",
        "--trust-proxy", "--push-app-id", kAppId,     "--push-wait-seconds", "20"};
    if (demo) args.push_back("--demo");
    if (!process.start(args)) return false;
    const auto first = process.read_line(30000);
    std::smatch m;
    static const std::regex kAddress(R"(^http://127\.0\.0\.1:([0-9]+)$)");
    if (!first || !std::regex_match(*first, m, kAddress)) return false;
    port = std::stoi(m[1].str());
    static const std::regex kAccount(R"(demo account: role ([0-9]+)\s+(\S+)\s+password\s+(\S+))");
    while (demo && accounts.size() < 3) {
      const auto line = process.read_line(5000);
      if (!line || !std::regex_search(*line, m, kAccount)) break;
      accounts.emplace_back(m[2].str(), m[3].str());
    }
    return true;
  }

  // A request as it arrives from the client address `from` through a proxy.
  httplib::Result get(const std::string& target, const std::string& from = "192.0.2.1",
                      const std::string& authorization = "") const {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(30, 0);
    httplib::Headers headers{{"X-Forwarded-For", from}};
    if (!authorization.empty()) headers.emplace("Authorization", authorization);
    return client.Get(target.c_str(), headers);
  }
  httplib::Result post(const std::string& target, const std::string& body, const std::string& type,
                       const std::string& from = "192.0.2.1",
                       const std::string& authorization = "") const {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(30, 0);
    httplib::Headers headers{{"X-Forwarded-For", from}};
    if (!authorization.empty()) headers.emplace("Authorization", authorization);
    return client.Post(target.c_str(), headers, body, type.c_str());
  }
};

std::string field(const httplib::Result& result, const std::string& name) {
  if (!result) return "<no answer>";
  return kv_fields(result->body)[name];
}

std::string percent(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '@') {
      out += "%40";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// A project running today with one of its crew: what the write tests write to.
struct RunningProject {
  int64_t project = 0;
  int64_t crew = 0;
  std::string today;
};

std::optional<RunningProject> running_project(Store& store) {
  const SystemWallClock clock;
  const CivilDate today = local_date(clock.now_ms());
  for (const auto& user : store.users()) {
    if (user.role != 3) continue;
    for (const auto& master : store.masters_of(user.id)) {
      for (const auto& day : store.days_of(user.id, master.id, Period::kLive, today.key())) {
        for (const auto& p :
             store.projects_of(user.id, master.id, day.id, Period::kLive, today.key())) {
          const auto days = project_facts(store, p, today).days;
          if (std::find(days.begin(), days.end(), today) != days.end()) {
            return RunningProject{p.id, user.id, today.key()};
          }
        }
      }
    }
  }
  return std::nullopt;
}

class TwoInstancesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!postgres_run()) GTEST_SKIP() << "not in a PostgreSQL run: use tests/with_postgres";
    conninfo = fresh_postgres_schema();
    ASSERT_TRUE(a.start(conninfo, /*demo=*/true));
    ASSERT_TRUE(b.start(conninfo));
    ASSERT_EQ(a.accounts.size(), 3u);
    std::string error;
    data = DataFolder::open(folder.str(), &error, conninfo, 2);
    ASSERT_TRUE(data) << error;
  }

  std::string conninfo;
  Instance a, b;
  TempFolder folder;
  DataFolder data;
};

TEST_F(TwoInstancesTest, ALoginRefusedFiveTimesThroughOneIsLockedOnTheOther) {
  const auto& [email, password] = a.accounts[2];
  const std::string wrong =
      "/kestrum/access.php?onesignal=null&barName=" + percent(email) + "&barPassword=WRONG.ONE";
  for (int i = 0; i < 5; ++i) EXPECT_EQ(field(a.get(wrong, "203.0.113.9"), "filename"), "no");
  const std::string right =
      "/kestrum/access.php?onesignal=null&barName=" + percent(email) + "&barPassword=" + password;
  // Locked for that address on B as well, right password or not...
  EXPECT_EQ(field(b.get(right, "203.0.113.9"), "filename"), "no");
  // ...and only for that address.
  EXPECT_EQ(field(b.get(right, "198.51.100.20"), "filename"), "yes");
}

TEST_F(TwoInstancesTest, AnAddressThatSpentItsBudgetOnOneIsRefusedOnTheOther) {
  // The budgets are per minute of the wall clock: start early in one, so that it lasts.
  using namespace std::chrono;
  const auto into_minute = system_clock::now().time_since_epoch() % minutes(1);
  if (into_minute > seconds(40)) std::this_thread::sleep_for(minutes(1) - into_minute);
  const RequestLimits limits;
  struct Case {
    const char* name;
    const char* client;
    int budget;
    std::function<std::string(int i)> target;
  } cases[] = {
      {"logins", "203.0.113.30", limits.logins_per_minute,
       [](int i) {
         // A new e-mail each time, so no slow-down comes into it.
         return "/kestrum/access.php?onesignal=null&barPassword=X&barName=n" + std::to_string(i) +
                "%40test.kestrum";
       }},
      {"different user ids", "203.0.113.31", limits.user_ids_per_minute,
       [](int i) { return "/kestrum/master_list.php?idNum=" + std::to_string(i + 1); }},
  };
  for (const auto& c : cases) {
    for (int i = 0; i < c.budget; ++i) {
      const auto spent = a.get(c.target(i), c.client);
      ASSERT_TRUE(spent) << c.name;
      ASSERT_EQ(spent->status, 200) << c.name << " " << i;
    }
    const auto refused = b.get(c.target(c.budget), c.client);
    ASSERT_TRUE(refused) << c.name;
    EXPECT_EQ(refused->status, 429) << c.name;
    EXPECT_FALSE(refused->get_header_value("Retry-After").empty()) << c.name;
    // Another address on B is served.
    const auto other = b.get(c.target(c.budget), "198.51.100.40");
    ASSERT_TRUE(other) << c.name;
    EXPECT_EQ(other->status, 200) << c.name;
  }
  // A user id the address named on A is still free on B.
  const auto known = b.get(cases[1].target(0), cases[1].client);
  ASSERT_TRUE(known);
  EXPECT_EQ(known->status, 200);
}

TEST_F(TwoInstancesTest, WhatOneWritesTheOtherServesByteForByte) {
  const auto running = running_project(*data.store);
  ASSERT_TRUE(running);
  const std::string project = std::to_string(running->project);
  const std::string crew = std::to_string(running->crew);
  // An update through A, read back through B.
  const auto update = a.post(
      "/kestrum/update_quantity.php?status=feedback&quantity=written%20on%20A&idName=" + crew +
          "&days=" + running->today + "&projectid=" + project,
      "cd=7", "application/x-www-form-urlencoded");
  ASSERT_TRUE(update);
  ASSERT_EQ(update->status, 200) << update->body;
  const auto report =
      b.get("/kestrum/report_record.php?projectid=" + project + "&idName=" + crew + "&roles=3");
  ASSERT_TRUE(report);
  EXPECT_NE(report->body.find("written on A"), std::string::npos) << report->body;
  // An upload through B, served by A with the same bytes.
  const std::string jpeg = tiny_jpeg(33);
  const auto upload =
      b.post("/kestrum/upload-multipart-v2.php?cd=1&pd=P&user_id=photos&project_id=" + project +
                 "&barName=shot.jpg",
             jpeg, "image/jpeg");
  ASSERT_TRUE(upload);
  ASSERT_EQ(field(upload, "status"), "yes") << upload->body;
  std::string file;
  for (const auto& photo : data.store->photos(running->project, PhotoKind::kGallery)) {
    if (photo.digest == photo_digest(jpeg)) file = photo.file;
  }
  ASSERT_FALSE(file.empty());
  const auto served = a.get("/kestrum/photos/" + file);
  ASSERT_TRUE(served);
  EXPECT_EQ(served->status, 200);
  EXPECT_EQ(served->body, jpeg);
  EXPECT_EQ(served->get_header_value("Content-Type"), "image/jpeg");
}

TEST_F(TwoInstancesTest, APushQueuedThroughOneReachesADeviceStreamingFromTheOther) {
  const auto registered =
      b.post("/push/v1/register", Json{{"app_id", kAppId}}.dump(), "application/json");
  ASSERT_TRUE(registered);
  ASSERT_EQ(registered->status, 200) << registered->body;
  const Json device = Json::parse(registered->body);
  const std::string bearer = "Bearer " + device["push_user_id"].get<std::string>() + "." +
                             device["secret"].get<std::string>();
  // Signed in through A from this device: the login backs its Group tag.
  const auto& [email, password] = a.accounts[2];
  const auto login =
      a.get("/kestrum/access.php?onesignal=" + device["push_user_id"].get<std::string>() +
            "&barName=" + percent(email) + "&barPassword=" + password);
  ASSERT_EQ(field(login, "filename"), "yes");
  const auto user_id = data.store->user_by_email(email)->id;
  const auto tags =
      b.post("/push/v1/tags", Json{{"tags", {{"Group", std::to_string(user_id)}}}}.dump(),
             "application/json", "192.0.2.1", bearer);
  ASSERT_TRUE(tags);
  ASSERT_EQ(tags->status, 200);
  // The device waits on B; the push goes in through A's database.
  std::atomic<bool> answered{false};
  std::string body;
  int status = 0;
  std::thread poll([&] {
    const auto result = b.get("/push/v1/poll?after=0", "192.0.2.1", bearer);
    if (result) {
      status = result->status;
      body = result->body;
    }
    answered = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(answered);
  const auto start = std::chrono::steady_clock::now();
  const auto pushed = run_server_command(
      {"--database", conninfo, "push", std::to_string(user_id), "--message", "From A"});
  EXPECT_EQ(pushed.status, 0) << pushed.out;
  poll.join();
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(status, 200);
  EXPECT_NE(body.find("From A"), std::string::npos) << body;
  // Long before the poll's own end (20 s): woken by the push.
  EXPECT_LT(waited, std::chrono::seconds(10));
}

TEST_F(TwoInstancesTest, KillingOneUnderAWriteLoadLosesNoAnsweredWrite) {
  const auto running = running_project(*data.store);
  ASSERT_TRUE(running);
  const std::string target =
      "/kestrum/upload-multipart-v2.php?cd=1&pd=P&user_id=photos&project_id=" +
      std::to_string(running->project) + "&barName=load.jpg";
  std::mutex mutex;
  std::vector<int> answered;  // the shades whose upload was answered as stored
  std::atomic<int> next{0};
  std::vector<std::thread> clients;
  for (int t = 0; t < 4; ++t) {
    clients.emplace_back([&, t] {
      for (;;) {
        const int shade = next++;
        if (shade >= 250) return;
        const Instance& via = t % 2 == 0 ? a : b;
        // Each client its own network, so no per-address limit is reached.
        const auto result = via.post(target, tiny_jpeg(static_cast<unsigned char>(shade)),
                                     "image/jpeg", "10." + std::to_string(shade) + ".0.1");
        if (result && result->status == 200 && field(result, "status") == "yes") {
          std::lock_guard lock(mutex);
          answered.push_back(shade);
        }
      }
    });
  }
  // Killed mid-way, once the load is well under way, however fast the machine is.
  for (int i = 0; i < 600; ++i) {
    {
      std::lock_guard lock(mutex);
      if (answered.size() >= 40) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  a.process.kill_now();
  for (auto& c : clients) c.join();
  ASSERT_GT(answered.size(), 20u);
  std::set<std::string> recorded;
  for (const auto& photo : data.store->photos(running->project, PhotoKind::kGallery)) {
    recorded.insert(photo.digest);
  }
  for (const int shade : answered) {
    EXPECT_EQ(recorded.count(photo_digest(tiny_jpeg(static_cast<unsigned char>(shade)))), 1u)
        << "answered upload " << shade << " is not recorded";
    EXPECT_TRUE(data.photos->read([&] {
      for (const auto& p : data.store->photos(running->project, PhotoKind::kGallery)) {
        if (p.digest == photo_digest(tiny_jpeg(static_cast<unsigned char>(shade)))) return p.file;
      }
      return std::string();
    }()))
        << "the bytes of upload " << shade << " are missing";
  }
  // B served on through it all.
  const auto health = b.get("/healthz");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
}

TEST(InstancesStartedTogetherTest, TwoWithTheDemoSeedItOnce) {
  if (!postgres_run()) GTEST_SKIP() << "not in a PostgreSQL run: use tests/with_postgres";
  const std::string conninfo = fresh_postgres_schema();
  Instance a, b;
  bool a_up = false, b_up = false;
  std::thread starting([&] { a_up = a.start(conninfo, /*demo=*/true); });
  b_up = b.start(conninfo, /*demo=*/true);
  starting.join();
  ASSERT_TRUE(a_up && b_up);
  EXPECT_EQ(a.accounts, b.accounts);
  TempFolder folder;
  std::string error;
  DataFolder data = DataFolder::open(folder.str(), &error, conninfo, 2);
  ASSERT_TRUE(data) << error;
  // As many users and events as one seeding makes.
  TempFolder reference_folder;
  DataFolder reference = DataFolder::open(reference_folder.str(), &error);
  ASSERT_TRUE(reference) << error;
  const SystemWallClock clock;
  ASSERT_TRUE(seed_demo(*reference.store, *reference.photos, clock, &error)) << error;
  EXPECT_EQ(data.store->users().size(), reference.store->users().size());
  const auto moderator = demo_accounts(*reference.store)[0].id;
  EXPECT_EQ(data.store->masters_of(moderator).size(),
            reference.store->masters_of(moderator).size());
}

// Runs the binary with stderr captured; the status and what it wrote there.
RunResult run_with_stderr(const std::vector<std::string>& args, const std::string& stderr_path) {
  test_support::ChildProcess command;
  RunResult result;
  std::vector<std::string> argv = {server_binary()};
  argv.insert(argv.end(), args.begin(), args.end());
  if (!command.start(argv, stderr_path)) return result;
  command.close_stdin();
  command.read_to_end(60000);
  result.status = command.stop(60000);
  std::ifstream in(stderr_path);
  std::stringstream text;
  text << in.rdbuf();
  result.out = text.str();
  return result;
}

class BadDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!postgres_run()) GTEST_SKIP() << "not in a PostgreSQL run: use tests/with_postgres";
  }
  TempFolder folder;
};

TEST_F(BadDatabaseTest, AWrongOrUnreachableDatabaseStopsTheStartWithTheReason) {
  struct Case {
    std::string database;
    std::string says;
  };
  const std::vector<Case> cases = {
      {"postgresql://[::1", "not a PostgreSQL connection string"},
      {"dbname=x nonsense=1", "not a PostgreSQL connection string"},
      {"postgresql://someone:secret@127.0.0.1/x", "holds a password"},
      {"host=127.0.0.1 port=1 dbname=x", "cannot connect to postgresql"},
      {"/var/lib/kestrum.db", "wants a PostgreSQL connection string"},
  };
  for (const auto& c : cases) {
    const auto result = run_with_stderr({"--database", c.database, "--listen", "127.0.0.1:0"},
                                        folder.str() + "/err");
    EXPECT_EQ(result.status, 1) << c.database;
    EXPECT_NE(result.out.find(c.says), std::string::npos) << c.database << ": " << result.out;
    // The password never shows, whatever the string.
    EXPECT_EQ(result.out.find("secret"), std::string::npos) << result.out;
  }
}

// Stops or starts the throw-away cluster the tests run in.
bool cluster(const char* action) {
  const char* version = std::getenv("PGVERSION");
  if (!version) return false;
  const std::string command = std::string("pg_ctlcluster ") + version + " regress " + action +
                              (std::string(action) == "stop" ? " -m fast" : "") +
                              " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

TEST_F(BadDatabaseTest, ADatabaseThatGoesAwayIsAnswered503AndServedAgainOnceBack) {
  const std::string conninfo = fresh_postgres_schema();
  Instance server;
  ASSERT_TRUE(server.start(conninfo, /*demo=*/true));
  ASSERT_EQ(server.get("/healthz")->status, 200);
  const auto& [email, password] = server.accounts[2];
  const std::string login =
      "/kestrum/access.php?onesignal=null&barName=" + percent(email) + "&barPassword=" + password;
  ASSERT_EQ(field(server.get(login), "filename"), "yes");

  std::string error;
  DataFolder data = DataFolder::open(folder.str(), &error, conninfo, 2);
  ASSERT_TRUE(data) << error;
  const auto running = running_project(*data.store);
  ASSERT_TRUE(running);
  const std::string update =
      "/kestrum/update_quantity.php?status=feedback&quantity=" +
      std::string("sent%20while%20away") + "&idName=" + std::to_string(running->crew) +
      "&days=" + running->today + "&projectid=" + std::to_string(running->project);
  const std::string report =
      "/kestrum/report_record.php?projectid=" + std::to_string(running->project) +
      "&idName=" + std::to_string(running->crew) + "&roles=3";

  ASSERT_TRUE(cluster("stop"));
  const auto lost = server.post(update, "cd=7", "application/x-www-form-urlencoded");
  ASSERT_TRUE(lost);
  EXPECT_EQ(lost->status, 503) << lost->body;
  const auto health = server.get("/healthz");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 503);
  const auto refused = server.get(login);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 503) << refused->body;
  EXPECT_FALSE(refused->get_header_value("Retry-After").empty());
  const auto checker = server.get("/kestrum/checker.php");
  ASSERT_TRUE(checker);
  EXPECT_EQ(checker->status, 503);

  ASSERT_TRUE(cluster("start"));
  bool back = false;
  for (int i = 0; i < 100 && !back; ++i) {
    const auto again = server.get("/healthz");
    back = again && again->status == 200;
    if (!back) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(back);
  EXPECT_EQ(field(server.get(login), "filename"), "yes");
  EXPECT_EQ(server.get("/kestrum/checker.php")->status, 200);
  // The operator sees which database it was and what went wrong meanwhile.
  const auto healthz = server.get("/healthz");
  EXPECT_NE(healthz->body.find("database: postgresql"), std::string::npos) << healthz->body;
  const auto metrics = server.get("/metrics");
  ASSERT_TRUE(metrics);
  EXPECT_NE(metrics->body.find("kestrum_database_info{backend=\"postgresql\"} 1\n"),
            std::string::npos);
  EXPECT_EQ(metrics->body.find("kestrum_database_connect_failures_total 0\n"), std::string::npos);
  EXPECT_NE(metrics->body.find("kestrum_database_connections_max 16\n"), std::string::npos);
  // The write refused while the database was away is not there, and one now is.
  const auto before = server.get(report);
  ASSERT_TRUE(before);
  EXPECT_EQ(before->body.find("sent while away"), std::string::npos) << before->body;
  ASSERT_EQ(server.post(update, "cd=7", "application/x-www-form-urlencoded")->status, 200);
  EXPECT_NE(server.get(report)->body.find("sent while away"), std::string::npos);
}

}  // namespace
}  // namespace kestrum::server::testing
