// Moving a deployment: the demo exported from SQLite, imported into PostgreSQL and back,
// answers every endpoint with the same bytes, photos included; a cut or altered export
// leaves the target as it was.
#include <gtest/gtest.h>

#include <sstream>

#include "auth/password.h"
#include "cli/transfer.h"
#include "demo/demo_seed.h"
#include "postgres_support.h"
#include "test_world.h"

namespace kestrum::server::testing {
namespace {

// One deployment: its data, on SQLite in a folder or PostgreSQL in a schema of its own,
// with the service over it, on a clock that stands still.
struct Deployment {
  // The clock is fixed at 11:30 local time on 4 June 2025, so two deployments answer as of the
  // same moment. The data folder must be open before the login service and the service are made,
  // because both are handed its store.
  explicit Deployment(bool postgres) : clock(local_wall_ms(CivilDate{2025, 6, 4}, 11, 30)) {
    PasswordHasher::init();
    std::string error;
    data = DataFolder::open(folder.str(), &error, postgres ? fresh_postgres_schema() : "", 4);
    EXPECT_TRUE(data) << error;
    login = std::make_unique<LoginService>(*data.store, clock, ThrottlePolicy{});
    service = std::make_unique<Service>(
        ServiceContext{*data.store, *data.photos, clock, *login, "http://photos.test"});
  }

  // Status, content type and body are joined into one string, so comparing two answers compares
  // all three. The service is called directly, without HTTP, and a query that does not parse is
  // sent as one with no fields.
  std::string call(const std::string& endpoint, const std::string& query) {
    const auto fields = FormFields::parse(query);
    const Reply reply = service->handle(endpoint, Call{fields ? *fields : FormFields{}, "", ""});
    return std::to_string(reply.status) + " " + reply.content_type + "\n" + reply.body;
  }

  // Every read the app makes, for every user, event, day and project, and every photo.
  std::map<std::string, std::string> answers() {
    // The key is the request itself, so a project reached through two users has its KPI asked
    // twice but kept once. The size of the map therefore counts distinct requests.
    std::map<std::string, std::string> out;
    const auto ask = [&](const std::string& endpoint, const std::string& query) {
      out[endpoint + "?" + query] = call(endpoint, query);
    };
    Store& store = *data.store;
    // The day comes from the deployment's own clock and not from the machine's, so the split into
    // live and past does not depend on when the test runs.
    const std::string today = local_date(clock.now_ms()).key();
    ask("checker.php", "");
    for (const auto& user : store.users()) {
      const std::string u = std::to_string(user.id);
      ask("force_logout.php", "contact=" + u);
      ask("notification.php", "barName=" + u);
      ask("graph_full.php", "idName=" + u);
      ask("master_list.php", "idNum=" + u);
      for (const auto& master : store.masters_of(user.id)) {
        const std::string m = std::to_string(master.id);
        ask("overview.php", "masterid=" + m);
        for (const Period period : {Period::kLive, Period::kPast}) {
          const std::string tab = period == Period::kLive ? "live" : "past";
          ask("list_date.php", "idNum=" + u + "&idMaster=" + m + "&barName=" + tab);
          // The ids to ask about are read from the store, while the answers come from the service.
          // A row lost in a transfer shortens this walk, and the comparison of the two maps then
          // fails on the missing keys.
          for (const auto& day : store.days_of(user.id, master.id, period, today)) {
            const std::string d = std::to_string(day.id);
            ask("list.php", "idNum=" + u + "&idDate=" + d + "&idMaster=" + m + "&barName=" + tab);
            for (const auto& p : store.projects_of(user.id, master.id, day.id, period, today)) {
              const std::string id = std::to_string(p.id);
              ask("checkinrecord.php", "idName=" + u + "&projectid=" + id);
              ask("galleryrecord.php", "projectid=" + id);
              ask("get_kpi.php", "projectid=" + id);
              ask("graph.php", "projectid=" + id);
              for (const char* roles : {"1", "3"}) {
                const std::string q = "projectid=" + id + "&idName=" + u + "&roles=" + roles;
                ask("report_record.php", q);
                ask("sales_sku_record.php", q);
              }
              for (const PhotoKind kind : {PhotoKind::kCheckin, PhotoKind::kGallery}) {
                // A photo is asked for with an empty query, so its key reads like photos/name.jpg?
                // with a trailing question mark. Its bytes become part of the compared answer.
                for (const auto& photo : store.photos(p.id, kind)) ask("photos/" + photo.file, "");
              }
            }
          }
        }
      }
    }
    return out;
  }

  // Members are destroyed in reverse order. The service and the login service go before the data
  // and clock they were given, and the folder is removed last, after the store in it has closed.
  TempFolder folder;
  FixedClock clock;
  DataFolder data;
  std::unique_ptr<LoginService> login;
  std::unique_ptr<Service> service;
};

std::string export_of(Deployment& deployment) {
  std::ostringstream out, err;
  EXPECT_TRUE(export_data(deployment.data, out, err)) << err.str();
  return out.str();
}

// The error text is handed back whether the import succeeded or not, so a test can print it on an
// unexpected failure or check the reason for an expected one.
bool import_into(Deployment& deployment, const std::string& dump, std::string* said = nullptr) {
  std::istringstream in(dump);
  std::ostringstream out, err;
  const bool ok = import_data(deployment.data, in, out, err);
  if (said) *said = err.str();
  return ok;
}

class TransferTest : public ::testing::Test {
 protected:
  // Skipping here returns from SetUp and keeps the test body from running, so without PostgreSQL
  // nothing is seeded or exported.
  void SetUp() override {
    if (!postgres_run()) GTEST_SKIP() << "not in a PostgreSQL run: use tests/with_postgres";
    std::string error;
    ASSERT_TRUE(seed_demo(*source.data.store, *source.data.photos, source.clock, &error)) << error;
    // Beyond the demo: a notification and a registered push device.
    ASSERT_TRUE(source.data.store->add_notification(demo_accounts(*source.data.store)[2].id,
                                                    "<p>moved</p>", source.clock.now_ms()));
    // The answers are recorded from the same unchanged source that is exported next, so they are
    // the reference for each later import of the dump.
    expected = source.answers();
    dump = export_of(source);
  }

  Deployment source{false};
  std::map<std::string, std::string> expected;
  std::string dump;
};

TEST_F(TransferTest, FromSqliteToPostgresAndBackEveryAnswerIsTheSame) {
  // Two empty maps would also be equal. Asking for more than 100 answers, and more than 10 photos
  // below, makes sure that the walk really reached the demo's data.
  ASSERT_GT(expected.size(), 100u);
  size_t photos = 0;
  for (const auto& [target, answer] : expected) {
    if (target.rfind("photos/", 0) == 0) {
      ++photos;
      // Four characters for the status and its space, ten for image/jpeg and one for the line
      // break make 15, so this compares the whole header of the answer without the picture bytes.
      EXPECT_EQ(answer.substr(0, 15), "200 image/jpeg\n");
    }
  }
  EXPECT_GT(photos, 10u);

  Deployment postgres(true);
  std::string said;
  ASSERT_TRUE(import_into(postgres, dump, &said)) << said;
  EXPECT_EQ(postgres.answers(), expected);
  // New rows take ids after the imported ones.
  const auto added = postgres.data.store->add_user({"NEW@X.Y", "", "New", 3});
  ASSERT_TRUE(added);
  // Rows that bring their own ids do not advance a PostgreSQL sequence. Unless the import moves it
  // on, a new user could be given an id that an imported one already has.
  EXPECT_GT(*added, source.data.store->users().back().id);

  Deployment back(false);
  // The first PostgreSQL deployment now holds an extra user, which would change the answers. The
  // way back therefore starts from a second, untouched import.
  Deployment fresh_postgres(true);
  ASSERT_TRUE(import_into(fresh_postgres, dump, &said)) << said;
  ASSERT_TRUE(import_into(back, export_of(fresh_postgres), &said)) << said;
  EXPECT_EQ(back.answers(), expected);
}

TEST_F(TransferTest, ACutOrAlteredExportLeavesTheTargetAsItWas) {
  // Cut before its end, a row changed, a photo's bytes changed.
  const std::string cut = dump.substr(0, dump.rfind('\n', dump.size() - 2) / 2);
  std::string altered = dump;
  const size_t title = altered.find("\"table\":\"masters\"");
  ASSERT_NE(title, std::string::npos);
  // Flipping the lowest bit turns a character into its neighbour, such as b into c. The dump keeps
  // its length and its line structure, so the change has to be noticed from the content.
  altered[altered.find(",\"", title + 30) + 3] ^= 1;
  std::string other_photo = dump;
  const size_t photo = other_photo.find("{\"photo\":");
  ASSERT_NE(photo, std::string::npos);
  // Choosing B when the character is already A guarantees a real change, whatever the demo photo
  // holds at this position.
  other_photo[photo + 60] = other_photo[photo + 60] == 'A' ? 'B' : 'A';
  for (const bool on_postgres : {true, false}) {
    // The list needs one element type. Only cut is const, so the other two addresses are cast to
    // match it.
    for (const std::string* bad : {&cut, static_cast<const std::string*>(&altered),
                                   static_cast<const std::string*>(&other_photo)}) {
      Deployment target(on_postgres);
      std::string said;
      EXPECT_FALSE(import_into(target, *bad, &said));
      EXPECT_NE(said.find("nothing changed"), std::string::npos) << said;
      EXPECT_TRUE(target.data.store->empty());
      EXPECT_TRUE(target.data.store->users().empty());
      // If the photos cannot be listed, the one-entry fallback makes the size 1 and the check
      // fails, so an unreadable folder is not mistaken for an empty one.
      EXPECT_EQ(target.data.photos->entries().value_or(std::vector<PhotoStore::Entry>{1}).size(),
                0u);
    }
  }
  // A target that holds data is refused.
  Deployment full(true);
  std::string said;
  ASSERT_TRUE(import_into(full, dump, &said)) << said;
  // Even the very same dump is refused the second time: what counts is that the target holds data,
  // not whether that data would conflict.
  EXPECT_FALSE(import_into(full, dump, &said));
  EXPECT_NE(said.find("not empty"), std::string::npos) << said;
}

}  // namespace
}  // namespace kestrum::server::testing
