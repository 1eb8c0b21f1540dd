// Any bytes as each record feed: the master, day and project lists share the listing
// reader, the daily report and the sales and stock feeds the day report reader, then the
// check-in and gallery feeds. A body is read or refused alike by all of them, since each
// refuses only what is not well-formed XML.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "protocol/checkin_day_record.h"
#include "protocol/day_report_record.h"
#include "protocol/gallery_record.h"
#include "protocol/listing_record.h"

using namespace kestrum::protocol;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const auto listing = read_listing_records(body);
  const auto report = read_day_report_records(body);
  const auto checkin = read_checkin_day_records(body);
  const auto gallery = read_gallery_records(body);
  const bool read = listing.has_value();
  if (report.has_value() != read || checkin.has_value() != read || gallery.has_value() != read)
    __builtin_trap();
  if (read) {
    // One record per child element of the root, whatever the feed.
    const size_t n = listing->size();
    if (report->size() != n || checkin->size() != n || gallery->size() != n) __builtin_trap();
    for (const auto& record : *listing) (void)record.crew_list();
    for (const auto& record : *report) (void)record.sku();
  }
  return 0;
}
