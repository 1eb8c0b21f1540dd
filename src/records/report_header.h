#pragma once
#include "platform/display/container.h"

namespace kestrum {

class Shape;
class TextBox;
struct ProjectRow;

// The daily report's header: the project's title and date range, the KPI figure reached
// beside its target and the moderator, and the KPI ring. Its artwork starts at its own
// origin, so the page's content height reads the same from the header as from the page.
class ReportInner : public Container {
 public:
  static constexpr double kTitleY = 140;
  static constexpr double kDateY = 160;
  static constexpr double kModeratorGap = 25;
  static constexpr double kModeratorLineSize = 20;  // the project page's line size

  ReportInner();

  TextBox* TitleName = nullptr;
  TextBox* date_time = nullptr;
  TextBox* Moderator = nullptr;
  Container* circle = nullptr;
  Shape* ring = nullptr;
  TextBox* percent_stage = nullptr;

  void fill_titles(const ProjectRow& project);
  // The four lines of figures; feed texts are escaped.
  void fill_Moderator(const ProjectRow& project);
  void draw_ring(const ProjectRow& project);
};

}  // namespace kestrum
