/*
 * Checks the lifecycle of a request made under the loading overlay: sending, the delayed
 * countdown, the answer, failure or time-out, and the retry. A small probe page sends through the
 * overview and counts what comes back, while the tests move the clock and complete or fail
 * requests by hand. The requests share two slots in the overview, one for feeds and one for
 * key-value answers, and much of what is tested is which of them a detach, a newer request or a
 * cancel lets go. Log lines are drained as they are read, so a test empties the log before the
 * steps it wants to judge.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "explorer_fixture.h"
#include "platform/display/multi_state_icon.h"
#include "protocol/listing_record.h"
#include "protocol/request_url.h"

namespace kestrum::testing {
namespace {

using Lines = std::vector<std::string>;
constexpr const char* kFeed = "probe_feed.php";
constexpr const char* kKeyValue = "probe_kv.php";
constexpr const char* kOneRecord =
    "<records><record><projectid>9</projectid><titlename>Expo</titlename></record></records>";

// The smallest page there is: one feed request and one key-value request through the
// overlay's lifecycle, each counting what reaches it.
struct ProbePage {
  Overview& overview;
  // Adds up records, not answers. With kOneRecord the two are the same, while a listing without
  // records would leave it at 0.
  int built = 0;
  int kv_built = 0;
  int retries = 0;

  // The handlers keep a bare pointer to this page, so the page must outlive any call they can
  // still receive. The key names the member function and the object, which identifies the retry
  // listener to be unbound later.
  void request() {
    overview.begin_request().send_feed<std::vector<protocol::ListingRecord>>(
        OverlayStep::fileLoaded, protocol::plain_get(std::string(kExplorerBase) + "/" + kFeed),
        protocol::read_listing_records,
        [this](std::vector<protocol::ListingRecord> records) { built += records.size(); },
        RetryHandler{key_of<&ProbePage::retry>(this), [this] { retry(); }});
  }
  // Goes through begin_request again, so a retry is a new request with its own retry handler, not
  // a resend of the old one.
  void retry() {
    ++retries;
    request();
  }
  // Its retry is the method itself, so retrying a key-value request leaves the retries count
  // alone.
  void request_kv() {
    overview.begin_request().send_key_value(
        OverlayStep::onOverviewloaded,
        protocol::octet_post(std::string(kExplorerBase) + "/" + kKeyValue),
        [this](const protocol::KeyValueAnswer&) { ++kv_built; },
        RetryHandler{key_of<&ProbePage::request_kv>(this), [this] { request_kv(); }});
  }
};

class OverlayProtocolTest : public ExplorerTest {
 protected:
  // The overlay is already up when a test body starts; the tests here that expect it hidden have
  // to dismiss it first.
  OverlayProtocolTest() { overview().show_overlay(); }

  bool retry_shown() { return checking().panels().mc_retry->visible(); }
  bool countdown_shown() { return checking().panels().mc_timeout->visible(); }
  std::string seconds() { return checking().panels().seconds_->text(); }
  int icon() { return checking().panels().error_icon->state(); }
  // Moves to t milliseconds after begin(), not by t: at(4500) followed by at(20000) advances 15500
  // ms the second time. begin() must come first, and t must not lie before the present moment.
  void at(int64_t t) { advance(t - (now_ms() - start_)); }
  void begin() {
    start_ = now_ms();
    page.request();
  }

  ProbePage page{overview()};
  int64_t start_ = 0;
};

// The last three end alike for the page: a transport failure, a body that breaks off before its
// closing tags, and a readable record sent with status 500.
enum class Answer { kNone, kBody, kFailure, kUnreadable, kServerError };

// The fields after at_ms are the state expected 20 s after the request. seconds is compared only
// when countdown is true, and icon is 2 only in the failure cases.
struct TimingCase {
  const char* name;
  Answer answer;
  int64_t at_ms;
  int built;
  bool countdown;
  const char* seconds;
  bool retry;
  int icon;
  Lines lines;
};

// A failing case prints its name, not its bytes.
void PrintTo(const TimingCase& c, std::ostream* os) {
  *os << c.name;
}

class OverlayTiming : public OverlayProtocolTest,
                      public ::testing::WithParamInterface<TimingCase> {};

TEST_P(OverlayTiming, TheWatchdogAndTheAnswer) {
  const TimingCase& c = GetParam();
  // Gives the overview a scroller attached to its content, so the last check can tell whether the
  // outcome let go of it.
  explorer().renew_scroller(overview().node());
  begin();
  if (c.answer != Answer::kNone) {
    at(c.at_ms);
    switch (c.answer) {
      case Answer::kBody:
        answer(kFeed, kOneRecord);
        break;
      case Answer::kFailure:
        fail(kFeed);
        break;
      case Answer::kUnreadable:
        answer(kFeed, "<records><record>");
        break;
      case Answer::kServerError:
        answer(kFeed, kOneRecord, 500);
        break;
      case Answer::kNone:
        break;
    }
  }
  // Runs well past the 12 s time-out, so a watchdog that an answer or a failure did not stop would
  // show up in the log and in the retry panel.
  at(20000);
  EXPECT_EQ(page.built, c.built);
  EXPECT_EQ(countdown_shown(), c.countdown);
  if (c.countdown) {
    EXPECT_EQ(seconds(), c.seconds);
  }
  EXPECT_EQ(retry_shown(), c.retry);
  EXPECT_EQ(icon(), c.icon);
  Lines lines = log.take_new();
  // Both slots have held a request since the set-up: no "An error occurred" line.
  EXPECT_EQ(lines, c.lines);
  // An answer ends with the overlay dismissed and the scroller attached again; a failure
  // or a time-out leaves the overlay up, and a failure lets go of the scroller.
  EXPECT_EQ(checking().shown(), c.built == 0);
  // A time-out shows the retry too, but leaves the icon at 1, so both conditions are needed to
  // single out a failure.
  const bool failed = c.retry && c.icon == 2;
  EXPECT_EQ(explorer().scroller()->content() == nullptr, failed);
}

const Lines kTicks = {"tick 1", "tick 2", "tick 3", "tick 4", "tick 5",
                      "tick 6", "tick 7", "tick 8", "tick 9"};
// Puts the nine ticks in front of the given lines: with_ticks({"Time's Up!"}) returns ten lines.
Lines with_ticks(Lines after) {
  Lines all = kTicks;
  all.insert(all.end(), after.begin(), after.end());
  return all;
}

// An answer at 1 s comes before the countdown is revealed, so only the reveal has to be cleared.
// At 4.5 s one tick has passed and the number reads 8, so the running timeout is cleared as well.
// The countdown panel keeps its own visible flag and last number after the overlay is dismissed,
// which is why that case still expects it shown.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, OverlayTiming,
    ::testing::Values(
        TimingCase{"AnswerAt1s",
                   Answer::kBody,
                   1000,
                   1,
                   false,
                   "",
                   false,
                   1,
                   {"request from server", "clear reveal", "request success for listing"}},
        TimingCase{"AnswerAt4500ms",
                   Answer::kBody,
                   4500,
                   1,
                   true,
                   "8",
                   false,
                   1,
                   {"request from server", "tick 1", "clear reveal", "clear timeout",
                    "request success for listing"}},
        TimingCase{"NoAnswer", Answer::kNone, 0, 0, true, "0", true, 1,
                   [] {
                     // The full run is eleven lines: the request, nine ticks that take the number
                     // down to 0, and the time-out message.
                     Lines l = {"request from server"};
                     for (auto& line : with_ticks({"Time's Up!"})) l.push_back(line);
                     return l;
                   }()},
        TimingCase{"FailureAt1s",
                   Answer::kFailure,
                   1000,
                   0,
                   false,
                   "",
                   true,
                   2,
                   {"request from server", "Connected to server fail", "clear reveal"}},
        TimingCase{"UnreadableBody",
                   Answer::kUnreadable,
                   1000,
                   0,
                   false,
                   "",
                   true,
                   2,
                   {"request from server", "Connected to server fail", "clear reveal"}},
        TimingCase{"ServerError",
                   Answer::kServerError,
                   1000,
                   0,
                   false,
                   "",
                   true,
                   2,
                   {"request from server", "Connected to server fail", "clear reveal"}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(OverlayProtocolTest, AfterTimesUpALateAnswerOrFailureChangesNothing) {
  begin();
  at(12000);
  ASSERT_TRUE(retry_shown());
  log.take_new();
  answer(kFeed, kOneRecord);
  EXPECT_EQ(page.built, 0);
  EXPECT_TRUE(retry_shown());

  // begin() is not called again, so start_ still belongs to the first request and the second wait
  // uses advance instead of at.
  page.request();
  advance(12000);
  log.take_new();
  fail(kFeed);
  // A failure would normally turn the icon to 2; staying at 1 with an empty log shows that the
  // late one was not handled.
  EXPECT_EQ(icon(), 1);
  EXPECT_TRUE(retry_shown());
  EXPECT_TRUE(log.take_new().empty());
}

TEST_F(OverlayProtocolTest, ARetryReissuesAndUnbindsTheRetryThatStartedIt) {
  begin();
  fail(kFeed);
  ASSERT_TRUE(retry_shown());
  // The tap runs retry(), which sends a second feed request and hides the retry panel until that
  // request ends in its turn.
  tap(checking().retry_button());
  EXPECT_EQ(page.retries, 1);
  EXPECT_EQ(sent_to(kFeed), 2u);
  // Exactly one retry handler is bound: the new request's.
  EXPECT_EQ(checking().retry_button().on_release().size(), 1u);
  EXPECT_FALSE(retry_shown());
  answer(kFeed, kOneRecord);
  EXPECT_EQ(page.built, 1);
}

TEST_F(OverlayProtocolTest, ASupersededAnswerIsIgnored) {
  begin();
  // Requests are numbered in the order they are sent, so this is the index of the one just begun
  // and first + 1 is its successor.
  const size_t first = http.count() - 1;
  page.request();
  http.complete(first, kOneRecord);
  EXPECT_EQ(page.built, 0);
  // The old request is failed as well as completed, since either outcome must pass by the page
  // that has moved on.
  http.fail(first);
  EXPECT_FALSE(retry_shown());
  http.complete(first + 1, kOneRecord);
  EXPECT_EQ(page.built, 1);
}

TEST_F(OverlayProtocolTest, AnErrorOccurredOnlyWhileASlotHasNeverHeldARequest) {
  // Counts lines by their prefix and drains the log while doing so; each call therefore covers
  // only what was logged since the previous read.
  auto errors = [&] {
    int n = 0;
    for (const std::string& line : log.take_new()) n += line.rfind("An error occurred ", 0) == 0;
    return n;
  };
  // The first listing request finds both slots empty and stops at the first; the
  // background notification check right after it fills the key-value slot.
  shell.show_screen(Screen::kLogin);
  log.take_new();
  shell.show_screen(Screen::kExplorer);
  EXPECT_EQ(errors(), 1);
  // Built after the screen change so that it refers to the overview as it is now, while the
  // fixture's own page took its reference during construction.
  ProbePage fresh{overview()};
  fresh.request();
  fresh.request_kv();
  fresh.request();
  EXPECT_EQ(errors(), 0);
}

// A background request outside the protocol shares the key-value slot: the overlay
// request beside it is still detached by every detach, and the background answer still
// reaches its own handler.
struct DetachCase {
  const char* name;
  // A plain function pointer, so the cases must be lambdas without captures; whatever they act on
  // comes in through the two parameters.
  void (*detach)(OverlayProtocolTest&, ProbePage&);
};

// A failing case prints its name, not its bytes.
void PrintTo(const DetachCase& c, std::ostream* os) {
  *os << c.name;
}

class OverlayBesideBackground : public OverlayProtocolTest,
                                public ::testing::WithParamInterface<DetachCase> {
 public:
  // Public so that the case lambdas, which stand outside the class, can move the clock. 12 s is
  // enough to reach the time-out.
  void expire() { advance(12000); }
};

TEST_P(OverlayBesideBackground, TheOverlayRequestIsDetachedAndTheBackgroundAnswered) {
  page.request();
  page.request_kv();
  int background = 0;
  // The background request is put in the slot by hand and sent straight through http, without
  // begin_request. It has no retry handler and must not be dropped together with the overlay's
  // key-value request.
  overview().key_value_slot().put_background();
  http.send(protocol::octet_post(std::string(kExplorerBase) + "/background.php"),
            {.guard = overview().weak(),
             .on_complete = [&](const HttpResponse&) { ++background; },
             .on_failure = nullptr});
  GetParam().detach(*this, page);
  answer(kKeyValue, "status=ok&name=x");
  answer("background.php", "status=ok");
  EXPECT_EQ(page.kv_built, 0);
  EXPECT_EQ(background, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Detaches, OverlayBesideBackground,
    ::testing::Values(
        DetachCase{"ClearRetrylistener",
                   [](OverlayProtocolTest&, ProbePage& p) { p.overview.clearRetrylistener(); }},
        DetachCase{"IoErrorHandler", [](OverlayProtocolTest&,
                                        ProbePage& p) { p.overview.ioErrorHandler(HttpError{}); }},
        DetachCase{"CountdownZero",
                   [](OverlayProtocolTest& test, ProbePage&) {
                     // The table's signature knows only the base fixture. The downcast holds
                     // because these cases are instantiated for OverlayBesideBackground alone.
                     static_cast<OverlayBesideBackground&>(test).expire();
                   }}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(OverlayProtocolTest, TwoDismissals300MsApartHideTheOverlay550MsAfterTheSecond) {
  overview().checker_inter();
  advance(300);
  overview().checker_inter();
  // The second dismissal restarts the wait: the first alone would end at 550 ms, but at 300 + 549
  // = 849 ms the overlay is still up and the scroller has no content. At 850 ms both change.
  advance(549);
  EXPECT_TRUE(checking().shown());
  EXPECT_EQ(explorer().scroller()->content(), nullptr);
  advance(1);
  EXPECT_FALSE(checking().shown());
  EXPECT_EQ(explorer().scroller()->content(), &overview().node());
}

TEST_F(OverlayProtocolTest, LoadingHiFadesAndHidesWhileLoadingStaysUp) {
  overview().loading();
  advance(2000);
  EXPECT_TRUE(checking().shown());
  EXPECT_EQ(checking().node().alpha(), 1);

  // The argument makes the difference: without it the overlay stays at full alpha, with it the
  // overlay fades and hides after 250 + 299 + 1 = 550 ms.
  overview().loading("hi");
  EXPECT_TRUE(checking().shown());
  advance(250);
  EXPECT_GT(checking().node().alpha(), 0);
  EXPECT_LT(checking().node().alpha(), 1);
  advance(299);
  EXPECT_TRUE(checking().shown());
  advance(1);
  EXPECT_FALSE(checking().shown());
  EXPECT_EQ(explorer().scroller()->content(), &overview().node());
}

TEST_F(OverlayProtocolTest, CancelOnAnEmptyListingAndTwiceDoesNothingVisible) {
  // No listing has been built yet, so there is no row container to remove. Cancelling must also
  // leave the overlay up, as it is not a dismissal.
  overview().cancel_();
  overview().cancel_();
  EXPECT_EQ(overview().row_container(), nullptr);
  EXPECT_TRUE(overview().holderArray().empty());
  EXPECT_TRUE(checking().shown());
}

TEST_F(OverlayProtocolTest, CancelDropsOnlyAPendingListingAnswer) {
  begin();
  overview().cancel_();
  answer(kFeed, kOneRecord);
  EXPECT_EQ(page.built, 0);
  // A key-value request under the overlay is not the listing's: it survives.
  page.request_kv();
  overview().cancel_();
  answer(kKeyValue, "status=ok");
  EXPECT_EQ(page.kv_built, 1);
}

TEST_F(ExplorerTest, OnAContentScrolledToItsBottomTheRetryLiesInView) {
  std::string masters = "<records>";
  // Twenty events make the content tall enough to scroll by more than 1000, which the assertion
  // below depends on.
  for (int i = 0; i < 20; ++i)
    masters += "<record><projectid>" + std::to_string(i) + "</projectid><titlename>Event " +
               std::to_string(i) + "</titlename></record>";
  shell.show_screen(Screen::kLogin);
  enter(masters + "</records>");
  TouchScroller& scroller = *explorer().scroller();
  ASSERT_EQ(scroller.content(), &overview().node());
  scroller.scroll_to(scroller.max_offset());
  ASSERT_GT(scroller.offset(), 1000);

  ProbePage page{overview()};
  overview().show_overlay();
  page.request();
  advance(12000);
  // Stage coordinates, not content ones: with the content scrolled up by over 1000, a retry placed
  // near the top of the content would have a negative y here.
  const Rect retry = checking().panels().mc_retry->stage_bounds();
  EXPECT_GE(retry.y, 150);
  EXPECT_LE(retry.bottom(), 800);
  EXPECT_TRUE(tap("retry_button"));
  EXPECT_EQ(page.retries, 1);
}

}  // namespace
}  // namespace kestrum::testing
