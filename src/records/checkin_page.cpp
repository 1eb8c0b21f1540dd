/*
 * Fetches and shows the check-in records of one listing entry. A click hands the frame a callback
 * to checkinRecord_, which builds the query from stored values and the listing entry, then gives
 * the frame a request, a reader and two callbacks. The build callback passes the records to
 * checkinfileLoaded, which fills arrays held by the frame and adds the blocks; the retry callback
 * starts the request again.
 */
#include "records/checkin_page.h"

#include "protocol/feeds.h"
#include "records/records_frame.h"
#include "records/records_look.h"
#include "records/thumbnail.h"
#include "shell/app_shell.h"

namespace kestrum {

void CheckinPage::onClickCheckinRecord(const PointerEvent& /*event*/) {
  frame_.open([this](int j) { checkinRecord_(j); });
}

void CheckinPage::checkinRecord_(int j) {
  Overview& o = frame_.overview();
  protocol::CheckinRecordQuery query;
  query.roles = frame_.stored_role_text();
  query.idName = frame_.stored_idnum();
  // For an index outside the listing the request still goes out, with crewnames, days and
  // projectid empty.
  if (j >= 0 && static_cast<size_t>(j) < o.listing().size()) {
    const protocol::ListingRecord& project = o.listing()[static_cast<size_t>(j)].record;
    query.crewnames = project.crew;
    query.days = project.days;
    query.projectid = project.projectid;
  }
  using Records = std::vector<protocol::CheckinDayRecord>;
  // Both callbacks capture this, so the page must still exist whenever the frame calls them.
  frame_.request(RecordsFeed<Records>{
      .step = OverlayStep::checkinfileLoaded,
      .request = protocol::checkinrecord_request(frame_.base_url(), query, frame_.stamp()),
      .read = &protocol::read_checkin_day_records,
      .build = [this](Records records) { checkinfileLoaded(records); },
      .retry = {key_of<&CheckinPage::retry_checkinRecord_>(this),
                [this] { retry_checkinRecord_(); }}});
}

void CheckinPage::checkinfileLoaded(const std::vector<protocol::CheckinDayRecord>& records) {
  ImageLoader& images = frame_.overview().frame().shell().platform().images;
  Clock& clock = frame_.overview().frame().shell().platform().clock;
  const int role = frame_.stored_role();
  if (records.empty()) {
    // No blocks; the page says so rather than stand blank under the header.
    frame_.add_to_page(
        records_look::empty_notice(frame_.overview().frame().shell().platform().assets,
                                   {.name = "no_checkin",
                                    .art = "records/no_checkin.svg",
                                    .title = records_look::kNoCheckinTitle,
                                    .hint = records_look::kNoCheckinHint}));
    return;
  }
  for (size_t i = 0; i < records.size(); ++i) {
    const protocol::CheckinDayRecord& record = records[i];
    // Block i reads its texts back at index i, so the three arrays must be empty when the loop
    // starts and must grow together.
    frame_.arrayCheckinTimestamp.push_back(record.date_time);
    frame_.arrayURL.push_back(record.picURL);
    frame_.arrayCheckinDays.push_back(record.days + ", " + record.dates);
    auto block = std::make_unique<Thumbnail>(images, clock.wall_ms(), role,
                                             frame_.arrayCheckinDays[i], frame_.arrayURL[i],
                                             static_cast<int>(i), frame_.arrayCheckinTimestamp[i]);
    frame_.add_block(std::move(block), kFirstY, kGap);
  }
}

// Asks for the entry that current_inner holds at the moment of the retry, not for the j of the
// earlier request.
void CheckinPage::retry_checkinRecord_() {
  checkinRecord_(frame_.overview().current_inner);
}

}  // namespace kestrum
