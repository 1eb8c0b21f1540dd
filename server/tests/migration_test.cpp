// A database from before the schema had a version opens, keeps every record and dedupes.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <sstream>

#include "store/schema.h"
#include "test_world.h"

namespace kestrum::server::testing {
namespace {

std::string landed_schema() {
  std::ifstream in(KESTRUM_LANDED_SCHEMA);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs statements on the file with a plain connection, as the earlier server left it.
void run_sql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

std::vector<std::string> sql_column(const std::string& path, const std::string& query) {
  std::vector<std::string> out;
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return out;
  sqlite3_exec(
      db, query.c_str(),
      [](void* rows, int, char** values, char**) {
        static_cast<std::vector<std::string>*>(rows)->push_back(values[0] ? values[0] : "NULL");
        return 0;
      },
      &out, nullptr);
  sqlite3_close(db);
  return out;
}

class MigrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A project with two gallery photos and a check-in, stored by the landed server.
    run_sql(db_path, landed_schema() + R"sql(
INSERT INTO users (id, email, email_key, name, role) VALUES (3, 'A@B.C', 'a@b.c', 'Ann', 3);
INSERT INTO masters (id, title, start_at, end_at) VALUES (1, 'Fair', '2025-03-10T09:00', '2025-03-20T18:00');
INSERT INTO days (id, master_id, title, start_at, end_at) VALUES (1, 1, 'Day', '2025-03-13T08:00', '2025-03-15T18:00');
INSERT INTO projects (id, day_id, title, start_at, end_at) VALUES (7, 1, 'Booth', '2025-03-13T09:00', '2025-03-15T18:00');
INSERT INTO assignments (project_id, user_id, position) VALUES (7, 3, 0);
INSERT INTO photos (file, kind, project_id, user_id, day_key, label, created_ms) VALUES
  ('00000000000000000000000000000001.jpg', 'gallery', 7, NULL, '2025-03-13', 'g1', 1),
  ('00000000000000000000000000000002.jpg', 'gallery', 7, NULL, '2025-03-13', 'g2', 2),
  ('00000000000000000000000000000003.jpg', 'checkin', 7, 3, '2025-03-13', 'c1', 3);
)sql");
  }
  std::unique_ptr<SqlStore> open() {
    std::string error;
    auto store = SqlStore::open(db_path, &error);
    EXPECT_TRUE(store) << error;
    return store;
  }

  TempFolder folder;
  std::string db_path = folder.str() + "/kestrum.db";
};

TEST_F(MigrationTest, AnOldDatabaseKeepsEveryPhotoAndGainsTheVersionAndTheIndexes) {
  auto store = open();
  ASSERT_TRUE(store);
  std::vector<std::string> gallery;
  for (const auto& p : store->photos(7, PhotoKind::kGallery))
    gallery.push_back(p.file + " " + p.label);
  EXPECT_EQ(gallery, (std::vector<std::string>{"00000000000000000000000000000001.jpg g1",
                                               "00000000000000000000000000000002.jpg g2"}));
  const auto checkins = store->photos(7, PhotoKind::kCheckin);
  ASSERT_EQ(checkins.size(), 1u);
  EXPECT_EQ(checkins[0].user_id, 3);
  EXPECT_EQ(checkins[0].label, "c1");
  EXPECT_TRUE(checkins[0].digest.empty());
  EXPECT_EQ(sql_column(db_path, "PRAGMA user_version"),
            std::vector<std::string>{std::to_string(kSchemaVersion)});
  EXPECT_EQ(
      sql_column(db_path,
                 "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'photos' "
                 "AND name LIKE '%once' ORDER BY name"),
      (std::vector<std::string>{"photos_checkin_once", "photos_gallery_once"}));
  EXPECT_EQ(store->user(3)->name, "Ann");
  EXPECT_TRUE(store->assigned(3, 7));

  // Opening again changes nothing.
  store.reset();
  store = open();
  ASSERT_TRUE(store);
  EXPECT_EQ(store->photo_files()->size(), 3u);
}

TEST_F(MigrationTest, UploadsToTheMigratedStoreAreKeptOnceAndOldRowsAreNeverMatched) {
  auto store = open();
  ASSERT_TRUE(store);
  PhotoFiles files(folder.str() + "/photos");
  ASSERT_TRUE(files.prepare());
  FixedClock clock(local_wall_ms(CivilDate{2025, 3, 14}, 12, 0));
  LoginService login(*store, clock, ThrottlePolicy{});
  Service service(ServiceContext{*store, files, clock, login, "http://photos.test"});
  const std::string bytes = tiny_jpeg(5);
  const auto upload = [&](const char* user, const char* label) {
    const auto query = FormFields::parse(std::string("cd=1&pd=2&user_id=") + user +
                                         "&project_id=7&barName=" + label);
    return service.handle("upload-multipart-v2.php", Call{*query, bytes, ""}).status;
  };
  for (const char* label : {"first.jpg", "again.jpg"}) {
    EXPECT_EQ(upload("photos", label), 200);
    EXPECT_EQ(upload("3", label), 200);
  }
  EXPECT_EQ(store->photos(7, PhotoKind::kGallery).size(), 3u);
  EXPECT_EQ(store->photos(7, PhotoKind::kCheckin).size(), 2u);
  EXPECT_EQ(store->photos(7, PhotoKind::kGallery).back().label, "first.jpg");

  // The old rows have no digest: none is taken for another photo's key.
  PhotoRecord old_key;
  old_key.kind = PhotoKind::kGallery;
  old_key.project_id = 7;
  EXPECT_FALSE(store->photo_key_taken(old_key));
  EXPECT_EQ(sql_column(db_path, "SELECT COUNT(*) FROM photos WHERE digest IS NULL"),
            std::vector<std::string>{"3"});
}

TEST_F(MigrationTest, ADatabaseOfANewerServerIsRefusedAndLeftAsItIs) {
  run_sql(db_path, "PRAGMA user_version = " + std::to_string(kSchemaVersion + 1));
  std::string error;
  EXPECT_FALSE(SqlStore::open(db_path, &error));
  EXPECT_NE(error.find("newer"), std::string::npos) << error;
  EXPECT_EQ(sql_column(db_path, "SELECT COUNT(*) FROM photos"), std::vector<std::string>{"3"});
}

}  // namespace
}  // namespace kestrum::server::testing
