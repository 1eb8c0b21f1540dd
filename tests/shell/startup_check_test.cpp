/*
 * Drives the shell from its start to the connection check, feeds it answers for the two levels of
 * that check, and looks at the screen reached and at what is still stored. A table of cases runs
 * through one parameterized body; the tests after it cover the debug lines and answers that come
 * late or cannot be used. Requests are addressed by their index in FakeHttp: start_to_check()
 * gives that of level 1, and level 2, once sent, is request 1. Level 2 therefore can only be
 * answered after level 1 has been completed.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "shell_fixture.h"

namespace kestrum::testing {
namespace {

// With kNotSent the level 1 answer settles the outcome alone, so the test expects a single
// request; the other two let request 1 succeed or fail.
enum class Level2 { kNotSent, kAnswer, kFail };

struct CheckCase {
  // Becomes part of the GoogleTest name, so it has to be unique and made of letters, digits and
  // underscores.
  const char* name;
  bool signed_in;
  const char* level1;  // answer body
  Level2 level2;
  // Read only for kAnswer; the other rows leave it empty.
  const char* level2_answer;
  bool sign_out_before_level2;  // "username" removed while level 2 is on its way
  Screen screen;
  // Also false in the rows without a user, where nothing was stored to begin with.
  bool profile_kept;  // "username" still stored afterwards
};

// A failing case prints its name.
void PrintTo(const CheckCase& c, std::ostream* os) {
  *os << c.name;
}

class StartupCheckTest : public ShellFixture, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(StartupCheckTest, TheAnswersChooseTheScreenAndWhatStaysStored) {
  const CheckCase& c = GetParam();
  if (c.signed_in) {
    sign_in("ANNA", "77", "2");
    // The value comes first and the key second. Dealer has to go with the username in a wipe,
    // while unread has to survive it.
    shell->writedata("X", "dealer");
    shell->writedata(5, "unread");
  }
  const size_t level1 = start_to_check();
  EXPECT_EQ(http.request(level1).url, std::string(kBaseUrl) + "/kestrum/checker.php");
  ASSERT_TRUE(http.complete(level1, c.level1));

  if (c.level2 == Level2::kNotSent) {
    EXPECT_EQ(http.count(), 1u);
  } else {
    // An ASSERT, because request(1) below needs the second request to exist.
    ASSERT_EQ(http.count(), 2u);
    EXPECT_EQ(shell->current_screen(), Screen::kConnectionCheck);
    EXPECT_EQ(http.request(1).url, std::string(kBaseUrl) + "/kestrum/force_logout.php?contact=77");
    // The request already left with contact=77, so only the handling of its answer can notice that
    // the user is gone.
    if (c.sign_out_before_level2) shell->removedata("username");
    if (c.level2 == Level2::kAnswer) {
      ASSERT_TRUE(http.complete(1, c.level2_answer));
    } else {
      ASSERT_TRUE(http.fail(1));
    }
  }
  EXPECT_EQ(shell->current_screen(), c.screen);
  // An absent key reads as the text "none", so one comparison serves both the wiped and the kept
  // rows.
  EXPECT_EQ(shell->getdata("username") != "none", c.profile_kept);
  if (c.signed_in) {
    // The wipe takes the profile keys and leaves the id, the role and the counters.
    EXPECT_EQ(shell->getdata("dealer") != "none", c.profile_kept);
    EXPECT_EQ(shell->getdata("idnum"), "77");
    EXPECT_EQ(shell->getdata("role"), "2");
    EXPECT_EQ(shell->getdata("unread"), "5");
  }
  // Leaving screen 6 stopped the watchdog: nothing shows up later.
  advance(20000);
  // The 20 s just passed are well beyond the 12 s after which the tests below find the retry panel
  // up.
  EXPECT_EQ(shell->current_screen(), c.screen);
  EXPECT_FALSE(shown("mc_timeout"));
  EXPECT_FALSE(shown("mc_retry"));
}

// The rows also fix which test wins. A refusal opens the explorer with or without a user, and a
// missing user leads to the login even with version 9.9.9, so the version counts only for a
// signed-in user. It is compared as text: "1.1" is not "1.1.0". A missing filename flag is no
// refusal, as level2_without_flag shows at both levels.
INSTANTIATE_TEST_SUITE_P(
    Rows, StartupCheckTest,
    ::testing::Values(
        // Level 1, rows in order.
        CheckCase{"refused_wipes_and_opens_explorer", true, "filename=no&kestrum=1.1.0",
                  Level2::kNotSent, "", false, Screen::kExplorer, false},
        CheckCase{"refused_without_user_opens_explorer", false, "filename=no", Level2::kNotSent, "",
                  false, Screen::kExplorer, false},
        CheckCase{"no_user_logs_in_whatever_version", false, "filename=yes&kestrum=9.9.9",
                  Level2::kNotSent, "", false, Screen::kLogin, false},
        CheckCase{"no_user_same_version_logs_in", false, "filename=yes&kestrum=1.1.0",
                  Level2::kNotSent, "", false, Screen::kLogin, false},
        CheckCase{"older_server_version_wants_update", true, "filename=yes&kestrum=1.0.9",
                  Level2::kNotSent, "", false, Screen::kUpdate, true},
        CheckCase{"shorter_version_text_differs", true, "filename=yes&kestrum=1.1",
                  Level2::kNotSent, "", false, Screen::kUpdate, true},
        CheckCase{"missing_version_wants_update", true, "filename=yes", Level2::kNotSent, "", false,
                  Screen::kUpdate, true},
        // Level 2, rows in order.
        CheckCase{"signed_out_by_server", true, "filename=yes&kestrum=1.1.0", Level2::kAnswer,
                  "filename=no", false, Screen::kLogin, false},
        CheckCase{"user_gone_meanwhile", true, "filename=yes&kestrum=1.1.0", Level2::kAnswer,
                  "filename=yes", true, Screen::kLogin, false},
        CheckCase{"still_signed_in", true, "filename=yes&kestrum=1.1.0", Level2::kAnswer,
                  "filename=yes", false, Screen::kExplorer, true},
        CheckCase{"level2_without_flag", true, "kestrum=1.1.0", Level2::kAnswer, "other=1", false,
                  Screen::kExplorer, true},
        CheckCase{"level2_unreachable_opens_explorer", true, "filename=yes&kestrum=1.1.0",
                  Level2::kFail, "", false, Screen::kExplorer, true}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ShellFixture, ANormalStartOfASignedInUserWritesTheseDebugLines) {
  sign_in();
  const size_t level1 = start_to_check();
  http.complete(level1, "filename=yes&kestrum=1.1.0");
  http.complete(1, "filename=yes");
  EXPECT_EQ(shell->current_screen(), Screen::kExplorer);
  // The whole list is compared, so an extra line or a changed order fails too.
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{"1.1.0", "Connected to server level 1 pass", "clear reveal",
                                      "Connected to server level 2 pass", "clear reveal"}));
}

TEST_F(ShellFixture, AnswerAfterTheCountdownShowedStopsItWhereItWasWhileLevel2Runs) {
  sign_in();
  const size_t level1 = start_to_check();
  advance(5000);  // 3 s "9", 4 s "8", 5 s "7"
  ASSERT_TRUE(shown("mc_timeout"));
  http.complete(level1, "filename=yes&kestrum=1.1.0");
  EXPECT_EQ(shell->current_screen(), Screen::kConnectionCheck);
  advance(10000);  // level 2 runs without a watchdog
  // 15 s into the check the countdown still stands at the "7" it had at 5 s; a running watchdog
  // would have brought the retry panel by now.
  EXPECT_TRUE(shown("mc_timeout"));
  EXPECT_EQ(text_of("seconds_"), "7");
  EXPECT_FALSE(shown("mc_retry"));
  http.complete(1, "filename=yes");
  EXPECT_EQ(shell->current_screen(), Screen::kExplorer);
  // Kept in one vector so that both iterators below belong to the same container.
  const auto lines = log.lines();
  // "clear timeout" is missing from the normal start above; it is written here because the
  // countdown panel was up.
  EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
            (std::vector<std::string>{"Connected to server level 2 pass", "clear reveal",
                                      "clear timeout"}));
}

// Nobody is signed in, so level 1 alone leads to the login and no second request is needed.
TEST_F(ShellFixture, AnAnswerAfterTheRetryPanelShowedIsStillActedUpon) {
  const size_t level1 = start_to_check();
  advance(12000);
  ASSERT_TRUE(shown("mc_retry"));
  http.complete(level1, "filename=yes&kestrum=1.1.0");
  EXPECT_EQ(shell->current_screen(), Screen::kLogin);
}

TEST_F(ShellFixture, AnUnreadableLevel1AnswerCountsAsNoConnection) {
  const size_t level1 = start_to_check();
  // The status 500 makes this a failure although an answer did arrive.
  http.complete(level1, "", 500);
  EXPECT_EQ(shell->current_screen(), Screen::kConnectionCheck);
  EXPECT_TRUE(shown("mc_retry"));
  EXPECT_EQ(log.lines().back(), "clear reveal");
  EXPECT_EQ(log.lines()[1], "Connected to server level 1 fail");
}

}  // namespace
}  // namespace kestrum::testing
