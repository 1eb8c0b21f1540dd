// The session in-process on real objects, for what the round trips cannot arrange: a store
// that refuses, push ids nobody asked for, work posted from another thread.
#include <gtest/gtest.h>

#include <thread>

#include "app/driver/driver_session.h"
#include "platform/display/stage.h"
#include "platform/display/text_input.h"
#include "platform/push/scripted_push.h"
#include "platform/store/memory_store.h"

namespace kestrum {
namespace {

class DriverSessionTest : public ::testing::Test {
 protected:
  Json run(const std::string& line) { return Json::parse(session_.handle_line(line)); }

  VirtualClock clock_{1000};
  Loop loop_{clock_};
  CollectingLog log_;
  MemoryStore store_;
  Stage stage_;
  ScriptedPush push_;
  std::vector<std::string> opened_{"https://example.com/map"};
  DriverSession session_{DriverTarget{
      .loop = loop_,
      .clock = clock_,
      .log = log_,
      .store = store_,
      .stage = stage_,
      .push = &push_,
      .screen = [] { return 3; },
      .scale_mode = [] { return ScaleMode::kShowAll; },
      .outstanding = [] { return 0; },
      .opened_urls = [this] { return opened_; },
  }};
};

TEST_F(DriverSessionTest, StoreReadsWritesAndReportsARefusal) {
  EXPECT_EQ(run(R"({"id":1,"cmd":"store_get","key":"role"})")["value"], "none");
  EXPECT_EQ(run(R"({"id":2,"cmd":"store_set","key":"role","value":"2"})")["ok"], true);
  EXPECT_EQ(store_.entries().at("role"), "2");
  store_.set_failing(true);
  const Json refused = run(R"({"id":3,"cmd":"store_set","key":"role","value":"3"})");
  EXPECT_EQ(refused["ok"], false);
  EXPECT_EQ(refused["error"], "the store refused the write");
}

TEST_F(DriverSessionTest, PushIdsNeedTheAppToHaveAskedForThem) {
  EXPECT_EQ(run(R"({"id":1,"cmd":"push_ids","user_id":"u","registration_id":"r"})")["ok"], false);
  std::string got;
  push_.request_ids(
      [&](const std::string& user, const std::string& reg) { got = user + "/" + reg; });
  EXPECT_EQ(run(R"({"id":2,"cmd":"push_ids","user_id":"u","registration_id":"r"})")["ok"], true);
  EXPECT_EQ(got, "u/r");
}

TEST_F(DriverSessionTest, SettleRunsWorkPostedFromAnotherThreadWithoutMovingTime) {
  bool ran = false;
  std::thread worker([&] { loop_.post([&] { ran = true; }); });
  worker.join();
  const Json answer = run(R"({"id":1,"cmd":"settle","timeout_ms":1000})");
  EXPECT_EQ(answer["pending"], 0);
  EXPECT_TRUE(ran);
  EXPECT_EQ(clock_.monotonic_ms(), 0);
  EXPECT_EQ(clock_.wall_ms(), 1000);
}

TEST_F(DriverSessionTest, ReportsScreenOpenedAddressesAndTheBareStage) {
  const Json screen = run(R"({"id":1,"cmd":"screen"})");
  EXPECT_EQ(screen["screen"], 3);
  EXPECT_EQ(screen["scale_mode"], "show_all");
  EXPECT_EQ(run(R"({"id":2,"cmd":"opened"})")["urls"], Json{"https://example.com/map"});
  const Json tree = run(R"({"id":3,"cmd":"tree"})")["tree"];
  EXPECT_EQ(tree["path"], "");
  EXPECT_EQ(tree["children"], Json::array());
  // Nothing on the stage: a tap lands on the stage itself.
  EXPECT_EQ(run(R"({"id":4,"cmd":"tap","x":10,"y":10})")["hit"], "");
}

// A script's numbers never push the virtual clock out of range, however large or repeated.
TEST_F(DriverSessionTest, AdvanceRefusesToTakeTimePastTheHorizon) {
  const Json far = run(R"({"id":1,"cmd":"advance","ms":9223372036854775807})");
  EXPECT_EQ(far["ok"], false);
  EXPECT_EQ(clock_.monotonic_ms(), 0);
  constexpr int64_t kCentury = int64_t{100} * 365 * 24 * 60 * 60 * 1000;
  EXPECT_EQ(run(R"({"id":2,"cmd":"advance","ms":)" + std::to_string(kCentury) + "}")["now_ms"],
            kCentury);
  EXPECT_EQ(run(R"({"id":3,"cmd":"advance","ms":1})")["ok"], false);
  EXPECT_EQ(clock_.monotonic_ms(), kCentury);
  // A settle with an endless time-out still answers once nothing is pending.
  EXPECT_EQ(run(R"({"id":4,"cmd":"settle","timeout_ms":9223372036854775807})")["pending"], 0);
}

// Listeners may drop the field the driver just focused or typed into; the answer then
// carries no text instead of reading a dead node.
TEST_F(DriverSessionTest, FieldDroppedByItsOwnListenersIsReportedAsGone) {
  auto* input = stage_.emplace_child<TextInput>("code");
  input->changed.add({this, nullptr}, [this](TextInput& field) { stage_.remove_child(&field); });
  const Json focused = run(R"({"id":1,"cmd":"focus","name":"code"})");
  EXPECT_EQ(focused["text"], "");
  const Json typed = run(R"({"id":2,"cmd":"type","text":"abc"})");
  EXPECT_EQ(typed["ok"], true);
  EXPECT_TRUE(typed["text"].is_null()) << typed.dump();
  EXPECT_EQ(stage_.focus(), nullptr);

  auto* other = stage_.emplace_child<TextInput>("other");
  other->focus_in.add({this, nullptr}, [this](TextInput& field) { stage_.remove_child(&field); });
  const Json gone = run(R"({"id":3,"cmd":"focus","name":"other"})");
  EXPECT_EQ(gone["ok"], true);
  EXPECT_TRUE(gone["text"].is_null()) << gone.dump();
}

}  // namespace
}  // namespace kestrum
