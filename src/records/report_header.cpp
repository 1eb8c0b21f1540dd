/*
 * Builds the report header as a fixed set of nodes, then fills them from a project. The
 * constructor makes each text box and the ring once, with no project data, so the fill methods
 * only change content and can run again. The Moderator box and the circle get no final y here: the
 * page sets it, once it can measure what stands above them.
 */
#include "records/report_header.h"

#include "explorer/kpi_ring.h"
#include "explorer/project_row.h"
#include "platform/display/markup.h"
#include "platform/display/shape.h"
#include "platform/display/text_box.h"

namespace kestrum {
namespace {

constexpr double kWidth = 360;
constexpr double kRingSpace = 60;
constexpr Rgb kCard = 0x1C212B;

// Starts with empty text and a box 8 units taller than the text size. The parent holds the box;
// the returned pointer is for later changes.
TextBox* add_text(Node& parent, const char* name, double size, Rgb color, double y) {
  auto* box = parent.emplace_child<TextBox>(
      std::string(), TextFormat{.font = "Agenda", .size = size, .color = color});
  box->set_name(name);
  box->set_box_size(kWidth, size + 8);
  box->set_y(y);
  box->set_touchable(false);
  return box;
}

}  // namespace

ReportInner::ReportInner() : Container("report_Inner") {
  // A thin accent rule at the header's own origin: where the page measures from.
  auto* rule = emplace_child<Shape>("header_rule");
  rule->fill_rect(0, 0, 40, 2, theme::kAccent);
  rule->set_touchable(false);
  TitleName = add_text(*this, "TitleName", 16, theme::kLightGrey, kTitleY);
  // The format is given whole, so font, size and colour are repeated here just to add bold.
  TitleName->set_format({.font = "Agenda", .size = 16, .color = theme::kLightGrey, .bold = true});
  date_time = add_text(*this, "date_time", 13, theme::kMidGrey, kDateY);
  Moderator = add_text(*this, "Moderator", kModeratorLineSize, theme::kLightGrey, 0);
  // 360 - 60 = 300 wide, which keeps the text clear of the ring. The height is that of one line,
  // so wrapping and auto-size are switched on below for the four lines fill_Moderator writes.
  Moderator->set_box_size(kWidth - kRingSpace, kModeratorLineSize);
  Moderator->set_multiline(true);
  Moderator->set_word_wrap(true);
  Moderator->set_auto_size(AutoSize::kLeft);
  circle = emplace_child<Container>("circle");
  circle->set_touchable(false);
  // Added before the ring and drawn round the same origin, so the ring's arc lies over the track.
  auto* track = circle->emplace_child<Shape>("ring_track");
  track->line_style(kpi_ring::kLineWidth, kCard);
  track->draw_circle(0, 0, kpi_ring::kRadius);
  ring = circle->emplace_child<Shape>("ring");
  percent_stage = add_text(*circle, "percent_stage", 12, theme::kLightGrey, -8);
  percent_stage->set_box_size(50, 16);
  percent_stage->set_x(kpi_ring::kRadius + 6);
  // The ring is drawn round the circle's origin, so this x = 360 - 60 + 10 = 310 is its centre
  // line.
  circle->set_x(kWidth - kRingSpace + 10);
}

void ReportInner::fill_titles(const ProjectRow& project) {
  TitleName->set_text(project.record.titlename);
  date_time->set_text(project.record.date_time + " - " + project.record.enddate);
}

// Each line is a span of its own, since the sizes and colours differ. The reached figure appears
// twice: with 30 of 50 it stands alone in large type, then again in "Operations KPI target 30 / 50
// ".
void ReportInner::fill_Moderator(const ProjectRow& project) {
  const std::string actual = project.actual_text();
  const std::string kpi = project.kpi_text();
  std::string markup = markup_span("Total:", {.color = theme::kLightGrey, .size = 12});
  markup += "\n" + markup_span(actual, {.color = theme::kLightGrey, .size = 26});
  markup += "\n" + markup_span("Operations KPI target " + actual + " / " + kpi + " ",
                               {.color = theme::kMidGrey, .size = 16});
  markup += "\n" + markup_span("Moderator by " + project.record.moderator,
                               {.color = theme::kLightGrey, .size = kModeratorLineSize});
  Moderator->set_markup(std::move(markup));
}

// Passes the ring and its label together, with project.actual() and project.kpi() instead of the
// display texts used in fill_Moderator.
void ReportInner::draw_ring(const ProjectRow& project) {
  kpi_ring::draw(*ring, *percent_stage, project.actual(), project.kpi());
}

}  // namespace kestrum
