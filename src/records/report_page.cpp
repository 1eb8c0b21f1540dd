/*
 * Opens the daily report and fills it when its records arrive. A click goes through the frame to
 * viewReport_, which requests the records for the chosen index; reportfileLoaded then adds the
 * chart, the header and one block per record. The frame owns the nodes, while this page keeps weak
 * pointers to the chart and header.
 */
#include "records/report_page.h"

#include "protocol/feeds.h"
#include "records/day_query.h"
#include "records/graph.h"
#include "records/records_frame.h"
#include "records/report.h"
#include "records/report_header.h"
#include "shell/app_shell.h"

namespace kestrum {

void ReportPage::onClickReport(const PointerEvent& /*event*/) {
  frame_.open([this](int j) { viewReport_(j); });
}

void ReportPage::viewReport_(int j) {
  const protocol::DayRecordQuery query = day_record_query(frame_, j);
  using Records = std::vector<protocol::DayReportRecord>;
  frame_.request(RecordsFeed<Records>{
      .step = OverlayStep::reportfileLoaded,
      .request = protocol::report_record_request(frame_.base_url(), query, frame_.stamp()),
      .read = &protocol::read_day_report_records,
      .build = [this](Records records) { reportfileLoaded(records); },
      .retry = {key_of<&ReportPage::retry_viewReport_>(this), [this] { retry_viewReport_(); }},
      .make_lists =
          [this] {
            // Drops the records and weak pointers of an earlier load, so the new page's entries
            // don't pile up behind them.
            lists = {};
            arrayGraph.clear();
            arrayReportInner.clear();
          }});
}

double ReportPage::content_height() const {
  // A box without height counts as 0, whatever its position. Otherwise the bottom edge is used:
  // top 160 and height 300 give 460.
  const Rect box = frame_.page().local_bounds();
  return box.height > 0 ? box.bottom() : 0;
}

void ReportPage::reportfileLoaded(const std::vector<protocol::DayReportRecord>& records) {
  Overview& o = frame_.overview();
  const ProjectRow* project = o.selected();
  const Platform& platform = o.frame().shell().platform();

  // Without a selected project the chart gets an empty id, and the header below is still added but
  // its texts and ring stay unfilled.
  auto chart = std::make_unique<Graph>(platform, frame_.base_url(),
                                       project ? project->record.projectid : std::string());
  chart->set_position(kChartX, kChartY);
  arrayGraph.push_back(chart->weak_ptr());
  frame_.add_to_page(std::move(chart));

  auto header = std::make_unique<ReportInner>();
  // Taken before the header is moved into the page, because it is still filled and arranged
  // afterwards.
  ReportInner* inner = header.get();
  header->set_x(kHeaderX);
  arrayReportInner.push_back(header->weak_ptr());
  frame_.add_to_page(std::move(header));
  if (project) {
    inner->fill_titles(*project);
    inner->fill_Moderator(*project);
  }
  // Placed after the titles are filled, so they count in the height: 460 gives y = 485. The header
  // is shifted in x only, so a height measured on the page also fits inside it.
  inner->Moderator->set_y(content_height() + ReportInner::kModeratorGap);
  if (project) inner->draw_ring(*project);
  // Measured afresh, because the Moderator box has moved and may now be the lowest content.
  inner->circle->set_y(content_height());

  for (const protocol::DayReportRecord& record : records) {
    lists.append(record);
    frame_.arrayCheckinDays.push_back(record.days + ", " + record.dates);
    frame_.add_block(std::make_unique<Report>(record), kFirstY, kGap);
  }
}

void ReportPage::retry_viewReport_() {
  viewReport_(frame_.overview().current_inner);
}

}  // namespace kestrum
