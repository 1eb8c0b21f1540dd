// The driver protocol end to end through a real child process: the fixture scene for the
// stage commands, and the real `kestrum --driver` for the app's own state.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "driver_process.h"

namespace kestrum::testing {
namespace {

// googletest makes a new fixture object for each test, so each one starts its own child process.
// Virtual time, the tap count, the log and the focus all begin afresh, and no test depends on
// another.
class FixtureDriver : public ::testing::Test {
 protected:
  // Insists on exactly one match, so a name that is missing or used twice fails here with the full
  // answer in the message. It then returns an empty object, for which text_of gives "?".
  Json find_one(const std::string& name) {
    const Json answer = driver_.send({{"cmd", "find"}, {"name", name}});
    EXPECT_TRUE(answer.value("ok", false)) << answer.dump();
    if (!answer.contains("nodes") || answer["nodes"].size() != 1) {
      ADD_FAILURE() << "expected one node named " << name << ": " << answer.dump();
      return Json::object();
    }
    return answer["nodes"][0];
  }
  std::string text_of(const std::string& name) { return find_one(name).value("text", "?"); }

  DriverProcess driver_{{KESTRUM_DRIVER_FIXTURE}};
};

TEST_F(FixtureDriver, AdvanceRunsATimerAtExactlyItsDueTime) {
  // The fixture sets its clock to 1'700'000'000'000, yet the answer is 1499: now_ms counts from
  // the start of the loop. One millisecond short of the timer's 1500, nothing may have run.
  EXPECT_EQ(driver_.send({{"cmd", "advance"}, {"ms", 1499}})["now_ms"], 1499);
  EXPECT_EQ(text_of("clock_text"), "waiting");
  EXPECT_EQ(driver_.send({{"cmd", "advance"}, {"ms", 1}})["now_ms"], 1500);
  EXPECT_EQ(text_of("clock_text"), "rang at 1500");
}

TEST_F(FixtureDriver, FindReportsTheNodesOwnProperties) {
  const Json plus = find_one("plus");
  EXPECT_EQ(plus["path"], "plus");
  EXPECT_EQ(plus["kind"], "button");
  EXPECT_EQ(plus["text"], "+");
  EXPECT_EQ(plus["x"], 40);
  EXPECT_EQ(plus["y"], 100);
  EXPECT_EQ(plus["width"], 160);
  EXPECT_EQ(plus["height"], 80);
  // The button sits directly on an unscaled stage, so its bounds there equal its own position and
  // size.
  EXPECT_EQ(plus["bounds"], (Json{{"x", 40}, {"y", 100}, {"width", 160}, {"height", 80}}));
  EXPECT_EQ(plus["visible"], true);
  EXPECT_EQ(plus["shown"], true);
  EXPECT_EQ(plus["enabled"], true);
  EXPECT_EQ(plus["alpha"], 1);
  EXPECT_EQ(plus["scaleX"], 1);
  EXPECT_EQ(plus["rotation"], 0);

  const Json hidden = find_one("hidden_button");
  EXPECT_EQ(hidden["visible"], true);
  EXPECT_EQ(hidden["shown"], false);  // its parent is hidden
  EXPECT_EQ(hidden["path"], "panel/hidden_button");

  EXPECT_EQ(find_one("lamp")["state"], 2);
  // Children are counted from 0: plus, minus, count, code, secret, clock_text, panel and list take
  // 0 to 7, which leaves 8 for the unnamed container.
  EXPECT_EQ(find_one("deep")["path"], "#8/deep");
  // "under" limits the search to one subtree: the same name gives two rows in the list and none in
  // the panel. Finding nothing is an empty result and not a failure.
  EXPECT_EQ(driver_.send({{"cmd", "find"}, {"name", "row"}, {"under", "list"}})["nodes"].size(),
            2u);
  EXPECT_EQ(driver_.send({{"cmd", "find"}, {"name", "row"}, {"under", "panel"}})["nodes"].size(),
            0u);
}

TEST_F(FixtureDriver, TreeNestsTheSubtree) {
  const Json answer = driver_.send({{"cmd", "tree"}, {"under", "list"}});
  ASSERT_TRUE(answer.value("ok", false)) << answer.dump();
  const Json& list = answer["tree"];
  EXPECT_EQ(list["name"], "list");
  ASSERT_EQ(list["children"].size(), 2u);
  EXPECT_EQ(list["children"][1]["text"], "row 1");
  // An unknown starting node is an error here, unlike a find without matches.
  EXPECT_EQ(driver_.send({{"cmd", "tree"}, {"under", "nowhere"}})["ok"], false);
  EXPECT_EQ(driver_.send({{"cmd", "tree"}})["tree"]["kind"], "stage");
}

TEST_F(FixtureDriver, TapHitsTheRightNode) {
  const Json first = driver_.send({{"cmd", "tap"}, {"name", "plus"}});
  EXPECT_EQ(first["hit"], "plus");
  EXPECT_EQ(first["x"], 120);  // the centre of its stage bounds
  // From the button's box: 40 + 160 / 2 = 120 and 100 + 80 / 2 = 140.
  EXPECT_EQ(first["y"], 140);
  EXPECT_TRUE(driver_.send({{"cmd", "tap"}, {"name", "plus"}})["ok"]);
  EXPECT_EQ(text_of("count"), "2");
  // The centre of "minus", by coordinates.
  EXPECT_TRUE(driver_.send({{"cmd", "tap"}, {"x", 340}, {"y", 140}})["ok"]);
  EXPECT_EQ(text_of("count"), "1");
  // Press on one button, release on the other: no tap.
  driver_.send({{"cmd", "press"}, {"x", 100}, {"y", 140}});
  // x = 100 lies on "plus", which spans 40 to 200, and x = 300 on "minus", which spans 260 to 420.
  // Neither handler may run, so the count stays at 1.
  driver_.send({{"cmd", "move"}, {"x", 300}, {"y", 140}});
  driver_.send({{"cmd", "release"}, {"x", 300}, {"y", 140}});
  EXPECT_EQ(text_of("count"), "1");

  // A tap by name looks only among shown nodes, so a button in a hidden panel gets the same error
  // as a name that does not exist.
  for (const char* name : {"hidden_button", "no_such_node"}) {
    const Json answer = driver_.send({{"cmd", "tap"}, {"name", name}});
    EXPECT_EQ(answer["ok"], false);
    EXPECT_NE(answer.value("error", "").find(std::string("no shown node named \"") + name),
              std::string::npos)
        << answer.dump();
  }
  const Json lines = driver_.send({{"cmd", "log"}})["lines"];
  // Three taps gave three lines. The press carried from one button to the other and the two
  // refused taps must have logged nothing.
  EXPECT_EQ(lines, (Json{"plus tapped", "plus tapped", "minus tapped"}));
  // Reading the log also empties it, so a second read gives only what was written in between, here
  // nothing.
  EXPECT_EQ(driver_.send({{"cmd", "log"}})["lines"], Json::array());
}

TEST_F(FixtureDriver, TypeGoesThroughTheInputsAllowedSet) {
  EXPECT_EQ(driver_.send({{"cmd", "type"}, {"text", "A"}})["ok"], false);  // nothing focused
  EXPECT_TRUE(driver_.send({{"cmd", "focus"}, {"name", "code"}})["ok"]);
  // The field allows A-Z and 0-9: "ab" becomes "AB", and the space and "!" are dropped, which
  // leaves "AB12CD".
  EXPECT_EQ(driver_.send({{"cmd", "type"}, {"text", "ab12 CD!"}})["text"], "AB12CD");
  EXPECT_EQ(driver_.send({{"cmd", "key"}, {"key", "backspace"}})["text"], "AB12C");
  // An unsupported key is refused and leaves the text alone, as the final check of "AB12C"
  // confirms.
  EXPECT_EQ(driver_.send({{"cmd", "key"}, {"key", "tab"}})["ok"], false);
  EXPECT_TRUE(driver_.send({{"cmd", "blur"}})["ok"]);
  // blur took the focus away, so typing is refused again; the text typed earlier stays in the
  // field.
  EXPECT_EQ(driver_.send({{"cmd", "type"}, {"text", "Z"}})["ok"], false);
  EXPECT_EQ(text_of("code"), "AB12C");
  EXPECT_EQ(driver_.send({{"cmd", "focus"}, {"name", "count"}})["ok"], false);  // not an input
}

TEST_F(FixtureDriver, PasswordFieldReportsItsMaskNeverTheSecret) {
  EXPECT_TRUE(driver_.send({{"cmd", "focus"}, {"name", "secret"}})["ok"]);
  const Json typed = driver_.send({{"cmd", "type"}, {"text", "S3CRET"}});
  ASSERT_TRUE(typed["ok"]) << typed.dump();
  // The whole answer is searched rather than its text field alone, so the secret may not turn up
  // under any key. The tree is checked in the same way below.
  EXPECT_EQ(typed.dump().find("S3CRET"), std::string::npos) << typed.dump();
  const std::string shown = text_of("secret");
  EXPECT_EQ(shown.find("S3CRET"), std::string::npos);
  // An empty text would also pass the search above, so the mask has to be there.
  EXPECT_FALSE(shown.empty());
  EXPECT_EQ(driver_.send({{"cmd", "tree"}}).dump().find("S3CRET"), std::string::npos);
}

TEST_F(FixtureDriver, SettleDeliversAnswersWithoutMovingVirtualTime) {
  // The timer set for 1500 has not run yet, but it does not count as pending: settle waits for
  // outside work and not for virtual time.
  EXPECT_EQ(driver_.send({{"cmd", "settle"}, {"timeout_ms", 1000}})["pending"], 0);
  driver_.send({{"cmd", "advance"}, {"ms", 100}});
  driver_.send({{"cmd", "tap"}, {"name", "fetch"}});
  // Too short for the worker: the answer says what is still out.
  EXPECT_EQ(driver_.send({{"cmd", "settle"}, {"timeout_ms", 0}})["pending"], 1);
  // The worker sleeps for 300 ms of real time, so this wait is long enough, and it ends with the
  // result already on the stage.
  EXPECT_EQ(driver_.send({{"cmd", "settle"}, {"timeout_ms", 10000}})["pending"], 0);
  EXPECT_EQ(text_of("fetched"), "done");
  // Advancing by 0 only reads the time. It is still 100, although settle has waited in real time
  // since.
  EXPECT_EQ(driver_.send({{"cmd", "advance"}, {"ms", 0}})["now_ms"], 100);
}

TEST_F(FixtureDriver, BadLinesAreAnsweredAndTheDriverGoesOn) {
  struct Case {
    const char* line;
    const char* error_part;
  };
  // These lines go through raw because send could not produce the broken ones and would add an id
  // of its own. They cover syntax, a missing or unknown command, missing and mistyped arguments, a
  // value out of range, and commands the fixture has nothing to serve with.
  const Case cases[] = {
      {"{\"id\":1,\"cmd\":\"screen\"", "malformed"},
      {"[]", "object"},
      {R"({"id":2})", "missing \"cmd\""},
      {R"({"id":3,"cmd":"fly"})", "unknown command \"fly\""},
      {R"({"id":4,"cmd":"advance"})", "missing argument \"ms\""},
      {R"({"id":5,"cmd":"advance","ms":"soon"})", "\"ms\" must be a whole number"},
      {R"({"id":6,"cmd":"advance","ms":-5})", "must not be negative"},
      {R"({"id":7,"cmd":"tap"})", "tap needs"},
      {R"({"id":8,"cmd":"press","x":3})", "missing argument \"y\""},
      {R"({"id":9,"cmd":"gesture","phase":"begin"})", "no recognizer attached"},
      {R"({"id":10,"cmd":"camera","result":"cancel"})", "not available"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const Json answer = driver_.raw(c.line);
    ASSERT_TRUE(answer.is_object());
    EXPECT_EQ(answer["ok"], false);
    EXPECT_NE(answer.value("error", "").find(c.error_part), std::string::npos) << answer.dump();
  }
  // After all those errors an ordinary command still works, so none of them ended the loop or put
  // answers out of step with requests.
  EXPECT_EQ(driver_.send({{"cmd", "screen"}})["screen"], 1);
}

TEST_F(FixtureDriver, PushDataReachTheAppsHandler) {
  EXPECT_TRUE(driver_.send({{"cmd", "push"}, {"data", {{"foo", "bar"}}}})["ok"]);
  EXPECT_EQ(driver_.send({{"cmd", "log"}})["lines"], (Json{"push foo=bar"}));
  // The data must be an object of names and values; a bare string is refused.
  EXPECT_EQ(driver_.send({{"cmd", "push"}, {"data", "foo"}})["ok"], false);
}

TEST_F(FixtureDriver, EndOfInputEndsTheProgramCleanly) {
  EXPECT_EQ(driver_.send({{"cmd", "screen"}})["ok"], true);
  // finish closes the child's stdin, and the driver takes the end of input as a normal end with
  // status 0.
  EXPECT_EQ(driver_.finish(), 0);
}

TEST_F(FixtureDriver, QuitAnswersThenEnds) {
  EXPECT_EQ(driver_.send({{"cmd", "quit"}})["ok"], true);
  // quit is answered before the driver stops reading, so the next line gets no answer and raw
  // gives null. The exit status must still be 0.
  EXPECT_EQ(driver_.raw(R"({"id":99,"cmd":"screen"})"), nullptr);
  EXPECT_EQ(driver_.finish(), 0);
}

}  // namespace
}  // namespace kestrum::testing
