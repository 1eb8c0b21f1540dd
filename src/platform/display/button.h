#pragma once
#include <string>

#include "platform/display/color.h"
#include "platform/display/node.h"
#include "platform/display/text_format.h"

namespace kestrum {

class TextBox;

struct ButtonStyle {
  Rgb fill = theme::kAccent;
  double fill_alpha = 1.0;  // 0 = artwork-only button: the box still takes touches
  bool has_border = false;
  Rgb border = theme::kMidGrey;
  double radius = theme::kButtonRadius;
  TextFormat label{.font = "Agenda",
                   .size = 20,
                   .color = theme::kBackground,
                   .align = Align::kCenter,
                   .bold = true};
};

// A rounded box with a centred label (a child named "label") and any artwork added as
// further children. While pressed it lightens; a disabled button is dimmed and its own
// listeners do not run (events still bubble to its ancestors). An inert button is like a
// disabled one but keeps its full opacity, for a caller that shows the state with the
// node's own alpha.
class Button : public Node {
 public:
  Button(std::string name, std::string label, double width, double height, ButtonStyle style = {});
  std::string_view kind() const override { return "button"; }
  std::string text() const override;
  bool enabled() const override { return enabled_ && !inert_; }

  void set_label(std::string label);
  TextBox* label_box() const { return label_; }
  void set_enabled(bool v);
  // No press look and no listeners of its own, without dimming itself.
  void set_inert(bool v);
  bool inert() const { return inert_; }
  bool pressed() const { return pressed_; }
  const ButtonStyle& style() const { return style_; }
  void set_style(ButtonStyle style);
  // The box (before scaling).
  double box_width() const { return box_w_; }
  double box_height() const { return box_h_; }
  void set_box_size(double w, double h);

 protected:
  void paint(PaintContext& context) const override;
  std::optional<Rect> content_bounds() const override;
  bool hit_self(Point local) const override;
  bool takes_pointer_events() const override { return enabled(); }
  double alpha_factor() const override;
  void set_pressed(bool down) override;

 private:
  void place_label();

  ButtonStyle style_;
  double box_w_, box_h_;
  TextBox* label_ = nullptr;
  bool enabled_ = true;
  bool inert_ = false;
  bool pressed_ = false;
};

}  // namespace kestrum
