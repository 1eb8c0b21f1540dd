#include <filesystem>

#include "login_fixture.h"
#include "platform/display/renderer.h"
#include "platform/display/svg_node.h"
#include "reference_picture.h"

namespace kestrum::test {
namespace {

// Each state of the screen renders with its artwork, and the part that tells the state
// apart is really drawn in its colour. The pictures are kept for a look in the build
// folder (tests/login/shots).
enum class State { kIntro, kFormTyped, kBusy, kError };

struct ArtCase {
  const char* name;
  State state;
  bool (*colour)(Rgba);
};

// A failing case prints its name.
void PrintTo(const ArtCase& c, std::ostream* os) {
  *os << c.name;
}

bool accent(Rgba p) {
  return p.g > p.r + 80 && p.b > p.r + 80;
}  // like #2EC4B6
bool warning(Rgba p) {
  return p.r > p.g + 40 && p.r > p.b + 40;
}  // like #FF6B6B
bool light(Rgba p) {
  return p.r > 200 && p.g > 200 && p.b > 200;
}  // like #F0F0F0

class LoginArtTest : public LoginTest, public ::testing::WithParamInterface<ArtCase> {
 protected:
  // Brings the screen into the state; the node that shows it.
  Node& reach(State state) {
    if (state == State::kIntro) return screen().intro().login_button();
    open_form();
    type_into(form().email_field(), "maya.santos@kestrum.demo");
    type_into(form().password_field(), "MODERATOR.1");
    if (state == State::kFormTyped) return form().email_field();
    blur();
    tap(form().login_button());
    advance(600);
    if (state == State::kBusy) return form().loading();
    http.fail_last();
    advance(600);
    return form().error();
  }
};

void expect_svgs_loaded(const Node& node) {
  if (const auto* svg = dynamic_cast<const SvgNode*>(&node)) {
    EXPECT_TRUE(svg->loaded());
  }
  for (const auto& child : node.children()) expect_svgs_loaded(*child);
}

TEST_P(LoginArtTest, TheStateRendersWithItsArtwork) {
  Node& probe = reach(GetParam().state);
  expect_svgs_loaded(stage);
  const Picture shot = render_stage(stage);
  const std::string file = std::string(GetParam().name) + ".png";
  EXPECT_TRUE(testing::matches_reference(shot,
                                         std::string(KESTRUM_LOGIN_REFERENCES_DIR) + "/" + file,
                                         std::string(KESTRUM_LOGIN_SHOTS_DIR) + "/" + file));

  const Rect b = probe.stage_bounds();
  int hits = 0;
  for (int y = static_cast<int>(b.y); y < static_cast<int>(b.bottom()); ++y)
    for (int x = static_cast<int>(b.x); x < static_cast<int>(b.right()); ++x)
      hits += GetParam().colour(shot.pixel(x, y)) ? 1 : 0;
  EXPECT_GT(hits, 40) << probe.name();
}

INSTANTIATE_TEST_SUITE_P(States, LoginArtTest,
                         ::testing::Values(ArtCase{"intro", State::kIntro, accent},
                                           ArtCase{"form_typed", State::kFormTyped, light},
                                           ArtCase{"busy", State::kBusy, accent},
                                           ArtCase{"error", State::kError, warning}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace kestrum::test
