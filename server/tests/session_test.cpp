// The start-up check, force-logout and access endpoints, on the service with a real store.
#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

#include "build_config.h"
#include "http/settings_keys.h"
#include "test_world.h"

namespace kestrum::server::testing {
namespace {

struct SessionTest : ::testing::Test {
  TestWorld world;

  std::map<std::string, std::string> access(const std::string& email, const std::string& password,
                                            const std::string& push = "null") {
    return kv_fields(world
                         .call("access.php", "onesignal=" + push + "&barName=" + email +
                                                 "&barPassword=" + password)
                         .body);
  }
  std::string force_logout(const std::string& contact) {
    return kv_fields(world.call("force_logout.php", "contact=" + contact).body)["filename"];
  }
};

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

TEST_F(SessionTest, AccessMatchesTheEmailInAnyCaseAndAnswersNameRoleAndId) {
  for (const char* email : {"CREW%40TEST.KESTRUM", "crew%40test.kestrum", "Crew%40Test.Kestrum"}) {
    auto fields = access(email, kCrewPassword);
    EXPECT_EQ(fields["filename"], "yes") << email;
    EXPECT_EQ(fields["username"], "Ann Crew");
    EXPECT_EQ(fields["role"], "3");
    EXPECT_EQ(fields["idnum"], std::to_string(world.ids.crew));
  }
}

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

TEST_F(SessionTest, ForceLogoutSignsOutUnknownOrUnreadableIds) {
  for (const char* contact : {"999", "abc", "", "-1", "3%20OR%201%3D1", "none"}) {
    EXPECT_EQ(force_logout(contact), "no") << contact;
  }
  EXPECT_EQ(kv_fields(world.call("force_logout.php", "").body)["filename"], "no");
}

TEST_F(SessionTest, FiveFailuresInARowLockTheAddressUntilTheLockOutEnds) {
  const ThrottlePolicy policy;
  for (int i = 0; i < policy.max_failures; ++i) {
    EXPECT_EQ(access("CREW%40TEST.KESTRUM", "WRONG")["filename"], "no");
  }
  // Locked: even the right password is refused, for any spelling of the address.
  EXPECT_EQ(access("crew%40test.kestrum", kCrewPassword)["filename"], "no");
  // Other addresses are not affected.
  EXPECT_EQ(access("MOD%40TEST.KESTRUM", kCrewPassword)["filename"], "yes");
  world.clock.advance(policy.lockout_ms - 1000);
  EXPECT_EQ(access("CREW%40TEST.KESTRUM", kCrewPassword)["filename"], "no");
  world.clock.advance(2000);
  EXPECT_EQ(access("CREW%40TEST.KESTRUM", kCrewPassword)["filename"], "yes");
  // The success starts the count again: four more failures do not lock.
  for (int i = 0; i < policy.max_failures - 1; ++i) access("CREW%40TEST.KESTRUM", "WRONG");
  EXPECT_EQ(access("CREW%40TEST.KESTRUM", kCrewPassword)["filename"], "yes");
}

TEST_F(SessionTest, AFailureAfterTheLockOutLocksAgainAtOnce) {
  const ThrottlePolicy policy;
  for (int i = 0; i < policy.max_failures; ++i) access("NOBODY%40TEST.KESTRUM", "X");
  world.clock.advance(policy.lockout_ms + 1);
  access("NOBODY%40TEST.KESTRUM", "X");
  EXPECT_TRUE(login_locked(world.store->login_failures("nobody@test.kestrum"), world.clock.now_ms(),
                           policy));
}

// The request threads run logins side by side; each password check takes a while, so a
// lock read before the check would let every try of a burst through.
TEST_F(SessionTest, ABurstOfConcurrentTriesGetsNoMoreChecksThanTheLockAllows) {
  const ThrottlePolicy policy;
  constexpr int kTries = 16;
  std::latch start(kTries);
  std::vector<std::thread> threads;
  for (int i = 0; i < kTries; ++i) {
    threads.emplace_back([&] {
      start.arrive_and_wait();
      world.login->login("CREW@TEST.KESTRUM", "WRONG.1", "null");
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(world.store->login_failures("crew@test.kestrum").count, policy.max_failures);
  EXPECT_EQ(access("CREW%40TEST.KESTRUM", kCrewPassword)["filename"], "no");
}

}  // namespace
}  // namespace kestrum::server::testing
