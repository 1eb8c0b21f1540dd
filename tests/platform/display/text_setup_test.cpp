#include <gtest/gtest.h>

#include <pango/pangocairo.h>

#include <cmath>
#include <memory>

#include "platform/c_handles.h"
#include "platform/display/display.h"
#include "platform/display/fonts.h"

namespace kestrum {
namespace {

constexpr const char* kSample = "Mall Roadshow at Eastgate";

// A text box that tells which face Pango drew its first line in.
class ProbeBox : public TextBox {
 public:
  using TextBox::TextBox;
  std::string face() const {
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout(), 0);
    if (line == nullptr || line->runs == nullptr) return "<no run>";
    const auto* run = static_cast<const PangoGlyphItem*>(line->runs->data);
    const PangoFontDescriptionHandle d(pango_font_describe(run->item->analysis.font));
    return pango_font_description_get_family(d.get());
  }
};

std::unique_ptr<ProbeBox> sample(TextFormat format = {.size = 20}) {
  return std::make_unique<ProbeBox>(kSample, std::move(format));
}

TEST(TextSetup, TwoStagesWithOtherFallbacksLayOutTheSameTextApart) {
  Stage roboto({"Roboto"});
  Stage dejavu({"DejaVu Sans"});
  auto* a = roboto.add_child(sample());
  auto* b = dejavu.add_child(sample());
  EXPECT_EQ(a->face(), "Roboto");
  EXPECT_EQ(b->face(), "DejaVu Sans");
  EXPECT_GT(std::abs(a->text_width() - b->text_width()), 5);

  // A face named in markup falls back through the stage's own list too (the box's own face,
  // installed, is the other one).
  auto* in_markup_a = roboto.add_child(sample({.font = "DejaVu Sans", .size = 20}));
  auto* in_markup_b = dejavu.add_child(sample({.font = "Roboto", .size = 20}));
  in_markup_a->set_markup(markup_span(kSample, {.font = "Agenda"}));
  in_markup_b->set_markup(markup_span(kSample, {.font = "Agenda"}));
  EXPECT_EQ(in_markup_a->face(), "Roboto");
  EXPECT_EQ(in_markup_b->face(), "DejaVu Sans");
}

TEST(TextSetup, ABoxLaidOutBeforeItJoinsAStageLaysOutAgainWithThatStagesFonts) {
  Stage dejavu({"DejaVu Sans"});
  const double dejavu_width = dejavu.add_child(sample())->text_width();
  TextSetup roboto({"Roboto"});
  const OffStageText lent(roboto);

  // Measured and auto-sized (about its centre) inside a subtree that is on no stage yet.
  auto holder = std::make_unique<Container>();
  auto* box = holder->add_child(sample({.size = 20, .align = Align::kCenter}));
  box->set_position(240, 100);
  box->set_auto_size(AutoSize::kCenter);
  const double centre = box->x() + box->box_width() / 2;
  EXPECT_EQ(box->face(), "Roboto");
  EXPECT_GT(std::abs(box->text_width() - dejavu_width), 5);

  dejavu.add_child(std::move(holder));
  EXPECT_EQ(box->face(), "DejaVu Sans");
  EXPECT_NEAR(box->text_width(), dejavu_width, 0.01);
  EXPECT_NEAR(box->box_width(), dejavu_width + 2 * TextBox::kGutter, 0.01);
  EXPECT_NEAR(box->x() + box->box_width() / 2, centre, 0.01);
}

TEST(TextSetup, ABoxMovesBetweenStagesAndOutlivesTheFirst) {
  auto dejavu = std::make_unique<Stage>(FontFallbacks{"DejaVu Sans"});
  Stage roboto({"Roboto"});
  ProbeBox* box = dejavu->add_child(sample());
  ASSERT_EQ(box->face(), "DejaVu Sans");

  std::unique_ptr<Node> held = box->remove_from_parent();
  dejavu.reset();  // its set-up goes with it; the box keeps what it laid out
  EXPECT_EQ(box->face(), "DejaVu Sans");

  roboto.add_child(std::move(held));
  EXPECT_EQ(box->face(), "Roboto");
  box->set_text("Eastgate");  // laid out anew on the stage it is on
  EXPECT_EQ(box->face(), "Roboto");
  const Picture shot = render_stage(roboto);
  EXPECT_EQ(shot.width(), 480);
}

TEST(TextSetup, ABoxOnNoStageUsesTheNewestLentSetUp) {
  TextSetup roboto({"Roboto"});
  TextSetup dejavu({"DejaVu Sans"});
  const OffStageText outer(roboto);
  EXPECT_EQ(sample()->face(), "Roboto");
  {
    const OffStageText inner(dejavu);
    EXPECT_EQ(sample()->face(), "DejaVu Sans");
  }
  EXPECT_EQ(sample()->face(), "Roboto");
}

}  // namespace
}  // namespace kestrum
