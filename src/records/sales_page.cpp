/*
 * Opens the sales and stock page and fills it with editable day blocks. A click leads through the
 * frame to SalesSKURecord_, which requests the records; SalesSKUfileLoaded then makes one shared
 * context and a block per record. That context holds what the rows need to send their values
 * later, without coming back to this page.
 */
#include "records/sales_page.h"

#include "platform/debug_log.h"
#include "platform/platform.h"
#include "protocol/feeds.h"
#include "records/day_query.h"
#include "records/records_frame.h"
#include "records/sales_sku.h"
#include "shell/app_shell.h"

namespace kestrum {

SalesPage::~SalesPage() = default;

void SalesPage::onClickSalesSKURecord(const PointerEvent& /*event*/) {
  frame_.open([this](int j) { SalesSKURecord_(j); });
}

void SalesPage::SalesSKURecord_(int j) {
  Overview& o = frame_.overview();
  const protocol::DayRecordQuery query = day_record_query(frame_, j);
  HttpRequest request =
      protocol::sales_sku_record_request(frame_.base_url(), query, frame_.stamp());
  // Logged before the request is moved into the feed below, after which its url can no longer be
  // relied on.
  o.frame().shell().platform().log.write(request.url);
  using Records = std::vector<protocol::DayReportRecord>;
  // The feed carries all the later steps: how to read the answer, what to build from it, how to
  // try again and how to empty the lists. Its callbacks capture this page, so the page must still
  // exist when they run.
  frame_.request(
      RecordsFeed<Records>{.step = OverlayStep::SalesSKUfileLoaded,
                           .request = std::move(request),
                           .read = &protocol::read_day_report_records,
                           .build = [this](Records records) { SalesSKUfileLoaded(records); },
                           .retry = {key_of<&SalesPage::retry_SalesSKURecord_>(this),
                                     [this] { retry_SalesSKURecord_(); }},
                           .make_lists = [this] { lists = {}; }});
}

void SalesPage::SalesSKUfileLoaded(const std::vector<protocol::DayReportRecord>& records) {
  Overview& o = frame_.overview();
  AppShell& shell = o.frame().shell();
  const Platform& platform = shell.platform();
  const ProjectRow* project = o.selected();
  // Rows keep a reference to this context and use it even in their destructor, so rows of an
  // earlier page must be gone before reset replaces it. The texts are copies: a later change of
  // selection doesn't alter what these rows send. With no project selected, the project's fields
  // are empty.
  context_.reset(
      new SalesUpdateContext{.loop = platform.loop,
                             .http = platform.http,
                             .log = platform.log,
                             .tap_rule = o.frame().tap_rule(),
                             .base_url = std::string(frame_.base_url()),
                             .idName = frame_.stored_idnum(),
                             .projectid = project ? project->record.projectid : std::string(),
                             .cd = project ? project->record.crewsID : std::string(),
                             .un = shell.getdata("username"),
                             .pn = project ? project->record.titlename : std::string(),
                             .pd = project ? project->record.players_id : std::string()});
  // Runs after the context is made, since each block takes a reference to it. An empty record list
  // adds no blocks.
  for (const protocol::DayReportRecord& record : records) {
    lists.append(record);
    frame_.arrayCheckinDays.push_back(record.days + ", " + record.dates);
    frame_.add_block(std::make_unique<SalesSKU>(*context_, record), kFirstY, kGap);
  }
}

// Reads the index at the time of the retry instead of keeping the one from the failed request.
void SalesPage::retry_SalesSKURecord_() {
  SalesSKURecord_(frame_.overview().current_inner);
}

}  // namespace kestrum
