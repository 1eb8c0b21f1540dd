#pragma once
#include "protocol/feeds.h"

namespace kestrum {

class RecordsFrame;

// The query of the daily report and the sales and stock feeds for listing entry `j`: the
// signed-in user and, when `j` is in the listing, that project's days and id.
protocol::DayRecordQuery day_record_query(const RecordsFrame& frame, int j);

}  // namespace kestrum
