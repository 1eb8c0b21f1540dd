/*
 * Tests the file store on a real folder and SQLite file: what survives a reopen, what the files
 * reveal, and how damage is handled. Most tests fill a store, let it go out of scope so that it
 * closes, inspect or alter the files directly, then open the same folder again. The fixture's
 * folder and log carry over between those opens. The damage cases share one test body and differ
 * in how they spoil the files and whether the key file is set aside too.
 */
#include "platform/store/file_store.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <ostream>

#include <fstream>

#include "temp_dir.h"

namespace kestrum {
namespace {

namespace fs = std::filesystem;

struct FileStoreTest : ::testing::Test {
  test_support::TempDir tmp;
  // Initialised from tmp, so it must be declared after it; a test may point it elsewhere before
  // opening a store.
  fs::path data_dir = tmp.path() / "data";
  CollectingLog log;

  std::unique_ptr<FileSecureStore> open_store() {
    FileStoreOptions options;
    options.data_dir = data_dir;
    options.use_keyring = false;  // never the developer's own keyring
    return FileSecureStore::open(options, log);
  }

  fs::path db() const { return data_dir / FileSecureStore::kDatabaseName; }
  fs::path key_file() const { return data_dir / FileSecureStore::kKeyFileName; }

  // Files named like `base` + ".broken-*" in the data folder.
  std::vector<fs::path> set_aside(const std::string& base) const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(data_dir)) {
      if (e.path().filename().string().starts_with(base + ".broken-")) out.push_back(e.path());
    }
    return out;
  }

  static std::string read_file(const fs::path& p) {
    std::error_code ec;
    const auto size = fs::file_size(p, ec);
    // A missing file reads as an empty string rather than failing the test.
    std::string bytes(ec ? 0 : size, '\0');
    std::ifstream in(p, std::ios::binary);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
  }
  static void write_file(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
  }

  // Runs one statement straight on the database file, as someone tampering with it would.
  void raw_sql(const char* sql) const {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(db().c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
  }
};

TEST_F(FileStoreTest, ValuesSurviveAReopenAsExactlyTheirBytes) {
  // The length is given because a plain literal would end at the zero byte and keep just "a".
  const std::string binary("a\0b\xff", 4);
  {
    auto store = open_store();
    ASSERT_TRUE(store->available());
    EXPECT_EQ(store->key_source(), FileSecureStore::KeySource::kKeyFile);
    EXPECT_TRUE(store->put("username", "ANNA"));
    EXPECT_TRUE(store->put("username", "BERTIL"));  // replaces
    EXPECT_TRUE(store->put("empty", ""));
    EXPECT_TRUE(store->put("binary", binary));
    EXPECT_TRUE(store->put("gone", "x"));
    EXPECT_TRUE(store->remove("gone"));
    EXPECT_TRUE(store->remove("never-written"));
  }
  auto store = open_store();
  EXPECT_EQ(store->get("username"), "BERTIL");
  // An empty value is still a value and must not read back as nullopt, as a removed one does.
  EXPECT_EQ(store->get("empty"), "");
  EXPECT_EQ(store->get("binary"), binary);
  EXPECT_EQ(store->get("gone"), std::nullopt);
  EXPECT_EQ(store->get("never-written"), std::nullopt);
  EXPECT_TRUE(set_aside(FileSecureStore::kDatabaseName).empty());
}

TEST_F(FileStoreTest, FilesArePrivateAndHoldNoValueInClear) {
  {
    auto store = open_store();
    ASSERT_TRUE(store->put("username", "PLAINTEXT-MARKER"));
  }
  struct stat st {};
  ASSERT_EQ(::stat(data_dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(key_file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
  ASSERT_EQ(::stat(db().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);
  for (const auto& e : fs::directory_iterator(data_dir)) {
    EXPECT_EQ(read_file(e.path()).find("PLAINTEXT-MARKER"), std::string::npos) << e.path();
  }
}

TEST_F(FileStoreTest, AValueMovedUnderAnotherNameDoesNotOpenAndTheStoreIsSetAside) {
  {
    auto store = open_store();
    ASSERT_TRUE(store->put("role", "1"));
    ASSERT_TRUE(store->put("idnum", "77"));
  }
  // The copied value is intact and was written under the current key, so only a tie between a
  // value and its entry name can expose the swap.
  raw_sql(
      "UPDATE entries SET value = (SELECT value FROM entries WHERE key = 'idnum') "
      "WHERE key = 'role'");
  auto store = open_store();
  EXPECT_EQ(store->get("role"), std::nullopt);
  EXPECT_EQ(set_aside(FileSecureStore::kDatabaseName).size(), 1u);
  // The new store starts empty and works.
  EXPECT_EQ(store->get("idnum"), std::nullopt);
  EXPECT_TRUE(store->put("idnum", "78"));
  // Opens a second store while the first is still open, so the value must already be visible to
  // another connection.
  EXPECT_EQ(open_store()->get("idnum"), "78");
}

struct Damage {
  // Also becomes the test's name suffix, so it must be unique and use only letters, digits and
  // underscores.
  const char* name;
  void (*apply)(FileStoreTest&);
  bool key_set_aside;
};

// A failing case prints its name.
void PrintTo(const Damage& c, std::ostream* os) {
  *os << c.name;
}

class FileStoreDamageTest : public FileStoreTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(FileStoreDamageTest, ADamagedStoreIsSetAsideKeptAndReplacedByAnEmptyOne) {
  {
    auto store = open_store();
    ASSERT_TRUE(store->put("username", "ANNA"));
  }
  GetParam().apply(*this);
  // Taken before the reopen, which renames the file; for the key cases these are the undamaged
  // database's bytes.
  const std::string damaged = read_file(db());

  auto store = open_store();
  ASSERT_TRUE(store->available());
  EXPECT_EQ(store->get("username"), std::nullopt);
  EXPECT_TRUE(store->put("username", "BERTIL"));
  EXPECT_EQ(store->get("username"), "BERTIL");

  const auto aside = set_aside(FileSecureStore::kDatabaseName);
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(read_file(aside[0]), damaged);  // renamed, not rewritten
  EXPECT_EQ(set_aside(FileSecureStore::kKeyFileName).size(), GetParam().key_set_aside ? 1u : 0u);
  bool logged = false;
  for (const auto& line : log.lines()) logged |= line.starts_with("secure store: set aside");
  EXPECT_TRUE(logged);
}

INSTANTIATE_TEST_SUITE_P(
    Damages, FileStoreDamageTest,
    ::testing::Values(
        Damage{"garbage_file",
               [](FileStoreTest& fx) {
                 // A leftover WAL could supply good pages over the garbage and hide it.
                 fs::remove(fx.db().string() + "-wal");
                 fs::remove(fx.db().string() + "-shm");
                 FileStoreTest::write_file(fx.db(), std::string(4096, 'x'));
               },
               false},
        Damage{"another_key",
               [](FileStoreTest& fx) {
                 fs::remove(fx.key_file());
                 // Has the 32 bytes of a real key, so its length gives nothing away and the key
                 // file is expected to stay. The 5 bytes of "short" in the next case cannot be a
                 // key, and that file is expected to be set aside.
                 FileStoreTest::write_file(fx.key_file(), std::string(32, 'k'));
               },
               false},
        Damage{"key_file_cut_short",
               [](FileStoreTest& fx) { FileStoreTest::write_file(fx.key_file(), "short"); }, true}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST_F(FileStoreTest, AFolderThatCannotBeCreatedGivesAStoreThatRefusesEverything) {
  // A plain file as the parent makes creation fail even for root, which a permission bit would
  // not.
  write_file(tmp.path() / "file", "not a folder");
  data_dir = tmp.path() / "file" / "data";
  auto store = open_store();
  EXPECT_FALSE(store->available());
  EXPECT_FALSE(store->put("username", "ANNA"));
  EXPECT_EQ(store->get("username"), std::nullopt);
  // Refused here, although removing an absent key succeeds on a working store.
  EXPECT_FALSE(store->remove("username"));
  ASSERT_FALSE(log.lines().empty());
  EXPECT_TRUE(log.lines().back().starts_with("secure store unavailable"));
}

}  // namespace
}  // namespace kestrum
