#pragma once
#include <optional>
#include <string>

#include "explorer/kpi_ring.h"
#include "protocol/listing_record.h"
#include "protocol/numbers.h"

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
  // The figures as the page writes them: the received text, or the number in its shortest
  // form.
  std::string actual_text() const {
    return received_actual ? *received_actual : protocol::number_text(record.actual);
  }
  std::string kpi_text() const {
    return received_kpi ? *received_kpi : protocol::number_text(record.kpi);
  }
};

}  // namespace kestrum
