/*
 * Turns what a test asks for by name into actions on the simulated device. Taps are worked out as
 * a stage point and go in as a press and a release, text goes to the focused node, and endpoints
 * are looked up in the list of requests FakeHttp has recorded. The index found there is what
 * completes or fails a request, so the app has to send it before the test can answer.
 */
#include "test_platform.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/display/renderer.h"

namespace kestrum::testing {

namespace {

// The address without its query: endpoints are matched on the path only, so a value in
// the query never counts as the endpoint.
std::string_view path_of(std::string_view url) {
  // "/a.php?next=b.php" gives "/a.php"; with no "?" find() returns npos and the whole address is
  // kept. The result is a view into `url`.
  return url.substr(0, url.find('?'));
}

}  // namespace

// `log` is declared before `system` in the class, so it already exists when it is passed on here.
TestPlatform::TestPlatform(TestPlatformOptions options)
    : clock(options.epoch_ms),
      system(log, std::move(options.os_description), std::move(options.package_version)),
      stage(std::move(options.font_fallbacks)) {}

bool TestPlatform::shown(std::string_view name) const {
  Node* n = find(name);
  return n != nullptr && n->shown();
}

std::string TestPlatform::text_of(std::string_view name) const {
  Node* n = find(name);
  // A text in place of a crash: a comparison with the expected text then fails and shows what is
  // wrong.
  return n != nullptr ? n->text() : "<missing>";
}

bool TestPlatform::tap(std::string_view name) {
  Node* n = find(name);
  if (n == nullptr) {
    ADD_FAILURE() << "no node named \"" << name << "\" to tap";
    return false;
  }
  tap(*n);
  // True says that the node was found, not that it reacted to the tap.
  return true;
}

void TestPlatform::tap(const Node& node) {
  // The centre is only a point on the stage; a node lying over it can take the press instead.
  const Point p = node.stage_bounds().center();
  tap_at(p.x, p.y);
}

void TestPlatform::tap_at(double x, double y) {
  stage.press(x, y);
  stage.release(x, y);
}

bool TestPlatform::type(std::string_view text) {
  if (stage.focus() == nullptr) {
    ADD_FAILURE() << "no field has the focus to type \"" << text << "\" into";
    return false;
  }
  stage.key_text(text);
  return true;
}

std::optional<size_t> TestPlatform::pending(std::string_view endpoint) const {
  const auto& sent = http.sent();
  // Answered requests are skipped, so two calls to one endpoint are answered in the order they
  // were sent.
  for (size_t i = 0; i < sent.size(); ++i) {
    if (!sent[i].answered && path_of(sent[i].request.url).find(endpoint) != std::string::npos)
      return i;
  }
  return std::nullopt;
}

size_t TestPlatform::sent_to(std::string_view endpoint) const {
  size_t n = 0;
  for (const auto& s : http.sent())
    n += path_of(s.request.url).find(endpoint) != std::string::npos ? 1 : 0;
  return n;
}

bool TestPlatform::answer(std::string_view endpoint, std::string body, int status) {
  const auto index = pending(endpoint);
  if (!index) {
    ADD_FAILURE() << "no pending request to \"" << endpoint << "\" to answer";
    return false;
  }
  return http.complete(*index, std::move(body), status);
}

bool TestPlatform::fail(std::string_view endpoint, HttpErrorKind kind) {
  const auto index = pending(endpoint);
  if (!index) {
    ADD_FAILURE() << "no pending request to \"" << endpoint << "\" to fail";
    return false;
  }
  return http.fail(*index, kind);
}

bool TestPlatform::screenshot(const std::string& path) const {
  const std::filesystem::path file(path);
  std::error_code ignored;
  // A plain file name has no folder to create and is written to the current one.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ignored);
  return render_stage(stage).write_png(path);
}

}  // namespace kestrum::testing
