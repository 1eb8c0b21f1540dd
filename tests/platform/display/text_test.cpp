#include <gtest/gtest.h>

#include <pango/pangocairo.h>

#include "platform/display/display.h"
#include "platform/display/fonts.h"

namespace kestrum {
namespace {

TEST(TextMetrics, OneLineHasPositiveAscentAndDescent) {
  TextBox t("Mall Roadshow", {.size = 20});
  ASSERT_EQ(t.num_lines(), 1);
  const LineMetrics m = t.line_metrics(0);
  EXPECT_GT(m.ascent, 10);
  EXPECT_GT(m.descent, 2);
  EXPECT_LT(m.ascent + m.descent, 40);
  EXPECT_GT(m.width, 50);
  EXPECT_DOUBLE_EQ(t.line_metrics(1).ascent, 0);  // no such line
}

// The notification list sizes its text from the metrics: the sum of each line's ascent and
// descent plus the leading between lines is the text's height.
TEST(TextMetrics, LinesAddUpToTheTextHeightAndGrowTheBox) {
  TextBox t;
  t.set_format({.size = 16, .leading = 2});
  t.set_word_wrap(true);
  t.set_box_size(200, 10);
  t.set_auto_size(AutoSize::kLeft);
  t.set_markup("<b>One</b>");
  const double one_line = t.box_height();
  t.set_markup("<b>One</b>\nTwo\nThree is a longer line that wraps at the box width");
  ASSERT_GE(t.num_lines(), 4);
  double sum = 0;
  for (int i = 0; i < t.num_lines(); ++i) {
    const LineMetrics m = t.line_metrics(i);
    sum += m.ascent + m.descent + (i + 1 < t.num_lines() ? m.leading : 0);
    EXPECT_DOUBLE_EQ(m.leading, 2);
  }
  EXPECT_NEAR(sum, t.text_height(), 0.01);
  EXPECT_NEAR(t.box_height(), t.text_height() + 4, 0.01);  // the 2 px gutter above and below
  EXPECT_GT(t.box_height(), 3 * one_line);
  EXPECT_EQ(t.box_width(), 200);  // wrapping keeps the width
  EXPECT_EQ(t.text(), "One\nTwo\nThree is a longer line that wraps at the box width");
  // A height set after the text stays (the list adds room below its last line).
  t.set_height(t.box_height() + 50);
  EXPECT_NEAR(t.box_height(), t.text_height() + 54, 0.01);
}

TEST(TextMetrics, AutoSizeWithoutWrapGrowsSideways) {
  struct Case {
    AutoSize mode;
    double want_x;  // where a 100 wide box at x 100 ends up once it fits a wider text
  } cases[] = {{AutoSize::kLeft, 100}, {AutoSize::kCenter, -1}, {AutoSize::kRight, -2}};
  TextBox probe("A wider line of legend text", {.size = 12});
  const double w = probe.text_width() + 4;
  for (const Case& c : cases) {
    TextBox t;
    t.set_box_size(100, 20);
    t.set_x(100);
    t.set_auto_size(c.mode);
    t.set_text("A wider line of legend text");
    EXPECT_NEAR(t.box_width(), w, 0.01);
    const double grown = w - 100;
    const double want = c.want_x == -1 ? 100 - grown / 2 : c.want_x == -2 ? 100 - grown : 100;
    EXPECT_NEAR(t.x(), want, 0.01);
  }
}

// Aligned text in a box that auto-sizes sits in the width the box took, not in the one it
// had before (a centred chart legend name used to sit half its first box's spare room right).
TEST(TextMetrics, AutoSizedTextIsAlignedInTheWidthTheBoxTook) {
  struct Case {
    const char* text;
    Align align;
    AutoSize mode;
  } cases[] = {{"Sales", Align::kCenter, AutoSize::kLeft},                        // the box shrinks
               {"A wider line of legend text", Align::kCenter, AutoSize::kLeft},  // it grows
               {"Sales", Align::kRight, AutoSize::kLeft},
               {"Sales", Align::kCenter, AutoSize::kCenter},
               {"Sales", Align::kRight, AutoSize::kRight}};
  for (const Case& c : cases) {
    TextBox t(c.text, {.size = 12, .align = c.align});
    t.set_auto_size(c.mode);
    EXPECT_NEAR(t.line_metrics(0).x, TextBox::kGutter, 0.01) << c.text;
    t.set_text("Stock on hand today");
    EXPECT_NEAR(t.line_metrics(0).x, TextBox::kGutter, 0.01) << c.text;
  }
}

// The legend as the daily report draws it: a centred name, auto-sized from its left edge.
TEST(TextRender, AnAutoSizedCentredLegendNameIsDrawnWhereItsBoxStarts) {
  Stage stage;
  stage.set_background(0x000000);
  auto* name = stage.add_child(std::make_unique<TextBox>(
      "Sales",
      TextFormat{.font = "Helvetica", .size = 12, .color = 0xFFFFFF, .align = Align::kCenter}));
  name->set_auto_size(AutoSize::kLeft);
  name->set_position(255, 30);
  const Picture shot = render_stage(stage);
  int first_ink = -1;
  for (int x = 0; x < 480 && first_ink < 0; ++x)
    for (int y = 30; y < 50; ++y)
      if (shot.pixel(x, y).r > 128) {
        first_ink = x;
        break;
      }
  // Centred in the box's first 100 px it started about 35 px further right.
  EXPECT_GE(first_ink, 255);
  EXPECT_LT(first_ink, 262);
}

TEST(TextMetrics, BrokenMarkupShowsAsPlainText) {
  TextBox t;
  t.set_markup("a <b>bold & broken");
  EXPECT_EQ(t.text(), "a <b>bold & broken");
  EXPECT_EQ(t.num_lines(), 1);
}

TEST(TextFonts, MissingFacesFallBackToRobotoThenDejaVu) {
  TextSetup setup({"Roboto", "DejaVu Sans"});
  EXPECT_EQ(setup.resolve_families("Agenda"), "Roboto,DejaVu Sans");
  EXPECT_EQ(setup.resolve_families("Helvetica, DejaVu Sans"), "DejaVu Sans,Roboto");
  // The face Pango really uses for an uninstalled name is Roboto.
  PangoFontDescription* d =
      pango_font_description_from_string((setup.resolve_families("Helvetica") + " 12px").c_str());
  PangoFont* font =
      pango_font_map_load_font(pango_context_get_font_map(setup.context()), setup.context(), d);
  PangoFontDescription* got = pango_font_describe(font);
  EXPECT_STREQ(pango_font_description_get_family(got), "Roboto");
  pango_font_description_free(got);
  g_object_unref(font);
  pango_font_description_free(d);
}

TEST(Markup, EscapesAndBuildsTheTwoLineSectionText) {
  EXPECT_EQ(markup_escape("a<b & \"c\">'"), "a&lt;b &amp; &quot;c&quot;&gt;&apos;");
  TextBox t;
  t.set_markup(two_line_markup("Address", "12 <Main> St & Co"));
  EXPECT_EQ(t.text(), "Address\n12 <Main> St & Co");
  EXPECT_EQ(t.num_lines(), 2);
  // The value line (size 25) is taller than the caption line (size 16).
  EXPECT_GT(t.line_metrics(1).height(), t.line_metrics(0).height() * 1.3);
}

// A value that is not UTF-8 must not turn the whole text into its markup source.
TEST(Markup, BytesThatAreNotUtf8ShowAsReplacementCharacters) {
  EXPECT_EQ(markup_escape("caf\xC3\xA9 \xFF<\xE2\x82"), "caf\xC3\xA9 \uFFFD&lt;\uFFFD\uFFFD");
  TextBox t;
  t.set_markup(two_line_markup("Venue",
                               "Hall \xFF"
                               "B"));
  EXPECT_EQ(t.text(),
            "Venue\nHall \uFFFD"
            "B");
  EXPECT_EQ(t.num_lines(), 2);
}

}  // namespace
}  // namespace kestrum
