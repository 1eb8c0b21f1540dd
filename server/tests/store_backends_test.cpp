// The store's behaviour on each back end, from one table of cases: SQLite always, and
// PostgreSQL in a run of tests/with_postgres (a throw-away cluster).
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "auth/login_guard.h"
#include "auth/request_limiter.h"
#include "db/postgres.h"
#include "postgres_support.h"
#include "push/push_store.h"
#include "store/schema.h"
#include "test_world.h"

namespace kestrum::server::testing {
namespace {

struct BackendCase {
  std::string name;
  TestWorld::Backend backend;
};

std::vector<BackendCase> backends() {
  std::vector<BackendCase> all = {{"sqlite", TestWorld::Backend::kSqlite}};
  if (postgres_run()) all.push_back({"postgresql", TestWorld::Backend::kPostgres});
  return all;
}

class StoreBackendTest : public ::testing::TestWithParam<BackendCase> {
 protected:
  StoreBackendTest() : world(GetParam().backend) {}

  // Runs `work` on `threads` threads at once.
  template <typename Work>
  static void at_once(int threads, Work work) {
    std::atomic<bool> go{false};
    std::vector<std::thread> running;
    for (int i = 0; i < threads; ++i) {
      running.emplace_back([&, i] {
        while (!go) std::this_thread::yield();
        work(i);
      });
    }
    go = true;
    for (auto& t : running) t.join();
  }

  TestWorld world;
};

TEST_P(StoreBackendTest, RecordsReadBackAsWritten) {
  Store& store = *world.store;
  // Settings are replaced, not added.
  ASSERT_TRUE(store.set_setting("version", "1.0"));
  ASSERT_TRUE(store.set_setting("version", "2.0"));
  EXPECT_EQ(store.setting("version"), "2.0");
  EXPECT_EQ(store.setting("missing"), std::nullopt);
  // E-mail addresses are one account in any case.
  EXPECT_EQ(store.user_by_email("crew@test.kestrum")->id, world.ids.crew);
  EXPECT_EQ(store.add_user({"CREW@TEST.KESTRUM", "", "Copy", 3}), std::nullopt);
  // A user's newest notification first; ids grow.
  const auto first = store.add_notification(world.ids.crew, "<p>one</p>", 1000);
  const auto second = store.add_notification(world.ids.crew, "<p>two</p>", 2000);
  ASSERT_TRUE(first && second);
  EXPECT_GT(*second, *first);
  const auto notes = store.notifications(world.ids.crew);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].html, "<p>two</p>");
  // An overview and a day value are replaced by the next of the same key.
  ASSERT_TRUE(store.set_overview(world.ids.master, {"A", "<b>a</b>"}));
  ASSERT_TRUE(store.set_overview(world.ids.master, {"B", "<b>b</b>"}));
  EXPECT_EQ(store.overview(world.ids.master)->title, "B");
  EXPECT_FALSE(store.set_overview(999999, {"X", "x"}));
  DayValueUpdate update{world.ids.running_project,
                        {"2025-03-14", "sku", "Cola", "3"},
                        world.ids.crew,
                        "Ann Crew",
                        "12",
                        5};
  ASSERT_TRUE(store.save_day_value(update));
  update.value.value = "4";
  ASSERT_TRUE(store.save_day_value(update));
  const auto values = store.day_values(world.ids.running_project);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].value, "4");
  // Text keeps every byte it may hold.
  const std::string text = "caf\xC3\xA9 'quoted' ? \"and\" \\ $1";
  ASSERT_TRUE(store.set_setting("text", text));
  EXPECT_EQ(store.setting("text"), text);
}

TEST_P(StoreBackendTest, PhotosKeepTheirBytesAndAreListedForTheSweep) {
  const std::string bytes = tiny_jpeg(7) + std::string("\0\xff", 2);
  const auto name = world.photos->save(bytes);
  ASSERT_TRUE(name);
  EXPECT_TRUE(PhotoStore::valid_name(*name));
  EXPECT_EQ(world.photos->read(*name), bytes);
  EXPECT_EQ(world.photos->read("../kestrum.db"), std::nullopt);
  const auto listed = world.photos->entries();
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].name, *name);
  world.photos->remove(*name);
  EXPECT_EQ(world.photos->read(*name), std::nullopt);
}

TEST_P(StoreBackendTest, ConcurrentAssignmentsEachGetTheirOwnPosition) {
  std::vector<int64_t> users;
  for (int i = 0; i < 8; ++i) {
    users.push_back(*world.store->add_user({"U" + std::to_string(i) + "@X.Y", "", "U", 3}));
  }
  std::atomic<int> failed{0};
  at_once(8, [&](int i) {
    if (!world.store->assign(world.ids.future_project, users[static_cast<size_t>(i)])) ++failed;
  });
  EXPECT_EQ(failed, 0);
  const auto team = world.store->team(world.ids.future_project);
  std::set<int64_t> members;
  for (const auto& m : team.members) members.insert(m.id);
  for (const int64_t id : users) EXPECT_EQ(members.count(id), 1u);
}

TEST_P(StoreBackendTest, OnePhotoArrivingManyTimesAtOnceIsRecordedOnce) {
  std::atomic<int> added{0}, already{0}, failed{0};
  at_once(8, [&](int i) {
    PhotoRecord photo;
    photo.file = PhotoStore::new_name();
    photo.kind = PhotoKind::kGallery;
    photo.project_id = world.ids.running_project;
    photo.created_ms = 1000 + i;
    photo.digest = std::string(64, 'a');
    switch (world.store->add_photo(photo)) {
      case PhotoAdded::kAdded:
        ++added;
        break;
      case PhotoAdded::kAlreadyStored:
        ++already;
        break;
      case PhotoAdded::kFailed:
        ++failed;
        break;
    }
  });
  EXPECT_EQ(added, 1);
  EXPECT_EQ(already, 7);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(world.store->photos(world.ids.running_project, PhotoKind::kGallery).size(), 1u);
}

TEST_P(StoreBackendTest, LoginFailuresAtOnceAreEachCountedSoTheLockHolds) {
  const ThrottlePolicy policy;
  LoginGuard guard(*world.store, policy);
  std::atomic<int> allowed{0};
  at_once(12, [&](int) {
    if (guard.admit("crew@test.kestrum", "198.51.100.7", 1'000'000).allowed) ++allowed;
  });
  EXPECT_EQ(allowed, policy.max_failures);
  EXPECT_EQ(guard.failures("crew@test.kestrum", "198.51.100.7"), policy.max_failures);
  // A second guard, as another instance on the same database has, sees the same lock.
  LoginGuard other(*world.store, policy);
  EXPECT_FALSE(other.admit("crew@test.kestrum", "198.51.100.7", 1'000'500).allowed);
  EXPECT_TRUE(other.admit("crew@test.kestrum", "198.51.100.8", 1'000'500).allowed);
}

// Two limiters on one store are two instances on one database: one budget between them.
TEST_P(StoreBackendTest, RequestBudgetsAtOnceAreSpentOneByOneAndSharedByEveryLimiter) {
  RequestLimits limits;
  limits.logins_per_minute = 5;
  limits.user_ids_per_minute = 3;
  RequestLimiter one(*world.store, limits);
  RequestLimiter other(*world.store, limits);
  auto either = [&](int i) -> RequestLimiter& { return i % 2 ? one : other; };
  constexpr int64_t kMinute = 60'000;
  const int64_t now = 29'000'000 * kMinute + 30'000;  // half-way through a minute
  std::atomic<int> admitted{0}, refused{0}, unknown{0};
  at_once(16, [&](int i) {
    const auto wait = either(i).admit("192.0.2.1", RequestLimiter::Kind::kLogin, now);
    ++(!wait ? unknown : *wait == 0 ? admitted : refused);
  });
  EXPECT_EQ(admitted, limits.logins_per_minute);
  EXPECT_EQ(refused, 16 - limits.logins_per_minute);
  EXPECT_EQ(unknown, 0);
  // Refused until the minute ends; uploads and another address have budgets of their own.
  EXPECT_EQ(other.admit("192.0.2.1", RequestLimiter::Kind::kLogin, now + 10'500), 20);
  EXPECT_EQ(one.admit("192.0.2.1", RequestLimiter::Kind::kUpload, now), 0);
  EXPECT_EQ(one.admit("192.0.2.2", RequestLimiter::Kind::kLogin, now), 0);

  // Four ids named four times each, at once: three ids are counted, and every request
  // naming one of them goes ahead; the fourth id is refused every time.
  std::atomic<int> admitted_by_id[4] = {};
  at_once(16, [&](int i) {
    if (either(i).admit_user_id("192.0.2.1", i % 4 + 1, now) == 0) ++admitted_by_id[i % 4];
  });
  int counted = 0;
  for (const auto& n : admitted_by_id) {
    EXPECT_TRUE(n == 0 || n == 4) << n;
    counted += n == 4;
  }
  EXPECT_EQ(counted, limits.user_ids_per_minute);

  // The next minute starts again; the one after that drops the counts of the first.
  auto rows_of_minute = [&](int64_t at_ms) {
    auto c = world.store->database().acquire();
    db::Statement st(*c, "SELECT COUNT(*) FROM request_counts WHERE minute = ?");
    st.bind(1, at_ms / kMinute);
    return st.next_row() ? st.integer(0) : -1;
  };
  EXPECT_EQ(rows_of_minute(now), 4);  // logins and uploads of .1, logins of .2, user ids of .1
  EXPECT_EQ(one.admit("192.0.2.1", RequestLimiter::Kind::kLogin, now + kMinute), 0);
  EXPECT_EQ(one.admit_user_id("192.0.2.1", 4, now + kMinute), 0);
  EXPECT_EQ(other.admit("192.0.2.1", RequestLimiter::Kind::kLogin, now + 2 * kMinute), 0);
  EXPECT_EQ(rows_of_minute(now), 0);
  EXPECT_EQ(rows_of_minute(now + kMinute), 2);
}

TEST_P(StoreBackendTest, APushReachesTheDevicesOfItsUserOnly) {
  push::PushStore pushes(world.store->shared_database());
  const auto mine = pushes.create_device(1);
  const auto theirs = pushes.create_device(1);
  ASSERT_TRUE(mine && theirs);
  ASSERT_EQ(pushes.set_tags(mine->device_id, {{"Group", std::to_string(world.ids.crew)}}),
            push::TagResult::kStored);
  // A tag the device's logins do not back routes nothing.
  ASSERT_EQ(pushes.set_tags(theirs->device_id, {{"Group", std::to_string(world.ids.crew)}}),
            push::TagResult::kStored);
  ASSERT_TRUE(world.store->record_login(world.ids.crew, mine->push_user_id));
  ASSERT_TRUE(world.store->record_login(world.ids.client, theirs->push_user_id));
  const auto queued = pushes.queue(world.ids.crew, "hello", "{\"a\":\"b\"}", 10, 1000);
  ASSERT_TRUE(queued);
  EXPECT_EQ(queued->deliveries, 1);
  const auto got = pushes.deliveries(mine->device_id, 0, 11, 10);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].message, "hello");
  EXPECT_TRUE(pushes.deliveries(theirs->device_id, 0, 11, 10).empty());
  EXPECT_EQ(pushes.last_outbox_id(), queued->outbox_id);
  EXPECT_EQ(pushes.devices_reached(queued->outbox_id - 1, queued->outbox_id),
            std::vector<int64_t>{mine->device_id});
  // Too many tags roll back to the ones the device had.
  std::map<std::string, std::string> many;
  for (int i = 0; i < 200; ++i) many["t" + std::to_string(i)] = "v";
  EXPECT_EQ(pushes.set_tags(mine->device_id, many), push::TagResult::kTooMany);
  EXPECT_EQ(pushes.devices()[0].tags.size(), 1u);
}

TEST_P(StoreBackendTest, ADatabaseOfANewerSchemaIsRefusedWithTheReason) {
  auto c = world.store->database().acquire();
  ASSERT_TRUE(c);
  const std::string bump =
      c->dialect() == db::Dialect::kSqlite
          ? "PRAGMA user_version = " + std::to_string(kSchemaVersion + 1)
          : "UPDATE schema_version SET version = " + std::to_string(kSchemaVersion + 1);
  ASSERT_TRUE(c->exec(bump.c_str()));
  std::string error;
  EXPECT_FALSE(SqlStore::open(world.store->shared_database(), &error));
  EXPECT_NE(error.find("newer than this server's"), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreBackendTest, ::testing::ValuesIn(backends()),
                         [](const auto& backend) { return backend.param.name; });

}  // namespace
}  // namespace kestrum::server::testing
