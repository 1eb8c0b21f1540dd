/*
 * Builds the two kinds of listing row on a shared base, which makes the face button that all texts
 * and artwork are placed on. Each constructor fits the feed's title to at most two lines and
 * finishes the row at once, so a row needs no further call before it is positioned. The face owns
 * the parts, and the rows keep pointers to those their accessors return.
 */
#include "explorer/listing_rows.h"

#include <string>

#include "explorer/explorer_look.h"
#include "explorer/explorer_parts.h"
#include "explorer/text_fit.h"
#include "platform/display/shape.h"
#include "platform/display/svg_node.h"
#include "platform/display/text_box.h"
#include "protocol/numbers.h"

namespace kestrum {
namespace {

using namespace explorer_look;
using explorer_parts::add_art;

// The rows' pitch is 113, so a face of 101 leaves a gap of 12 between neighbours.
constexpr double kFaceHeight = 101;
constexpr double kFaceWidth = kStageWidth - 2 * kMargin;
constexpr double kInset = 20;

ButtonStyle face_style() {
  ButtonStyle style;
  style.fill = theme::kSurface;
  style.has_border = true;
  style.border = kBorder;
  style.radius = 16;
  return style;
}

TextBox* add_row_text(Node& parent, std::string name, TextFormat format, double x, double y,
                      double width) {
  return explorer_parts::add_text(parent, std::move(name), "", std::move(format), x, y, width);
}

}  // namespace

ListingRow::ListingRow(int id, std::string_view title) : id_(id), nume_(title) {
  // Two records may share a title, so the name need not be unique; `id` tells the rows apart.
  set_name(std::string(title));
  face_ = emplace_child<Button>("row_face", "", kFaceWidth, kFaceHeight, face_style());
  face_->set_position(kMargin, 0);
}

MasterList::MasterList(const AssetSource& assets, int id, std::string_view title)
    : ListingRow(id, title) {
  title_ = add_row_text(*face_, "titlename_", text_format(20, theme::kLightGrey, true), kInset, 0,
                        kFaceWidth - 2 * kInset - 28);
  title_->set_format({.size = 20, .color = theme::kLightGrey, .bold = true, .leading = 1});
  // The order counts: the text is cut with its final format and width, then the box shrinks to it,
  // and only then does its height serve to centre it. A title 51 high would start at y 25.
  cut_to_lines(*title_, title, 2);
  title_->set_auto_size(AutoSize::kLeft);
  title_->set_y((kFaceHeight - title_->height()) / 2);
  add_art(assets, *face_, "explorer/icon_chevron.svg", kFaceWidth - kInset - 20,
          (kFaceHeight - 20) / 2);
}

List::List(const AssetSource& assets, int id, std::string_view title, std::string_view start,
           KpiFigure actual, KpiFigure kpi)
    : ListingRow(id, title) {
  // 448 - 40 - 120 = 288, so the title ends at x 308, exactly where the figures' box starts.
  constexpr double kTextWidth = kFaceWidth - 2 * kInset - 120;
  title_ = add_row_text(*face_, "titlename_",
                        {.size = 18, .color = theme::kLightGrey, .bold = true, .leading = 1},
                        kInset, 10, kTextWidth);
  cut_to_lines(*title_, title, 2);
  title_->set_auto_size(AutoSize::kLeft);

  add_art(assets, *face_, "explorer/icon_calendar.svg", kInset + 2, 70);
  date_time_box_ = add_row_text(*face_, "date_time_", text_format(14, theme::kGrey), kInset + 22,
                                67, kTextWidth - 22);
  cut_to_lines(*date_time_box_, start, 1);

  // The figures and the ring stand together at the right.
  const double right = kFaceWidth - kInset;
  actual_box_ = add_row_text(*face_, "actual_",
                             {.size = 14, .color = theme::kMidGrey, .align = Align::kRight},
                             right - 120, 67, 120);
  actual_box_->set_text(protocol::number_text(actual.value()) + " / " +
                        protocol::number_text(kpi.value()));
  // The full grey circle is a shape of its own because `kpi_ring::draw` clears the shape it draws
  // on.
  auto track = std::make_unique<Shape>("ring_track");
  track->line_style(3, kBorder);
  track->draw_circle(0, 0, kpi_ring::kRadius);
  track->set_position(right - 104, 34);
  track->set_touchable(false);
  face_->add_child(std::move(track));
  auto ring = std::make_unique<Shape>("circle");
  ring->set_position(right - 104, 34);
  ring->set_touchable(false);
  circle_ = face_->add_child(std::move(ring));
  percent_ = add_row_text(*face_, "percent_stage",
                          {.size = 17, .color = theme::kAccent, .bold = true}, right - 88, 22, 88);
  // Needs both the ring and the percent box to exist. With 12 of 40 it writes "30%" and ends the
  // arc at 108°; with 0 of 0 it writes "NaN%" and no arc is drawn, leaving just the track.
  kpi_ring::draw(*circle_, *percent_, actual, kpi);
}

}  // namespace kestrum
