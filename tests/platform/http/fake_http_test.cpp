/*
 * Sends requests through the fake HTTP client, answers them by index from the test body and
 * compares what the handlers wrote down. Requests are numbered from 0 in the order sent.
 * complete() or fail() settles one of them and runs its handlers before returning, so each test
 * picks the moment and order of the answers. The later tests use that to destroy receivers, drop
 * handles and send new requests in the middle of an answer.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/http/fake_http.h"

namespace kestrum {
namespace {

// A receiver that writes down what reached it, in order.
struct Journal {
  std::vector<std::string> lines;
  // Both lambdas hold a bare this, so the guard is what keeps an answer from reaching a destroyed
  // Journal. The tag is copied into each of them, which lets one Journal serve several requests
  // and still tell their lines apart.
  HttpHandlers handlers(const std::string& tag) {
    return {
        .guard = weak.get_weak_ptr(),
        .on_complete = [this, tag](const HttpResponse& r) { lines.push_back(tag + ":" + r.body); },
        .on_failure =
            [this, tag](const HttpError& e) {
              // Status is 0 when no response came: a timeout on "a" gives "a:timed out:0", a 404
              // on "d" gives "d:error status:404".
              lines.push_back(tag + ":" + to_string(e.kind) + ":" + std::to_string(e.status));
            }};
  }
  // Members are destroyed in reverse order, so weak pointers expire before lines goes away.
  WeakPtrFactory<Journal> weak{this};  // last
};

HttpRequest get(std::string url) {
  HttpRequest r;
  r.url = std::move(url);
  return r;
}

TEST(FakeHttp, RecordsEveryRequestWithTheTimeoutItWentOutWith) {
  FakeHttp http;
  Journal journal;
  HttpRequest post;
  post.method = HttpMethod::kPost;
  post.url = "http://h/kestrum/a.php?x=1";
  post.header = HttpHeader{"Content-type", "application/octet-stream"};
  post.body_kind = HttpBodyKind::kRaw;
  post.body = "wut";
  http.send(post, journal.handlers("a"));
  // Changed between two sends on purpose. Request 0 has already gone out and keeps
  // kDefaultIdleTimeoutMs, request 1 keeps its own 10, and request 2, which sets nothing, takes
  // the 5000.
  http.set_default_idle_timeout_ms(5000);
  HttpRequest own = get("http://h/b");
  own.idle_timeout_ms = 10;
  http.send(own, journal.handlers("b"));
  http.send(get("http://h/c"), journal.handlers("c"));

  ASSERT_EQ(http.count(), 3u);
  EXPECT_EQ(http.request(0).method, HttpMethod::kPost);
  EXPECT_EQ(http.request(0).url, post.url);
  EXPECT_EQ(http.request(0).header, post.header);
  EXPECT_EQ(http.request(0).body, "wut");
  EXPECT_EQ(http.sent()[0].idle_timeout_ms, HttpClient::kDefaultIdleTimeoutMs);
  EXPECT_EQ(http.sent()[1].idle_timeout_ms, 10);
  EXPECT_EQ(http.sent()[2].idle_timeout_ms, 5000);
  EXPECT_TRUE(journal.lines.empty());  // nothing is answered inside send()
}

TEST(FakeHttp, AnswersInAnyOrderReachTheirOwnHandlersOnce) {
  FakeHttp http;
  Journal journal;
  for (const char* tag : {"a", "b", "c", "d"})
    http.send(get(std::string("http://h/") + tag), journal.handlers(tag));
  EXPECT_EQ(http.outstanding(), 4);

  EXPECT_TRUE(http.complete(2, "two"));
  EXPECT_TRUE(http.fail(0, HttpErrorKind::kTimeout));
  // A 404 ends in on_failure although it is given through complete(); the body "gone" does not
  // reach the journal line.
  EXPECT_TRUE(http.complete(3, "gone", 404));
  // An index that has been answered is refused with false and its handlers stay quiet, so the
  // journal ends with four lines, not six.
  EXPECT_FALSE(http.complete(2, "again"));
  EXPECT_FALSE(http.fail(0));
  // All four URLs contain this text, but 0, 2 and 3 are settled, which leaves 1.
  EXPECT_EQ(http.find_pending("http://h/"), 1u);
  EXPECT_TRUE(http.complete(1, ""));

  EXPECT_EQ(journal.lines,
            (std::vector<std::string>{"c:two", "a:timed out:0", "d:error status:404", "b:"}));
  EXPECT_EQ(http.pending_count(), 0u);
  EXPECT_EQ(http.outstanding(), 0);
}

TEST(FakeHttp, DetachedCallStaysOutstandingUntilAnsweredButHearsNothing) {
  FakeHttp http;
  Journal journal;
  HttpCall call = http.send(get("http://h/a"), journal.handlers("a"));
  EXPECT_TRUE(call.attached());
  call.detach();
  call.detach();  // twice changes nothing
  EXPECT_FALSE(call.attached());
  // Detaching silences the handlers but does not withdraw the request: it stays pending and
  // counted until complete() settles it.
  EXPECT_TRUE(call.pending());
  EXPECT_EQ(http.outstanding(), 1);

  http.complete(0, "late");
  EXPECT_FALSE(call.pending());
  EXPECT_EQ(http.outstanding(), 0);
  EXPECT_TRUE(journal.lines.empty());
  HttpCall().detach();  // an empty handle is harmless
}

TEST(FakeHttp, ExpiredGuardSkipsTheHandlers) {
  FakeHttp http;
  Journal journal;
  // A second factory plays the receiver, so its guard can expire while the journal itself stays
  // alive to show that nothing was written.
  auto owner = std::make_unique<WeakPtrFactory<Journal>>(&journal);
  HttpHandlers handlers = journal.handlers("a");
  handlers.guard = owner->get_weak_ptr();
  http.send(get("http://h/a"), handlers);
  owner.reset();
  http.complete(0, "x");
  EXPECT_TRUE(journal.lines.empty());
}

TEST(FakeHttp, ReceiverDestroyedInsideItsOwnAnswer) {
  FakeHttp http;
  auto journal = std::make_unique<Journal>();
  const WeakPtr<Journal> weak = journal->weak.get_weak_ptr();
  std::vector<std::string> after;
  // bind_weak passes the Journal by reference, and that reference dangles once journal.reset() has
  // run. From there on the lambda may touch only after and weak, which live on the test's stack.
  http.send(get("http://h/a"),
            {.guard = weak, .on_complete = bind_weak(weak, [&](Journal& j, const HttpResponse& r) {
                              j.lines.push_back(r.body);
                              journal.reset();
                              after.push_back(weak ? "alive" : "gone");
                            })});
  http.send(get("http://h/b"), journal->handlers("b"));
  http.complete(0, "x");
  http.complete(1, "y");  // its receiver went in the first answer
  EXPECT_EQ(after, std::vector<std::string>{"gone"});
  EXPECT_EQ(http.outstanding(), 0);
}

TEST(FakeHttp, RequestSentFromAHandlerKeepsTheCountAboveZero) {
  FakeHttp http;
  std::vector<int> seen_counts;
  WeakPtrFactory<FakeHttp> receiver(&http);
  http.send(get("http://h/a"),
            {.guard = receiver.get_weak_ptr(), .on_complete = [&](const HttpResponse&) {
               http.send(get("http://h/b"), {.guard = receiver.get_weak_ptr()});
               // Request 0 is still being answered here and request 1 has just been added, hence
               // 2. Once complete() returns, only request 1 is left.
               seen_counts.push_back(http.outstanding());
             }});
  http.complete(0, "");
  EXPECT_EQ(seen_counts, std::vector<int>{2});  // the first is counted off only afterwards
  EXPECT_EQ(http.outstanding(), 1);
}

TEST(FakeHttp, HandlerMayDropItsOwnCall) {
  FakeHttp http;
  // Held by pointer so that the handler can destroy the handle during its own answer. The
  // increment after call.reset() uses the lambda's captures, so the running handler has to outlive
  // its HttpCall.
  auto call = std::make_unique<HttpCall>();
  int calls = 0;
  WeakPtrFactory<int> receiver(&calls);
  *call = http.send(get("http://h/a"),
                    {.guard = receiver.get_weak_ptr(), .on_complete = [&](const HttpResponse&) {
                       call.reset();
                       ++calls;
                     }});
  http.complete(0, "");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(call, nullptr);
}

}  // namespace
}  // namespace kestrum
