#pragma once
#include <string_view>

#include "protocol/key_value_answer.h"

namespace kestrum {

class Overview;

// The overview of the master event opened last: its title line and its rich text, fetched
// under the overlay.
class OverviewPage {
 public:
  static constexpr std::string_view kNoMasterYet = "Open an event to read its overview.";

  explicit OverviewPage(Overview& overview) : overview_(overview) {}
  OverviewPage(const OverviewPage&) = delete;
  OverviewPage& operator=(const OverviewPage&) = delete;

  // The text multi-line and word-wrapping.
  void prepare();
  // Sends the overview request for the master event opened last. Before any was opened
  // there is nothing to ask for: the page shows a hint instead.
  void overview();
  void retry_overview_();

 private:
  void onOverviewloaded(const protocol::KeyValueAnswer& answer);
  void push_overview(std::string_view description);
  void set_title(std::string_view title);

  Overview& overview_;
};

}  // namespace kestrum
