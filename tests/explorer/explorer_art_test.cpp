/*
 * Brings the explorer's stage into a chosen state, renders it to a PNG at scale 1 and another at
 * scale 2, and counts pixels of an expected colour inside one node's bounds. A table row names the
 * state, the node and the colour test, and reach() gets there by a tap, by letting time pass or by
 * failing a request. Pixels are read from the scale 1 picture, where stage coordinates serve as
 * pixel coordinates.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "explorer_fixture.h"
#include "platform/display/renderer.h"
#include "platform/display/shape.h"
#include "platform/display/svg_node.h"
#include "protocol/request_url.h"

namespace kestrum::testing {
namespace {

// Each state renders with its artwork at both scales, and what tells the state apart is
// really drawn. The pictures stay in the build folder (tests/explorer/shots) for a look.
enum class State { kEntry, kOptions, kWaiting, kNine, kFour, kRetry, kRetryError };

// `name` becomes both the picture's file name and the test's suffix, so it must be unique and made
// of letters, digits and underscores.
struct ArtCase {
  const char* name;
  State state;
  const char* probe;  // the node whose pixels must show the state's colour
  bool (*colour)(Rgba);
};

// A failing case prints its name.
void PrintTo(const ArtCase& c, std::ostream* os) {
  *os << c.name;
}

// Green and blue must both lead red by more than 80: with red at 20, each has to be above 100.
bool accent(Rgba p) {
  return p.g > p.r + 80 && p.b > p.r + 80;
}
bool warning(Rgba p) {
  return p.r > p.g + 40 && p.r > p.b + 40;
}
bool light(Rgba p) {
  return p.r > 200 && p.g > 200 && p.b > 200;
}

// Walks the whole tree without asking what is shown, so artwork in hidden nodes must have loaded
// too.
void expect_svgs_loaded(const Node& node) {
  if (const auto* svg = dynamic_cast<const SvgNode*>(&node)) {
    EXPECT_TRUE(svg->loaded());
  }
  for (const auto& child : node.children()) expect_svgs_loaded(*child);
}

class ExplorerArt : public ExplorerTest, public ::testing::WithParamInterface<ArtCase> {
 protected:
  // A page of cards under the overlay, as a listing would leave it.
  void fill_content() {
    // Cards are 97 high and 113 apart, which leaves gaps of 16; the first is at 170, the last at
    // 170 + 113 * 5 = 735.
    for (int i = 0; i < 6; ++i) {
      auto card = std::make_unique<Shape>("card");
      card->fill_round_rect(16, 0, 448, 97, 14, theme::kSurface);
      card->fill_rect(40, 30, 220, 14, theme::kMidGrey);
      card->fill_rect(40, 58, 140, 10, theme::kDarkGrey);
      card->set_y(170 + 113 * i);
      overview().node().add_child(std::move(card));
    }
  }
  // The waiting states leave this request unanswered, so the time let pass decides what the
  // overlay shows; the result and retry callbacks do nothing.
  void request() {
    overview().show_overlay();
    overview().begin_request().send_feed<std::vector<protocol::ListingRecord>>(
        OverlayStep::fileLoaded, protocol::plain_get(std::string(kExplorerBase) + "/probe.php"),
        protocol::read_listing_records, [](std::vector<protocol::ListingRecord>) {},
        RetryHandler{ListenerKey{this, nullptr}, [] {}});
  }
  void reach(State state) {
    switch (state) {
      case State::kEntry:
        return;
      case State::kOptions:
        tap(header().option_button());
        advance(1200);
        return;
      case State::kWaiting:
        fill_content();
        request();
        advance(1000);
        return;
      case State::kNine:
        fill_content();
        request();
        // The retry state is reached at 12000, so 3000 leaves the nine of the name, as 8000 leaves
        // the four.
        advance(3000);
        return;
      case State::kFour:
        fill_content();
        request();
        advance(8000);
        return;
      case State::kRetry:
        fill_content();
        request();
        advance(12000);
        return;
      case State::kRetryError:
        fill_content();
        request();
        // Far short of the 12000 of kRetry, so the retry state here comes from the failure.
        advance(500);
        fail("probe.php");
        return;
    }
  }
};

TEST_P(ExplorerArt, TheStateRendersWithItsArtwork) {
  const ArtCase& c = GetParam();
  reach(c.state);
  expect_svgs_loaded(stage);
  std::filesystem::create_directories(KESTRUM_EXPLORER_SHOTS_DIR);
  const std::string base = std::string(KESTRUM_EXPLORER_SHOTS_DIR) + "/" + c.name;
  const Picture one = render_stage(stage);
  EXPECT_TRUE(one.write_png(base + ".png"));
  EXPECT_TRUE(render_stage(stage, 2).write_png(base + "@2x.png"));

  Node* probe = find(c.probe);
  ASSERT_NE(probe, nullptr) << c.probe;
  // The bounds of a hidden node would count whatever is drawn in its place.
  ASSERT_TRUE(probe->shown()) << c.probe;
  const Rect b = probe->stage_bounds();
  int hits = 0;
  // Right and bottom edges are left out: bounds from 16 to 40 cover the pixels 16 to 39.
  for (int y = static_cast<int>(b.y); y < static_cast<int>(b.bottom()); ++y)
    for (int x = static_cast<int>(b.x); x < static_cast<int>(b.right()); ++x)
      hits += c.colour(one.pixel(x, y)) ? 1 : 0;
  EXPECT_GT(hits, 20) << c.probe;
}

INSTANTIATE_TEST_SUITE_P(
    States, ExplorerArt,
    ::testing::Values(ArtCase{"entry", State::kEntry, "live_btn", accent},
                      ArtCase{"options", State::kOptions, "logout_button", warning},
                      ArtCase{"overlay_waiting", State::kWaiting, "spinner", accent},
                      ArtCase{"overlay_nine", State::kNine, "seconds_", accent},
                      ArtCase{"overlay_four", State::kFour, "seconds_", accent},
                      ArtCase{"overlay_retry", State::kRetry, "retry_title", light},
                      ArtCase{"overlay_retry_error", State::kRetryError, "error_icon", warning}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace kestrum::testing
