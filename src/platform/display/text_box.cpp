/*
 * Lays out text with Pango and paints it line by line inside a box. Setters store their value and,
 * where it affects the text, drop the layout; ensure_layout builds it again when something next
 * measures or paints. That one pass fills the mutable line lists and text size which the
 * measuring, caret and paint methods read, so each of them calls it first. Alignment is worked out
 * here by place_lines, not by Pango, so a new box width can move lines without a new layout.
 */
#include "platform/display/text_box.h"
#include "platform/display/assign.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "platform/c_handles.h"
#include "platform/display/fonts.h"
#include "platform/display/paint_context.h"
#include "platform/display/paint_util.h"
#include "platform/display/stage.h"

namespace kestrum {

namespace {

// Kept as a double so that dividing Pango's whole units by it keeps fractions of a pixel.
constexpr double kPango = PANGO_SCALE;
// In Pango units this is 1,024,000,000, which still fits in a 32-bit int.
constexpr double kWidestWrap = 1e6;

// The caller owns the description and has to free it.
PangoFontDescription* describe(const TextFormat& f, TextSetup& setup) {
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, setup.resolve_families(f.font).c_str());
  // An absolute size is in pixels, not points: 12 becomes 12288 units. The floor keeps a zero or
  // negative size usable.
  pango_font_description_set_absolute_size(d, std::max(f.size, 0.1) * kPango);
  pango_font_description_set_weight(d, f.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(d, f.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  return d;
}

// The room is negative when a line is wider than the box: at -10 a centred line starts 5 to the
// left and sticks out equally on both sides.
double align_offset(Align a, double room) {
  switch (a) {
    case Align::kCenter:
      return room / 2;
    case Align::kRight:
      return room;
    case Align::kLeft:
      break;
  }
  return 0;
}

}  // namespace

TextBox::TextBox() = default;

TextBox::TextBox(std::string text, TextFormat format) : format_(std::move(format)) {
  // Stored directly, as auto-size is still off and no layout exists yet that would need dropping.
  source_ = std::move(text);
}

void TextBox::LayoutRelease::operator()(PangoLayout* layout) const {
  GObjectRef<PangoLayout> released(layout);
}

TextBox::~TextBox() = default;

std::string TextBox::text() const {
  if (!is_markup_) return source_;
  // Pango has taken the tags out by the time the layout is built. Markup that failed to parse was
  // laid out as plain text, so it comes back with its tags.
  ensure_layout();
  return pango_layout_get_text(layout_.get());
}

void TextBox::set_text(std::string plain) {
  // The mode counts as well as the string: "<b>a</b>" reads differently as plain text than as
  // markup.
  if (!is_markup_ && plain == source_) return;
  source_ = std::move(plain);
  is_markup_ = false;
  content_changed();
}

void TextBox::set_markup(std::string markup) {
  if (is_markup_ && markup == source_) return;
  source_ = std::move(markup);
  is_markup_ = true;
  content_changed();
}

void TextBox::set_format(TextFormat format) {
  if (assign(format_, std::move(format))) content_changed();
}

void TextBox::set_multiline(bool v) {
  // The layout does not read this flag, so it is left as it is.
  multiline_ = v;
}

void TextBox::set_word_wrap(bool v) {
  if (assign(word_wrap_, v)) content_changed();
}

void TextBox::set_auto_size(AutoSize v) {
  if (!assign(auto_size_, v)) return;
  apply_auto_size();
  invalidate();
}

double TextBox::box_width() const {
  return box_w_;
}
double TextBox::box_height() const {
  return box_h_;
}

void TextBox::set_box_size(double w, double h) {
  // A size from a bad number (NaN, infinite) is no size: Pango takes whole units.
  w = std::isfinite(w) ? std::max(w, 0.0) : 0.0;
  h = std::isfinite(h) ? std::max(h, 0.0) : 0.0;
  if (w == box_w_ && h == box_h_) return;
  // The width moves wrapped lines and aligned ones.
  const bool rewrap = w != box_w_ && (word_wrap_ || format_.align != Align::kLeft);
  box_w_ = w;
  box_h_ = h;
  // The new width is stored first because the layout wraps at it. Auto-size then has the last
  // word: wrapped text keeps the width and takes its height from the lines.
  if (rewrap) {
    relayout();
    apply_auto_size();
  }
  invalidate();
}

void TextBox::set_width(double w) {
  // Mirrored nodes have a negative scale, hence the absolute value. At scale 2 a width of 100
  // makes a box 50 wide; at scale 0 no box would fit, so the call is ignored.
  const double s = std::abs(scale_x());
  if (s > 0) set_box_size(w / s, box_h_);
}

void TextBox::set_height(double h) {
  const double s = std::abs(scale_y());
  if (s > 0) set_box_size(box_w_, h / s);
}

void TextBox::set_background(Rgb color, double alpha) {
  has_background_ = true;
  background_ = color;
  background_alpha_ = alpha;
  invalidate();
}

void TextBox::clear_background() {
  if (!has_background_) return;
  has_background_ = false;
  invalidate();
}

void TextBox::set_border(Rgb color) {
  has_border_ = true;
  border_ = color;
  invalidate();
}

void TextBox::clear_border() {
  if (!has_border_) return;
  has_border_ = false;
  invalidate();
}

std::string TextBox::shown_text() const {
  return source_;
}

void TextBox::relayout() {
  layout_.reset();
  lines_.clear();
  line_x_.clear();
  // These point into the layout just released, so they must go with it.
  line_ptrs_.clear();
}

void TextBox::content_changed() {
  relayout();
  apply_auto_size();
  invalidate();
}

void TextBox::apply_auto_size() {
  if (auto_size_ == AutoSize::kNone) return;
  ensure_layout();
  // Wrapped text keeps its box width, so the layout just made stays valid. Otherwise the gutter is
  // added on both sides: text 60 wide gets a box of 64.
  const double w = word_wrap_ ? box_w_ : text_w_ + 2 * kGutter;
  const double h = text_h_ + 2 * kGutter;
  // The position is in the parent's coordinates, so the growth is scaled first. A centred box
  // going from 100 to 64 at scale 1 grows by -36 and moves right by 18, which keeps its centre in
  // place.
  const double grown = (w - box_w_) * scale_x();
  if (auto_size_ == AutoSize::kCenter) set_x(x() - grown / 2);
  if (auto_size_ == AutoSize::kRight) set_x(x() - grown);
  box_w_ = w;
  box_h_ = h;
  // The layout may have placed the lines for the old width.
  place_lines();
}

void TextBox::joined_stage(Stage& stage) {
  // Text measured before it had a stage was laid out with the off-stage set-up, and its sizes may
  // differ here. Without a layout there is nothing to redo.
  if (layout_ && laid_out_with_ != stage.text_setup().id()) content_changed();
}

PangoLayout* TextBox::layout() const {
  ensure_layout();
  return layout_.get();
}

void TextBox::ensure_layout() const {
  if (layout_.get()) return;
  Stage* on = stage();
  TextSetup& setup = on ? on->text_setup() : off_stage_text_setup();
  laid_out_with_ = setup.id();
  layout_.reset(pango_layout_new(setup.context()));
  const PangoFontDescriptionHandle desc(describe(format_, setup));
  pango_layout_set_font_description(layout_.get(), desc.get());
  pango_layout_set_spacing(layout_.get(), static_cast<int>(std::lround(format_.leading * kPango)));
  if (word_wrap_) {
    // Limited so the width stays within Pango's int units.
    const double wrap = std::clamp(box_w_ - 2 * kGutter, 0.0, kWidestWrap);
    pango_layout_set_width(layout_.get(), static_cast<int>(wrap * kPango));
    // Breaks between words, and inside a word only when it is too long for a line.
    pango_layout_set_wrap(layout_.get(), PANGO_WRAP_WORD_CHAR);
  }
  const std::string shown = shown_text();
  bool set = false;
  if (shows_markup()) {
    // Validate first: Pango would log a warning and show nothing for broken markup.
    if (pango_parse_markup(shown.c_str(), static_cast<int>(shown.size()), 0, nullptr, nullptr,
                           nullptr, nullptr)) {
      pango_layout_set_markup(layout_.get(), shown.c_str(), static_cast<int>(shown.size()));
      setup.resolve_families_in(layout_.get());
      set = true;
    }
  }
  if (!set) pango_layout_set_text(layout_.get(), shown.c_str(), static_cast<int>(shown.size()));
  if (format_.underline) {
    PangoAttrList* attrs = pango_layout_get_attributes(layout_.get());
    // The layout owns the list it returns, so a copy is changed and set back, which keeps the
    // attributes from the markup. Inserting the underline before them lets an underline setting in
    // the markup win.
    const PangoAttrListHandle own(attrs ? pango_attr_list_copy(attrs) : pango_attr_list_new());
    pango_attr_list_insert_before(own.get(), pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    pango_layout_set_attributes(layout_.get(), own.get());
  }

  lines_.clear();
  line_x_.clear();
  line_ptrs_.clear();
  const PangoLayoutIterHandle iter(pango_layout_get_iter(layout_.get()));
  PangoLayoutIter* it = iter.get();
  double top = 0, bottom = 0, widest = 0;
  bool first = true;
  // Pango gives even empty text one line, so the body can run before the first check, and an empty
  // field has a line for its caret.
  do {
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(it, nullptr, &logical);
    const double baseline = pango_layout_iter_get_baseline(it) / kPango;
    const double ly = logical.y / kPango, lh = logical.height / kPango;
    const double lw = logical.width / kPango;
    LineMetrics m;
    // With the line's top at 0, its height 14 and the baseline at 11, the ascent is 11 and the
    // descent 3.
    m.ascent = baseline - ly;
    m.descent = ly + lh - baseline;
    m.leading = format_.leading;
    m.width = lw;
    m.y = kGutter + ly;
    line_x_.push_back(logical.x / kPango);
    lines_.push_back(m);
    // Borrowed from the layout, not owned: valid only as long as layout_ is.
    line_ptrs_.push_back(pango_layout_iter_get_line_readonly(it));
    if (first) top = ly;
    bottom = ly + lh;
    widest = std::max(widest, lw);
    first = false;
  } while (pango_layout_iter_next_line(it));
  text_w_ = widest;
  text_h_ = bottom - top;
  place_lines();
}

void TextBox::place_lines() const {
  const double room = box_w_ - 2 * kGutter;
  for (LineMetrics& m : lines_) m.x = kGutter + align_offset(format_.align, room - m.width);
}

int TextBox::num_lines() const {
  ensure_layout();
  return static_cast<int>(lines_.size());
}

LineMetrics TextBox::line_metrics(int i) const {
  ensure_layout();
  if (i < 0 || i >= static_cast<int>(lines_.size())) return {};
  return lines_[static_cast<size_t>(i)];
}

double TextBox::text_width() const {
  ensure_layout();
  return text_w_;
}

double TextBox::text_height() const {
  ensure_layout();
  return text_h_;
}

std::optional<Rect> TextBox::content_bounds() const {
  return Rect{0, 0, box_w_, box_h_};
}

bool TextBox::hit_self(Point p) const {
  return Rect{0, 0, box_w_, box_h_}.contains(p);
}

Rgb TextBox::border_color() const {
  return border_;
}

// The index counts UTF-8 bytes of the text as laid out, so tags in markup do not count.
TextBox::CaretBox TextBox::caret_box(size_t byte_index) const {
  ensure_layout();
  int line = 0, x_pango = 0;
  pango_layout_index_to_line_x(layout_.get(), static_cast<int>(byte_index), FALSE, &line, &x_pango);
  // No such line: a caret of no height at the top left of the text area.
  if (line < 0 || line >= static_cast<int>(lines_.size())) return {kGutter, kGutter, kGutter};
  const auto i = static_cast<size_t>(line);
  const LineMetrics& m = lines_[i];
  return {m.x + x_pango / kPango - line_x_[i], m.y, m.y + m.height()};
}

void TextBox::paint(PaintContext& ctx) const {
  cairo_t* cr = ctx.cr;
  if (has_background_) {
    set_source(cr, background_, background_alpha_ * ctx.alpha);
    cairo_rectangle(cr, 0, 0, box_w_, box_h_);
    cairo_fill(cr);
  }
  if (has_border_) {
    set_source(cr, border_color(), ctx.alpha);
    cairo_set_line_width(cr, 1);
    // A 1 px stroke reaches half a pixel to each side of its path. Inset by 0.5, the border of a
    // 100 px box covers 0 to 100 and stays inside.
    cairo_rectangle(cr, 0.5, 0.5, std::max(box_w_ - 1, 0.0), std::max(box_h_ - 1, 0.0));
    cairo_stroke(cr);
  }
  ensure_layout();
  // Comes after the background and border, so an empty box still shows them.
  if (pango_layout_get_character_count(layout_.get()) == 0) return;
  const double shift = text_shift_x();
  // Clips only when text could leave the box. The 0.01 absorbs rounding where auto-size has made
  // the box fit exactly.
  const bool overflows = text_w_ + 2 * kGutter > box_w_ + 0.01 ||
                         text_h_ + 2 * kGutter > box_h_ + 0.01 || word_wrap_ || shift != 0;
  cairo_save(cr);
  if (overflows) {
    cairo_rectangle(cr, 0, 0, box_w_, box_h_);
    cairo_clip(cr);
  }
  // Markup may carry its own colours, which Pango sets opaque: fade those as a group.
  const bool group = is_markup_ && ctx.alpha < 1;
  if (group) cairo_push_group(cr);
  // Inside a group the text is drawn opaque, as the group is faded later. Using the alpha in both
  // places would turn 0.5 into 0.25.
  set_source(cr, format_.color, group ? 1.0 : ctx.alpha);
  for (size_t i = 0; i < lines_.size(); ++i) {
    const LineMetrics& m = lines_[i];
    // Lines run downwards, so this one and those after it would be clipped away.
    if (m.y > box_h_) break;
    // Pango draws a line from its baseline, not its top, hence the ascent.
    cairo_move_to(cr, m.x - line_x_[i] - shift, m.y + m.ascent);
    pango_cairo_show_layout_line(cr, line_ptrs_[i]);
  }
  if (group) {
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, ctx.alpha);
  }
  cairo_restore(cr);
}

}  // namespace kestrum
