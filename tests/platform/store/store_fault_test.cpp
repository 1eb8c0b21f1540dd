// The store under faults injected below SQLite: what each open failure leaves on disk, and
// a batch write that is refused.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <ostream>

#include "fault_vfs.h"
#include "platform/store/file_store.h"
#include "store_files.h"
#include "temp_dir.h"

namespace kestrum {
namespace {

namespace fs = std::filesystem;
using test_support::fault_plan;
using test_support::Identity;

const Identity kAnna{"ANNA", "2", "41"};
const Identity kNobody{"none", "none", "none"};

struct StoreFaultTest : ::testing::Test {
  StoreFaultTest() { test_support::install_fault_vfs(); }
  ~StoreFaultTest() override { fault_plan() = {}; }

  std::unique_ptr<FileSecureStore> open_store() {
    return FileSecureStore::open(test_support::store_options(data_dir), log);
  }
  void store_anna() {
    auto store = open_store();
    ASSERT_TRUE(store->available());
    ASSERT_TRUE(store->put_all(kAnna.entries()));
  }
  fs::path db() const { return data_dir / FileSecureStore::kDatabaseName; }
  fs::path key_file() const { return data_dir / FileSecureStore::kKeyFileName; }

  // The page the entries table starts on, read from the closed file.
  int entries_root_page() const {
    sqlite3* raw = nullptr;
    int page = 0;
    if (sqlite3_open(db().c_str(), &raw) == SQLITE_OK) {
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(raw, "SELECT rootpage FROM sqlite_schema WHERE name = 'entries'", -1, &st,
                         nullptr);
      if (sqlite3_step(st) == SQLITE_ROW) page = sqlite3_column_int(st, 0);
      sqlite3_finalize(st);
    }
    sqlite3_close(raw);
    return page;
  }

  test_support::TempDir tmp;
  fs::path data_dir = tmp.path() / "data";
  CollectingLog log;
};

// What a fault at opening must come to.
enum class Outcome {
  // The files stay byte for byte; the store refuses everything this run and is whole
  // again at the next start once the fault has passed.
  kLeftAsItIs,
  // The damaged file is kept under a new name, unchanged, and an empty store serves.
  kSetAside,
};

struct OpenFault {
  const char* name;
  void (*apply)(StoreFaultTest&);
  Outcome outcome;
};

// A failing case prints its name.
void PrintTo(const OpenFault& c, std::ostream* os) {
  *os << c.name;
}

class OpenFaultTest : public StoreFaultTest, public ::testing::WithParamInterface<OpenFault> {};

TEST_P(OpenFaultTest, OnlyADamagedFileIsSetAsideAndNothingIsEverDeleted) {
  store_anna();
  GetParam().apply(*this);
  const auto before = test_support::folder_files(data_dir);
  log.clear();

  auto store = open_store();
  const Identity seen = test_support::read_identity(*store);
  fault_plan() = {};
  const auto after = test_support::folder_files(data_dir);
  EXPECT_EQ(seen, kNobody);

  if (GetParam().outcome == Outcome::kLeftAsItIs) {
    EXPECT_FALSE(store->available());
    EXPECT_FALSE(store->put("username", "BERTIL"));
    // SQLite may leave empty side files of its own; what was there stays byte for byte.
    EXPECT_EQ(test_support::changed_files(before, after), std::vector<std::string>{});
    EXPECT_TRUE(test_support::any_line_starts(log.lines(), "secure store unavailable for this run"))
        << (log.lines().empty() ? "no line" : log.lines().front());
    EXPECT_FALSE(test_support::any_line_starts(log.lines(), "secure store: set aside"));
    store.reset();
    auto again = open_store();
    EXPECT_TRUE(again->available());
    EXPECT_EQ(test_support::read_identity(*again), kAnna);
    return;
  }
  ASSERT_TRUE(store->available());
  std::string aside;
  for (const auto& [file, bytes] : after) {
    if (file.starts_with(std::string(FileSecureStore::kDatabaseName) + ".broken-")) aside = file;
  }
  ASSERT_FALSE(aside.empty()) << "nothing set aside";
  EXPECT_EQ(after.at(aside), before.at(FileSecureStore::kDatabaseName));
  EXPECT_TRUE(test_support::any_line_starts(log.lines(), "secure store: set aside store.db as "));
  EXPECT_TRUE(store->put_all(kAnna.entries()));
  EXPECT_EQ(test_support::read_identity(*open_store()), kAnna);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, OpenFaultTest,
    ::testing::Values(
        OpenFault{"disk_full", [](StoreFaultTest&) { fault_plan().write_error = SQLITE_FULL; },
                  Outcome::kLeftAsItIs},
        OpenFault{"read_error",
                  [](StoreFaultTest&) { fault_plan().read_error = SQLITE_IOERR_READ; },
                  Outcome::kLeftAsItIs},
        OpenFault{
            "not_a_database",
            [](StoreFaultTest& fx) { test_support::write_bytes(fx.db(), std::string(8192, 'x')); },
            Outcome::kSetAside},
        OpenFault{"damaged_page",
                  [](StoreFaultTest& fx) {
                    const int page = fx.entries_root_page();
                    ASSERT_GT(page, 1);
                    test_support::write_bytes(fx.db(), std::string(4096, '\x5a'),
                                              static_cast<std::streamoff>(page - 1) * 4096);
                  },
                  Outcome::kSetAside},
        OpenFault{"wrong_key",
                  [](StoreFaultTest& fx) {
                    test_support::write_bytes(fx.key_file(), std::string(32, 'k'));
                  },
                  Outcome::kSetAside}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

class RefusedBatchTest : public StoreFaultTest, public ::testing::WithParamInterface<int> {};

TEST_P(RefusedBatchTest, ARefusedBatchLeavesEveryOldValueAndTheStoreWorksOn) {
  store_anna();
  const Identity bertil{"BERTIL", "3", "77"};
  auto store = open_store();
  fault_plan().write_error = GetParam();
  EXPECT_FALSE(store->put_all(bertil.entries()));
  fault_plan() = {};
  EXPECT_EQ(test_support::read_identity(*store), kAnna);
  EXPECT_EQ(test_support::read_identity(*open_store()), kAnna);
  // A passing error spoils nothing: the next batch goes in whole.
  EXPECT_TRUE(store->put_all(bertil.entries()));
  EXPECT_EQ(test_support::read_identity(*open_store()), bertil);
  EXPECT_FALSE(test_support::any_line_starts(log.lines(), "secure store: set aside"));
}

INSTANTIATE_TEST_SUITE_P(WriteErrors, RefusedBatchTest,
                         ::testing::Values(SQLITE_FULL, SQLITE_IOERR_WRITE),
                         [](const auto& case_info) {
                           return std::string(case_info.param == SQLITE_FULL ? "disk_full"
                                                                             : "io_error");
                         });

}  // namespace
}  // namespace kestrum
