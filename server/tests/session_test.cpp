// The start-up check, force-logout and access endpoints, on the service with a real store.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <latch>
#include <thread>
#include <vector>

#include "build_config.h"
#include "http/settings_keys.h"
#include "test_world.h"

namespace kestrum::server::testing {
namespace {

// GoogleTest builds a new fixture object for each test, so the clock, stored settings and failure
// counts that one test changes do not reach the next.
struct SessionTest : ::testing::Test {
  TestWorld world;

  // The values go into the query as they are, so callers write the e-mail percent-encoded ("%40"
  // for "@"). The request carries no client address; use access_from() where the address matters.
  std::map<std::string, std::string> access(const std::string& email, const std::string& password,
                                            const std::string& push = "null") {
    return kv_fields(world
                         .call("access.php", "onesignal=" + push + "&barName=" + email +
                                                 "&barPassword=" + password)
                         .body);
  }
  // Keeps the delay beside the parsed reply, so a test compares slow-downs as numbers instead of
  // timing them.
  struct Answer {
    std::map<std::string, std::string> fields;
    int64_t delay_ms = 0;
  };
  // Names the client because failed logins are counted per pair of e-mail and address, and
  // requests per address.
  Answer access_from(const std::string& client, const std::string& email,
                     const std::string& password) {
    const Reply reply = world.call_from(
        client, "access.php", "onesignal=null&barName=" + email + "&barPassword=" + password);
    return {kv_fields(reply.body), reply.delay_ms};
  }
  // "yes" lets the app stay signed in, "no" signs it out. A reply without the field gives "" here,
  // which fails a comparison with either.
  std::string force_logout(const std::string& contact) {
    return kv_fields(world.call("force_logout.php", "contact=" + contact).body)["filename"];
  }
};

// seed() stores no settings, so the first call shows the fallbacks: "yes" and the built-in
// version. The second shows that stored settings are read on each call, with no restart.
TEST_F(SessionTest, CheckerAnswersTheFlagAndTheCurrentVersion) {
  auto fields = kv_fields(world.call("checker.php", "").body);
  EXPECT_EQ(fields["filename"], "yes");
  EXPECT_EQ(fields["kestrum"], build::kAppVersion);
  world.store->set_setting(kVersionSetting, "1.1.0");
  world.store->set_setting(kCheckFlagSetting, "no");
  fields = kv_fields(world.call("checker.php", "").body);
  EXPECT_EQ(fields["filename"], "no");
  EXPECT_EQ(fields["kestrum"], "1.1.0");
}

// The stored spelling is mixed case, so the first two requests match it only if case is ignored.
// The role is the 3 that seed() gave this user.
TEST_F(SessionTest, AccessMatchesTheEmailInAnyCaseAndAnswersNameRoleAndId) {
  for (const char* email : {"CREW%40TEST.KESTRUM", "crew%40test.kestrum", "Crew%40Test.Kestrum"}) {
    auto fields = access(email, kCrewPassword);
    EXPECT_EQ(fields["filename"], "yes") << email;
    EXPECT_EQ(fields["username"], "Ann Crew");
    EXPECT_EQ(fields["role"], "3");
    EXPECT_EQ(fields["idnum"], std::to_string(world.ids.crew));
  }
}

// A wrong password, an unknown e-mail and a missing field must look the same to the caller, hence
// the check that the reply holds exactly one field. CREW2 has an empty stored hash, which an empty
// password must not match.
TEST_F(SessionTest, AccessRefusesWithFilenameNoAndNothingElse) {
  struct Case {
    const char* query;
  } cases[] = {
      {"onesignal=null&barName=CREW%40TEST.KESTRUM&barPassword=crew.pass1"},  // password case
      {"onesignal=null&barName=NOBODY%40TEST.KESTRUM&barPassword=CREW.PASS1"},
      {"onesignal=null&barName=CREW%40TEST.KESTRUM"},
      {"onesignal=null&barPassword=CREW.PASS1"},
      {"onesignal=null&barName=&barPassword="},
      {"onesignal=null&barName=CREW2%40TEST.KESTRUM&barPassword="},  // no password set
      {""},
  };
  for (const auto& c : cases) {
    const auto fields = kv_fields(world.call("access.php", c.query).body);
    EXPECT_EQ(fields.size(), 1u) << c.query;
    EXPECT_EQ(fields.at("filename"), "no") << c.query;
  }
}

// Walks the flag through a full turn: unset answers "yes", set answers "no", and a login clears it
// again. The same login stores the push id it was sent.
TEST_F(SessionTest, LoginClearsTheSignedOutFlagAndKeepsThePushId) {
  EXPECT_EQ(force_logout(std::to_string(world.ids.crew)), "yes");
  world.store->set_signed_out(world.ids.crew, true);
  EXPECT_EQ(force_logout(std::to_string(world.ids.crew)), "no");
  EXPECT_EQ(access("CREW%40TEST.KESTRUM", kCrewPassword, "device-42")["filename"], "yes");
  EXPECT_EQ(force_logout(std::to_string(world.ids.crew)), "yes");
  EXPECT_EQ(world.store->user(world.ids.crew)->push_id, "device-42");
  // The push service's "null" means the device has no id yet.
  access("CREW%40TEST.KESTRUM", kCrewPassword, "null");
  EXPECT_EQ(world.store->user(world.ids.crew)->push_id, "");
}

// An id that cannot be read counts as signed out, just like one that matches no user. The value
// that decodes to "3 OR 1=1" begins with a number, so reading just its leading digits could match
// a seeded user; the whole value has to be a number.
TEST_F(SessionTest, ForceLogoutSignsOutUnknownOrUnreadableIds) {
  for (const char* contact : {"999", "abc", "", "-1", "3%20OR%201%3D1", "none"}) {
    EXPECT_EQ(force_logout(contact), "no") << contact;
  }
  EXPECT_EQ(kv_fields(world.call("force_logout.php", "").body)["filename"], "no");
}

// Both addresses come from ranges reserved for documentation. What matters is that they differ,
// because the lock belongs to one e-mail at one address.
constexpr const char* kAttacker = "203.0.113.7";
constexpr const char* kVictim = "198.51.100.2";

// The default policy here is the one TestWorld gives its LoginService, so the limits below follow
// any change to the defaults.
TEST_F(SessionTest, FiveFailuresLockTheFailingAddressButNotTheVictimElsewhere) {
  const ThrottlePolicy policy;
  for (int i = 0; i < policy.max_failures; ++i) {
    EXPECT_EQ(access_from(kAttacker, "CREW%40TEST.KESTRUM", "WRONG").fields["filename"], "no");
  }
  // Locked: even the right password is refused from there, for any spelling of the e-mail.
  EXPECT_EQ(access_from(kAttacker, "crew%40test.kestrum", kCrewPassword).fields["filename"], "no");
  // The owner, from an address that has not failed, signs in.
  EXPECT_EQ(access_from(kVictim, "CREW%40TEST.KESTRUM", kCrewPassword).fields["filename"], "yes");
  // Other e-mails are not affected from the locked address.
  EXPECT_EQ(access_from(kAttacker, "MOD%40TEST.KESTRUM", kCrewPassword).fields["filename"], "yes");
  // The clock stops one second short of the lock's end, then moves to one second past it. The
  // refused try in between must not prolong the lock, or the login after it would fail.
  world.clock.advance(policy.lockout_ms - 1000);
  EXPECT_EQ(access_from(kAttacker, "CREW%40TEST.KESTRUM", kCrewPassword).fields["filename"], "no");
  world.clock.advance(2000);
  EXPECT_EQ(access_from(kAttacker, "CREW%40TEST.KESTRUM", kCrewPassword).fields["filename"], "yes");
  // The success starts the count again: four more failures do not lock.
  for (int i = 0; i < policy.max_failures - 1; ++i) {
    access_from(kAttacker, "CREW%40TEST.KESTRUM", "WRONG");
  }
  EXPECT_EQ(access_from(kAttacker, "CREW%40TEST.KESTRUM", kCrewPassword).fields["filename"], "yes");
}

// Each address fails once, so no pair of e-mail and address comes near the lock. What grows is the
// count for the e-mail over all addresses, and that count may delay an answer but not refuse it.
TEST_F(SessionTest, FailuresFromManyAddressesSlowTheAnswersDownButNeverRefuseTheOwner) {
  const ThrottlePolicy policy;
  std::vector<int64_t> delays;
  for (int i = 0; i < 12; ++i) {
    const std::string address = "192.0.2." + std::to_string(i + 1);
    const auto answer = access_from(address, "CREW%40TEST.KESTRUM", "WRONG");
    EXPECT_EQ(answer.fields.at("filename"), "no");
    delays.push_back(answer.delay_ms);
    world.clock.advance(1000);
  }
  // No delay for the first few failures, then a growing one up to the cap.
  EXPECT_EQ(delays[policy.max_failures - 1], 0);
  // Indexes start at 0: with max_failures at 5, delays[4] is the fifth failure, still undelayed,
  // and delays[5] is the sixth, the first to wait.
  EXPECT_EQ(delays[policy.max_failures], policy.first_delay_ms);
  EXPECT_TRUE(std::is_sorted(delays.begin(), delays.end()));
  EXPECT_EQ(delays.back(), policy.max_delay_ms);
  // Even with the delay at its cap, the right password from a new address gets in; the cap bounds
  // how long the owner waits.
  const auto owner = access_from(kVictim, "CREW%40TEST.KESTRUM", kCrewPassword);
  EXPECT_EQ(owner.fields.at("filename"), "yes");
  EXPECT_LE(owner.delay_ms, policy.max_delay_ms);
  // The owner's success ends the slow-down.
  EXPECT_EQ(access_from("192.0.2.99", "CREW%40TEST.KESTRUM", "WRONG").delay_ms, 0);
}

// Drives a LoginGuard directly, with a cap small enough to reach. The world lends just its store;
// time is passed in as `now`, so world.clock plays no part.
TEST(LoginGuardTest, FailureRecordsLastOnlyTheLockWindowAndStayUnderTheCap) {
  ThrottlePolicy policy;
  policy.max_records = 200;
  TestWorld world;
  LoginGuard guard(*world.store, policy);
  int64_t now = 1'000'000;
  for (int i = 0; i < 1000; ++i) {
    // admit() counts the try as it lets it in. Every e-mail here is new and adds two records, one
    // for the pair and one for the e-mail, so without trimming the cap of 200 would be passed
    // after 100 rounds.
    guard.admit("nobody" + std::to_string(i) + "@test", "10.0.0." + std::to_string(i % 200), now);
    EXPECT_LE(guard.records(), policy.max_records);
    now += 10;
  }
  now += policy.lockout_ms;
  // All earlier records are now older than the lock window, so this one call must drop them and
  // leave its own two.
  guard.admit("late@test", "10.0.0.1", now);
  EXPECT_EQ(guard.records(), 2u);  // the one pair and the one e-mail
  // A locked address stays locked while its record lives.
  for (int i = 0; i < policy.max_failures; ++i) guard.admit("late@test", "10.0.0.1", now);
  EXPECT_FALSE(guard.admit("late@test", "10.0.0.1", now + 1000).allowed);
  EXPECT_TRUE(guard.admit("late@test", "10.0.0.2", now + 1000).allowed);
}

// The local part alone fills the limit, so the decoded address is over it. Zero records shows that
// such text does not become a stored key.
TEST_F(SessionTest, AnOverlongEmailIsRefusedUncheckedAndNotRecorded) {
  const ThrottlePolicy policy;
  const std::string long_email = std::string(policy.max_email_bytes, 'a') + "%40test.kestrum";
  EXPECT_EQ(access_from(kAttacker, long_email, "X").fields["filename"], "no");
  EXPECT_EQ(world.login->guard().records(), 0u);
}

// Each case has its own client, so one budget cannot use up the other. A failed login and an
// unknown user id still answer 200, which leaves the request limit as the one source of a 429
// here.
TEST_F(SessionTest, OneAddressGetsALimitedNumberOfLoginsAndUserIdsPerMinute) {
  const RequestLimits limits;
  struct Case {
    const char* name;
    const char* client;
    int allowed;
    std::function<Reply(const std::string& client, int i)> request;
  } cases[] = {
      {"logins", "192.0.2.10", limits.logins_per_minute,
       [&](const std::string& client, int) {
         return world.call_from(client, "access.php",
                                "onesignal=null&barName=nobody%40test.kestrum&barPassword=X");
       }},
      {"different user ids", "192.0.2.11", limits.user_ids_per_minute,
       [&](const std::string& client, int i) {
         // i + 1 names a new id each time, because this budget counts different ids and not
         // requests.
         return world.call_from(client, "force_logout.php", "contact=" + std::to_string(i + 1));
       }},
  };
  for (const auto& c : cases) {
    const std::string client = c.client;
    for (int i = 0; i < c.allowed; ++i) {
      ASSERT_EQ(c.request(client, i).status, 200) << c.name << " " << i;
    }
    // The loop used indexes 0 to allowed - 1, so this is the first request over the budget.
    const Reply refused = c.request(client, c.allowed);
    EXPECT_EQ(refused.status, 429) << c.name;
    ASSERT_EQ(refused.headers.size(), 1u) << c.name;
    EXPECT_EQ(refused.headers[0].first, "Retry-After");
    const int retry_after = std::stoi(refused.headers[0].second);
    EXPECT_GT(retry_after, 0);
    EXPECT_LE(retry_after, 60);
    // Another address is not affected; the next minute starts again.
    EXPECT_EQ(c.request("192.0.2.200", c.allowed).status, 200) << c.name;
    // Waiting exactly as long as the header says must be enough; a value rounded down would fail
    // the next check.
    world.clock.advance(int64_t{retry_after} * 1000);
    EXPECT_EQ(c.request(client, c.allowed).status, 200) << c.name;
  }
  // Asking for the same user again and again is what the app does: never limited.
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(world.call_from("192.0.2.12", "force_logout.php", "contact=3").status, 200);
  }
}

TEST_F(SessionTest, ARequestWhoseCountsCannotBeReadIsAnswered503) {
  {
    // The inner block gives the connection back before the requests run. Dropping this one table
    // makes the counting fail while the rest of the database still works.
    auto c = world.store->database().acquire();
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->exec("DROP TABLE request_counts"));
  }
  // The query holds no e-mail or password, which access.php would normally answer with "no".
  // Getting 503 instead shows that the budget is read before the login is looked at.
  for (const char* endpoint : {"access.php", "force_logout.php"}) {
    const Reply refused = world.call_from("192.0.2.10", endpoint, "contact=3");
    EXPECT_EQ(refused.status, 503) << endpoint;
    EXPECT_EQ(refused.body, "database unavailable\n");
    ASSERT_EQ(refused.headers.size(), 1u) << endpoint;
    EXPECT_EQ(refused.headers[0].first, "Retry-After");
    EXPECT_EQ(refused.headers[0].second, "5");
  }
  // What no limit applies to is served as before.
  EXPECT_EQ(world.call_from("192.0.2.10", "checker.php", "").status, 200);
  // call() sends no client address, so there is nothing to count and the missing table is not
  // needed.
  EXPECT_EQ(world.call("force_logout.php", "contact=3").status, 200);
}

// The first four groups, the /64, identify the network, since a host can usually pick any address
// inside it. An IPv4 address written in IPv6 form shares the budget of its plain form.
TEST_F(SessionTest, AnIpv6ClientIsCountedByItsNetwork) {
  EXPECT_EQ(client_network("2001:db8:1:2:aaaa::1"), client_network("2001:db8:1:2:bbbb::9"));
  EXPECT_NE(client_network("2001:db8:1:2::1"), client_network("2001:db8:1:3::1"));
  EXPECT_EQ(client_network("::ffff:192.0.2.1"), "192.0.2.1");
  EXPECT_EQ(client_network("192.0.2.1"), "192.0.2.1");
}

// The request threads run logins side by side; each password check takes a while, so a
// lock read before the check would let every try of a burst through.
TEST_F(SessionTest, ABurstOfConcurrentTriesGetsNoMoreChecksThanTheLockAllows) {
  const ThrottlePolicy policy;
  constexpr int kTries = 16;
  // Holds every thread until all 16 have arrived, so the logins really overlap.
  std::latch start(kTries);
  std::vector<std::thread> threads;
  for (int i = 0; i < kTries; ++i) {
    threads.emplace_back([&] {
      start.arrive_and_wait();
      world.login->login("CREW@TEST.KESTRUM", "WRONG.1", "null", kAttacker);
    });
  }
  for (auto& t : threads) t.join();
  // All threads are joined, so the count is final: with a limit of 5, five tries are counted and
  // the other eleven are turned away uncounted. The guard's key is the lower-case e-mail, though
  // the logins used capitals.
  EXPECT_EQ(world.login->guard().failures("crew@test.kestrum", kAttacker), policy.max_failures);
  EXPECT_EQ(access_from(kAttacker, "CREW%40TEST.KESTRUM", kCrewPassword).fields["filename"], "no");
}

}  // namespace
}  // namespace kestrum::server::testing
