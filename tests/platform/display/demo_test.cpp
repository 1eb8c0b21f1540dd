// Renders a small demonstration stage to PNG (demo_stage.png and demo_stage@2x.png in the
// build folder) so its text and shapes can be looked at, and checks a few of its pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/display/display.h"

namespace kestrum {
namespace {

// Attributes use single quotes so the markup needs no escaping inside C++ strings.
constexpr const char* kBadge =
    "<svg xmlns='http://www.w3.org/2000/svg' width='48' height='48' viewBox='0 0 48 48'>"
    "<circle cx='24' cy='24' r='22' fill='#2EC4B6'/>"
    "<path d='M14 25 l7 7 l14 -16' stroke='#12151C' stroke-width='5' fill='none' "
    "stroke-linecap='round' stroke-linejoin='round'/></svg>";

// The stage owns each node; the pointers here are borrowed to set it up. Order matters: later
// nodes are drawn over earlier ones, so the header band comes before its title and the track
// before the ring.
void build_demo(Stage& stage) {
  auto* header = stage.emplace_child<Shape>("header");
  header->fill_rect(0, 0, 480, 72, theme::kSurface);
  auto* title = stage.add_child(std::make_unique<TextBox>(
      "Field operations", TextFormat{.size = 26, .color = theme::kLightGrey, .bold = true}));
  title->set_auto_size(AutoSize::kLeft);
  title->set_position(20, 18);
  auto* badge = stage.emplace_child<SvgNode>();
  badge->load_data(kBadge);
  // Half of what the 72 high band leaves around the 48 high badge is 12, which centres it
  // vertically.
  badge->set_position(412, 12);

  auto* section = stage.emplace_child<TextBox>();
  section->set_format({.size = 16, .leading = 2});
  section->set_word_wrap(true);
  section->set_box_size(440, 10);
  section->set_auto_size(AutoSize::kLeft);
  section->set_markup(two_line_markup("Daily check-in", "09:05 at Mall Roadshow"));
  section->set_position(20, 96);

  // A KPI ring: 109 points from 0 to 108 degrees, and the full track under it.
  auto* track = stage.emplace_child<Shape>("track");
  track->line_style(1, theme::kDarkGrey);
  track->draw_circle(0, 0, 11);
  track->set_position(40, 200);
  // Scaling turns the radius of 11 into 33 around the node's position, so the circle spans 167 to
  // 233 vertically. The ring uses the same centre, radius and scale to lie exactly on it.
  track->set_scale(3);
  auto* ring = stage.emplace_child<Shape>("ring");
  ring->line_style(1, theme::kAccent);
  ring->move_to(11, 0);
  // 108 of 360 degrees is the 30% that the label shows. The first step repeats the starting point,
  // since cos 0 = 1 and sin 0 = 0.
  for (int a = 0; a <= 108; ++a) {
    const double r = a * std::numbers::pi / 180;
    // With y growing downwards, the arc starts at the right and runs clockwise on screen.
    ring->line_to(11 * std::cos(r), 11 * std::sin(r));
  }
  ring->set_position(40, 200);
  ring->set_scale(3);
  auto* percent = stage.add_child(std::make_unique<TextBox>(
      "30%", TextFormat{.size = 22, .color = theme::kAccent, .bold = true}));
  percent->set_auto_size(AutoSize::kLeft);
  percent->set_position(84, 186);

  auto* body = stage.emplace_child<TextBox>();
  body->set_format({.font = "Helvetica", .size = 14, .color = theme::kMidGrey, .leading = 2});
  body->set_word_wrap(true);
  // From x = 20 a width of 440 ends at 460, leaving the same margin of 20 inside the 480 wide
  // header.
  body->set_box_size(440, 10);
  body->set_auto_size(AutoSize::kLeft);
  body->set_text(
      "Wrapped body text in the fallback face: the quick brown fox jumps over the lazy dog, "
      "then checks in at the venue with a photo of itself.");
  body->set_position(20, 250);

  auto* email = stage.emplace_child<TextInput>("email_field",
                                               TextFormat{.size = 20, .color = theme::kLightGrey});
  email->set_box_size(440, 44);
  email->set_background(theme::kSurface);
  email->set_border(theme::kDarkGrey);
  // The set holds capitals but no small letters; small letters typed later come out as capitals
  // rather than being dropped.
  email->set_restrict("A-Z@_.0-9");
  email->set_position(20, 330);
  auto* password = stage.emplace_child<TextInput>(
      "password_field", TextFormat{.size = 20, .color = theme::kLightGrey});
  password->set_box_size(440, 44);
  password->set_background(theme::kSurface);
  password->set_border(theme::kDarkGrey);
  password->set_password(true);
  password->set_text("Password");
  password->set_position(20, 386);

  stage.emplace_child<Button>("login_button", "Log in", 440, 52)->set_position(20, 450);
  // Two buttons of 210 with a gap of 20 cover 20 to 230 and 250 to 460, the same span as the login
  // button above.
  auto* off =
      stage.emplace_child<Button>("retry", "Retry", 210, 52, ButtonStyle{.fill = theme::kWarning});
  off->set_position(20, 516);
  off->set_enabled(false);
  stage
      .emplace_child<Button>(
          "back_button", "Back", 210, 52,
          ButtonStyle{.fill = theme::kSurface,
                      .has_border = true,
                      .label = {.size = 20, .color = theme::kLightGrey, .align = Align::kCenter}})
      ->set_position(250, 516);

  // Focus the e-mail field and type, so the caret and the set's capitals show.
  stage.press(100, 350);
  stage.release(100, 350);
  // Typed text goes to the focused field, so this has to follow the tap, which falls inside the
  // field's area of 20 to 460 by 330 to 374.
  stage.key_text("crew01@kestrum.example");
}

TEST(DemoStage, WritesPngAtOneAndTwoTimes) {
  Stage stage;
  build_demo(stage);
  // Proves both that the tap gave the e-mail field the focus and that its character set changed
  // the typed text.
  ASSERT_EQ(stage.focus()->text(), "CREW01@KESTRUM.EXAMPLE");

  // Both pictures come from the same stage: the scale changes the number of pixels, not the
  // layout.
  Picture one = render_stage(stage, 1.0);
  Picture two = render_stage(stage, 2.0);
  EXPECT_TRUE(one.write_png(std::string(KESTRUM_DEMO_DIR) + "/demo_stage.png"));
  EXPECT_TRUE(two.write_png(std::string(KESTRUM_DEMO_DIR) + "/demo_stage@2x.png"));
  // A 1:1 piece of the 2x render, to judge the text's sharpness without resampling.
  Picture piece(480, 400);
  // At twice the size this piece covers 0 to 240 by 180 to 380 in stage units: most of the ring,
  // its label, and the left part of the body text and the e-mail field.
  copy_pixels(two, 0, 360, 480, 400, piece, 0, 0);
  EXPECT_TRUE(piece.write_png(std::string(KESTRUM_DEMO_DIR) + "/demo_stage@2x_piece.png"));

  // The header band, the page background and the login button's fill.
  EXPECT_EQ(one.pixel(5, 5), (Rgba{0x1C, 0x21, 0x2B, 255}));
  // The lowest buttons end at 516 + 52 = 568, so nothing but the background is drawn at y = 700.
  EXPECT_EQ(one.pixel(5, 700), (Rgba{0x12, 0x15, 0x1C, 255}));
  // Ten units in from the button's corner at (20, 450), past its edge and clear of the label.
  EXPECT_EQ(one.pixel(30, 460), (Rgba{0x2E, 0xC4, 0xB6, 255}));
  // The same point in the double-sized picture: (30, 460) times two.
  EXPECT_EQ(two.pixel(60, 920), (Rgba{0x2E, 0xC4, 0xB6, 255}));
}

}  // namespace
}  // namespace kestrum
