#pragma once
#include <optional>
#include <string>

#include "explorer/kpi_ring.h"
#include "protocol/listing_record.h"

namespace kestrum {

// One entry of the listing last loaded: the record as the feed gave it, and the texts a
// KPI refresh received for the open project, which then stand for its figures.
struct ProjectRow {
  protocol::ListingRecord record;
  std::optional<std::string> received_actual;
  std::optional<std::string> received_kpi;

  KpiFigure actual() const {
    return received_actual ? KpiFigure(*received_actual) : KpiFigure(record.actual);
  }
  KpiFigure kpi() const { return received_kpi ? KpiFigure(*received_kpi) : KpiFigure(record.kpi); }
};

}  // namespace kestrum
