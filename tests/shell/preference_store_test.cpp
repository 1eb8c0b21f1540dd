/*
 * Checks that text values written under keys through PreferenceStore come back unchanged, also
 * after the store has been closed and opened again. Most tests use a file store in a temporary
 * folder, while the refusal test uses a memory store that can be told to fail. A key without a
 * value reads as "none", and a refused write returns false and is logged by key. The UTF-8 decoder
 * is tested here too, without a store.
 */
#include "shell/preference_store.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/store/file_store.h"
#include "platform/store/memory_store.h"
#include "protocol/numbers.h"
#include "temp_dir.h"

namespace kestrum {
namespace {

// The store rules on the real store in a temporary folder.
struct PreferenceStoreTest : ::testing::Test {
  test_support::TempDir tmp;
  CollectingLog log;
  // open() uses the folder and the log, so both must be declared above this member.
  std::unique_ptr<FileSecureStore> file = open();
  // Built on the store opened with the fixture. A reopen destroys that store, so tests go on
  // through a new PreferenceStore afterwards and leave this one alone.
  PreferenceStore prefs{*file, log};

  std::unique_ptr<FileSecureStore> open() {
    FileStoreOptions options;
    options.data_dir = tmp.path();
    options.use_keyring = false;
    return FileSecureStore::open(options, log);
  }
  // Closes the store and opens it again, as a new launch would.
  std::string after_reopen(std::string_view key) {
    // Closes the old store first; assigning the result of open() directly would open the folder a
    // second time while the old store was still alive.
    file.reset();
    file = open();
    return PreferenceStore(*file, log).getdata(key);
  }
};

TEST_F(PreferenceStoreTest, AKeyNeverWrittenReadsNone) {
  EXPECT_EQ(prefs.getdata("notification"), "none");
  EXPECT_TRUE(prefs.removedata("notification"));  // removing it changes nothing
  EXPECT_EQ(prefs.getdata("notification"), "none");
  EXPECT_EQ(after_reopen("notification"), "none");
}

TEST_F(PreferenceStoreTest, ZeroIsStoredAsTheSingleByte0) {
  ASSERT_TRUE(prefs.writedata(protocol::number_text(0), "notification"));
  EXPECT_EQ(file->get("notification"), "0");
  EXPECT_EQ(after_reopen("notification"), "0");
}

TEST_F(PreferenceStoreTest, ARoleOf2ReadsAsTheNumber2) {
  prefs.writedata("2", "role");
  const std::string role = after_reopen("role");
  EXPECT_EQ(role, "2");
  EXPECT_EQ(protocol::decimal_of(role), 2);
  EXPECT_NE(protocol::decimal_of(role), 3);
  // A role that was never stored turns into NaN, which equals no number, so it cannot pass for a
  // real role.
  EXPECT_TRUE(std::isnan(protocol::decimal_of(PreferenceStore::kNone)));
}

TEST_F(PreferenceStoreTest, NonAsciiTextSurvivesAsItsUtf8Bytes) {
  const std::string name = "Åsa Øberg-Müller 李小龍 🚀";
  prefs.writedata(name, "username");
  EXPECT_EQ(file->get("username"), name);  // exactly the bytes, nothing around them
  EXPECT_EQ(after_reopen("username"), name);
}

TEST_F(PreferenceStoreTest, TheWipeKeepsTheIdRoleAndCounters) {
  for (std::string_view key : kProfileKeys) prefs.writedata("v", key);
  // Written after the profile keys: a key found in both lists would hold "kept" here, be wiped
  // below and fail the last loop.
  for (const char* key : {"idnum", "role", "notification", "total_notification", "unread"}) {
    prefs.writedata("kept", key);
  }
  prefs.wipe_profile();
  file.reset();
  file = open();
  PreferenceStore reopened(*file, log);
  for (std::string_view key : kProfileKeys) EXPECT_EQ(reopened.getdata(key), "none") << key;
  for (const char* key : {"idnum", "role", "notification", "total_notification", "unread"}) {
    EXPECT_EQ(reopened.getdata(key), "kept") << key;
  }
}

TEST(Utf8Test, InvalidSequencesReadAsReplacementCharacters) {
  EXPECT_EQ(decode_utf8("ok \xC3\xA9"), "ok \xC3\xA9");
  // The literal is split because a "b" straight after \xFF would be read as another hex digit.
  // Each bad byte gives its own replacement character, so the two bytes of the cut-short sequence
  // below give two.
  EXPECT_EQ(decode_utf8("a\xFF"
                        "b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(decode_utf8("\xE2\x82"), "\xEF\xBF\xBD\xEF\xBF\xBD");                  // cut short
  EXPECT_EQ(decode_utf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
  EXPECT_EQ(decode_utf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");                  // overlong
}

TEST(PreferenceRefusalTest, ARefusingStoreIsReportedAndReadsNone) {
  CollectingLog log;
  MemoryStore store;
  store.set_failing(true);
  PreferenceStore prefs(store, log);
  EXPECT_FALSE(prefs.writedata("ANNA", "username"));
  EXPECT_EQ(prefs.getdata("username"), "none");
  EXPECT_EQ(log.lines(), std::vector<std::string>{"secure store refused to write username"});

  const StoreEntry identity[] = {{"username", "ANNA"}, {"role", "2"}, {"idnum", "41"}};
  EXPECT_FALSE(prefs.writedata_together(identity));
  // A refused group write names its keys in the order they were given.
  EXPECT_EQ(log.lines().back(), "secure store refused to write username, role, idnum");
  store.set_failing(false);
  EXPECT_TRUE(store.entries().empty());
}

TEST_F(PreferenceStoreTest, ValuesWrittenTogetherAreReadBackAfterAReopen) {
  const StoreEntry counters[] = {
      {"notification", "3"}, {"total_notification", "5"}, {"unread", "2"}};
  ASSERT_TRUE(prefs.writedata_together(counters));
  EXPECT_EQ(after_reopen("total_notification"), "5");
  EXPECT_EQ(PreferenceStore(*file, log).getdata("unread"), "2");
  EXPECT_EQ(PreferenceStore(*file, log).getdata("notification"), "3");
}

}  // namespace
}  // namespace kestrum
