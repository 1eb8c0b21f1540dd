#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/color.h"
#include "platform/display/node.h"
#include "platform/display/text_format.h"

typedef struct _PangoLayout PangoLayout;
typedef struct _PangoLayoutLine PangoLayoutLine;

namespace kestrum {

// A box of text: plain or Pango markup, one format, word wrap at the box width, optional
// auto-size. The text sits 2 px inside the box (the gutter) and is clipped to the box.
// The layout is kept until the text, format or width changes.
class TextBox : public Node {
 public:
  static constexpr double kGutter = 2;

  TextBox();
  explicit TextBox(std::string text, TextFormat format = {});
  ~TextBox() override;
  std::string_view kind() const override { return "text"; }

  // The plain text shown (markup tags taken out).
  std::string text() const override;
  virtual void set_text(std::string plain);
  // Pango markup; text that is not valid markup is shown as it is, as plain text.
  void set_markup(std::string markup);
  bool is_markup() const { return is_markup_; }
  // What was last given to set_text or set_markup.
  const std::string& source() const { return source_; }

  const TextFormat& format() const { return format_; }
  void set_format(TextFormat format);

  // Multi-line boxes take Enter in input fields; line breaks in the text show either way.
  bool multiline() const { return multiline_; }
  void set_multiline(bool v);
  bool word_wrap() const { return word_wrap_; }
  void set_word_wrap(bool v);
  AutoSize auto_size() const { return auto_size_; }
  void set_auto_size(AutoSize v);

  // The box in the node's own coordinates (before scaling).
  double box_width() const;
  double box_height() const;
  void set_box_size(double w, double h);
  // Width and height set the box (scaled nodes: the box is divided by the scale).
  void set_width(double w) override;
  void set_height(double h) override;

  void set_background(Rgb color, double alpha = 1.0);
  void clear_background();
  void set_border(Rgb color);
  void clear_border();

  // Laid-out text.
  int num_lines() const;
  // Metrics of line i (from 0); zeros outside the lines.
  LineMetrics line_metrics(int i) const;
  // The widest line, and the lines' ascents and descents plus the leading between them.
  double text_width() const;
  double text_height() const;

 protected:
  void paint(PaintContext& context) const override;
  std::optional<Rect> content_bounds() const override;
  bool hit_self(Point local) const override;
  // A box laid out with another set-up than the new stage's lays out again.
  void joined_stage(Stage& stage) override;

  // What the layout shows; an input field shows its mask instead of its text.
  virtual std::string shown_text() const;
  // Layout offsets of the caret for an input field.
  struct CaretBox {
    double x = 0, top = 0, bottom = 0;
  };
  CaretBox caret_box(size_t byte_index) const;
  // How far the text is drawn left of where its layout puts it (a field scrolled to its caret).
  virtual double text_shift_x() const { return 0; }
  // Forget the layout: the text, format or width changed.
  void relayout();
  // relayout, auto-size and redraw.
  void content_changed();
  void apply_auto_size();
  // Whether the shown text is markup (input fields never are).
  virtual bool shows_markup() const { return is_markup_; }
  virtual Rgb border_color() const;
  // The current layout (built on demand).
  PangoLayout* layout() const;
  Point text_origin() const;

 private:
  void ensure_layout() const;
  // Lines across the box by the format's alignment (the box width may change after layout).
  void place_lines() const;

  std::string source_;
  bool is_markup_ = false;
  TextFormat format_;
  bool multiline_ = false;
  bool word_wrap_ = false;
  AutoSize auto_size_ = AutoSize::kNone;
  double box_w_ = 100;
  double box_h_ = 100;
  bool has_background_ = false;
  Rgb background_ = 0;
  double background_alpha_ = 1;
  bool has_border_ = false;
  Rgb border_ = 0;

  // Released with the other C handles' deleter (a Pango layout is a GObject).
  struct LayoutRelease {
    void operator()(PangoLayout* layout) const;
  };
  mutable std::unique_ptr<PangoLayout, LayoutRelease> layout_;
  mutable uint64_t laid_out_with_ = 0;  // the id of the set-up of layout_
  mutable std::vector<LineMetrics> lines_;
  mutable std::vector<double> line_x_;  // Pango's own x of each line (0 for left-to-right)
  mutable std::vector<PangoLayoutLine*> line_ptrs_;
  mutable double text_w_ = 0, text_h_ = 0;
};

}  // namespace kestrum
