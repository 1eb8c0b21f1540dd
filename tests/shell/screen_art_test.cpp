/*
 * Brings the shell to a given screen state, renders the stage and checks the picture in three
 * ways. Each SVG node in the tree must have loaded, the picture must match its stored reference,
 * and a named node must contain enough pixels of the accent colour. Each case supplies the steps
 * that reach its state, and these rely on the virtual time of the fixture, so the same moment is
 * drawn on each run.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>

#include "platform/display/renderer.h"
#include "platform/display/svg_node.h"
#include "reference_picture.h"
#include "shell_fixture.h"

namespace kestrum::testing {
namespace {

// Every artwork file of a screen must load, and the screen renders with the brand's colours
// where they belong. The pictures are kept for a look (build folder, tests/shell/shots).
struct ShotCase {
  // Serves as the test's name and as the picture's file name, so it must keep to letters, digits
  // and underscores and be unique in the table.
  const char* name;
  std::function<void(ShellFixture&)> reach;
  const char* probe_node;  // a node drawn in the accent colour
};

// A failing case prints its name.
void PrintTo(const ShotCase& c, std::ostream* os) {
  *os << c.name;
}

class ScreenArtTest : public ShellFixture, public ::testing::WithParamInterface<ShotCase> {};

// Walks the whole tree below the node. The check does not stop the test, so one run reports each
// artwork that failed, by node name.
void all_svg_loaded(const Node& node) {
  if (const auto* svg = dynamic_cast<const SvgNode*>(&node)) {
    EXPECT_TRUE(svg->loaded()) << node.name();
  }
  for (const auto& child : node.children()) all_svg_loaded(*child);
}

TEST_P(ScreenArtTest, TheScreenRendersWithItsArtwork) {
  GetParam().reach(*this);
  all_svg_loaded(stage);
  Picture shot = render_stage(stage);
  // A wrong size ends the test here, before the loops below read pixels by stage coordinates.
  ASSERT_EQ(shot.width(), 480);
  ASSERT_EQ(shot.height(), 800);
  const std::string file = std::string(GetParam().name) + ".png";
  EXPECT_TRUE(matches_reference(shot, std::string(KESTRUM_SHELL_REFERENCES_DIR) + "/" + file,
                                std::string(KESTRUM_SHELL_SHOTS_DIR) + "/" + file));

  Node* probe = find(GetParam().probe_node);
  ASSERT_NE(probe, nullptr);
  const Rect b = probe->stage_bounds();
  int accent = 0;
  for (int y = static_cast<int>(b.y); y < static_cast<int>(b.y + b.height); ++y) {
    for (int x = static_cast<int>(b.x); x < static_cast<int>(b.x + b.width); ++x) {
      const Rgba px = shot.pixel(x, y);
      // Green and blue must both exceed red by more than 80. #2EC4B6 is 46, 196, 182, so it passes
      // with 150 and 136, while white, black and greys give 0.
      accent += (px.g > px.r + 80 && px.b > px.r + 80) ? 1 : 0;  // like #2EC4B6
    }
  }
  EXPECT_GT(accent, 100) << GetParam().probe_node;
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenArtTest,
                         ::testing::Values(ShotCase{"screen1_logo",
                                                    [](ShellFixture& f) {
                                                      f.shell->start();
                                                      // Still short of the 1000 ms at which start-up moves
                                                      // on to the connection check.
                                                      f.advance(600);
                                                    },
                                                    "logo_mark"},
                                           ShotCase{"screen4_splash",
                                                    [](ShellFixture& f) {
                                                      // Must come before the splash is shown, since the
                                                      // welcome text is the stored user name.
                                                      f.sign_in("ANNA KARLSSON");
                                                      f.shell->show_screen(Screen::kSplash);
                                                      f.advance(600);
                                                    },
                                                    "welcome_name"},
                                           ShotCase{"screen5_update",
                                                    [](ShellFixture& f) {
                                                      f.shell->start();
                                                      f.shell->show_screen(Screen::kUpdate);
                                                      f.advance(600);
                                                    },
                                                    "update_button"},
                                           ShotCase{"screen6_countdown",
                                                    [](ShellFixture& f) {
                                                      f.start_to_check();
                                                      // Counted from the start of the check, so the
                                                      // countdown that appears after 3000 ms is on screen.
                                                      f.advance(4000);
                                                    },
                                                    "seconds_"},
                                           ShotCase{"screen6_time_up",
                                                    [](ShellFixture& f) {
                                                      f.start_to_check();
                                                      f.advance(12000);
                                                    },
                                                    "retry_button"},
                                           ShotCase{"screen6_no_connection",
                                                    [](ShellFixture& f) {
                                                      const size_t level1 = f.start_to_check();
                                                      f.advance(1000);
                                                      // Fails the request 1000 ms into the check, before
                                                      // the countdown would appear, so the retry panel
                                                      // shows without it.
                                                      f.http.fail(level1);
                                                    },
                                                    "retry_button"}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace kestrum::testing
