/*
 * Builds the feed query from the stored idnum, adding days and projectid only when j is a valid
 * index into the listing; otherwise those two keep their defaults.
 */
#include "records/day_query.h"

#include "records/records_frame.h"

namespace kestrum {

protocol::DayRecordQuery day_record_query(const RecordsFrame& frame, int j) {
  protocol::DayRecordQuery query;
  query.idName = frame.stored_idnum();
  Overview& o = frame.overview();
  if (j >= 0 && static_cast<size_t>(j) < o.listing().size()) {
    const protocol::ListingRecord& project = o.listing()[static_cast<size_t>(j)].record;
    query.days = project.days;
    query.projectid = project.projectid;
  }
  return query;
}

}  // namespace kestrum
