/*
 * Checks how send_key_value and send_feed turn an HTTP reply into one call of either the success
 * step or the failure step. The tests send through a FakeHttp, settle the newest request with
 * complete_last or fail_last, and read what the callbacks stored in the shared Outcome. Neither
 * step runs once the call is detached or its guard has expired.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/http/fake_http.h"
#include "protocol/endpoints.h"
#include "protocol/exchange.h"
#include "protocol/feeds.h"
#include "protocol/listing_record.h"

namespace kestrum::protocol {
namespace {

// What a page saw: the decoded answer, or the failure kind.
struct Outcome {
  std::optional<std::string> filename;
  std::optional<size_t> records;
  std::optional<HttpErrorKind> failure;
  // Counts both steps together, so 1 shows that a single step ran, and ran once.
  int calls = 0;
};

class ExchangeTest : public testing::Test {
 protected:
  HttpCall send_check() {
    return send_key_value(http_, checker_request("http://h"),
                          {.guard = weak_.get_weak_ptr(),
                           .on_answer =
                               [this](const KeyValueAnswer& a) {
                                 ++seen_.calls;
                                 // An answer without the field is stored as text, which keeps it
                                 // apart from nullopt, the sign that this step did not run.
                                 seen_.filename = a.get("filename").value_or("<absent>");
                               },
                           .on_failure = [this](const HttpError& e) { fail(e); }});
  }
  HttpCall send_listing() {
    return send_feed<std::vector<ListingRecord>>(
        http_, master_list_request("http://h", "1", 5), read_listing_records,
        {.guard = weak_.get_weak_ptr(),
         .on_records =
             [this](const std::vector<ListingRecord>& r) {
               ++seen_.calls;
               seen_.records = r.size();
             },
         .on_failure = [this](const HttpError& e) { fail(e); }});
  }
  void fail(const HttpError& e) {
    ++seen_.calls;
    seen_.failure = e.kind;
  }

  FakeHttp http_;
  Outcome seen_;
  // Members are destroyed in reverse order, so guards taken from here expire before seen_ and
  // http_ are gone.
  WeakPtrFactory<ExchangeTest> weak_{this};  // last
};

TEST_F(ExchangeTest, KeyValueAnswerReachesTheAnswerStep) {
  // The returned HttpCall is dropped here and the answer still arrives, so letting go of the
  // handle does not cancel the request.
  send_check();
  http_.complete_last("filename=ok&kestrum=1.0.0");
  EXPECT_EQ(seen_.filename, "ok");
  EXPECT_EQ(seen_.failure, std::nullopt);
  EXPECT_EQ(seen_.calls, 1);
}

TEST_F(ExchangeTest, UnreadableAnswersAndTransportErrorsReachTheFailureStep) {
  struct Case {
    std::optional<std::string> body;  // none: the transport fails
    int status;
    HttpErrorKind kind;
  };
  // The third body would decode, yet its status of 500 makes it a kStatus failure.
  const Case cases[] = {
      {"<html>Internal error</html>", 200, HttpErrorKind::kMalformed},
      {"filename=%zz", 200, HttpErrorKind::kMalformed},
      {"filename=ok", 500, HttpErrorKind::kStatus},
      {std::nullopt, 0, HttpErrorKind::kTimeout},
  };
  for (const Case& c : cases) {
    seen_ = {};
    send_check();
    if (c.body) {
      http_.complete_last(*c.body, c.status);
    } else {
      http_.fail_last(c.kind);
    }
    EXPECT_EQ(seen_.failure, c.kind);
    EXPECT_EQ(seen_.filename, std::nullopt);
    EXPECT_EQ(seen_.calls, 1);
  }
}

TEST_F(ExchangeTest, FeedRecordsOrMalformedFailure) {
  send_listing();
  // The empty p element counts as a record too, hence two.
  http_.complete_last("<list><p><projectid>1</projectid></p><p/></list>");
  EXPECT_EQ(seen_.records, 2u);

  seen_ = {};
  send_listing();
  http_.complete_last("<list><p>");
  EXPECT_EQ(seen_.records, std::nullopt);
  EXPECT_EQ(seen_.failure, HttpErrorKind::kMalformed);
}

TEST_F(ExchangeTest, DetachedOrExpiredReceiversHearNothing) {
  HttpCall call = send_check();
  call.detach();
  http_.complete_last("filename=no");

  // A second factory gives this request a guard that the test can expire while weak_ lives on.
  auto receiver = std::make_unique<WeakPtrFactory<ExchangeTest>>(this);
  send_key_value(http_, checker_request("http://h"),
                 {.guard = receiver->get_weak_ptr(),
                  .on_answer = [this](const KeyValueAnswer&) { ++seen_.calls; },
                  .on_failure = [this](const HttpError& e) { fail(e); }});
  receiver.reset();
  // This body cannot be decoded, so the failure step must also stay silent after expiry.
  http_.complete_last("<not key-value>");

  EXPECT_EQ(seen_.calls, 0);
  EXPECT_EQ(http_.outstanding(), 0);
}

}  // namespace
}  // namespace kestrum::protocol
