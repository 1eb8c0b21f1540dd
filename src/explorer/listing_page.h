#pragma once
#include <optional>
#include <vector>

#include "platform/http/http_client.h"
#include "protocol/listing_record.h"

namespace kestrum {

class Overview;

// The three-level listing: master events, the days of one, the projects of a day. It
// selects and sends the listing request, builds the rows from the answer and opens what a
// row stands for.
class ListingPage {
 public:
  explicit ListingPage(Overview& overview) : overview_(overview) {}
  ListingPage(const ListingPage&) = delete;
  ListingPage& operator=(const ListingPage&) = delete;

  // The listing request; status 1 means a tab was pressed.
  void live(int status = 0);
  void fileLoaded(std::vector<protocol::ListingRecord> records);
  void retry_live();

  // Row taps, each on the row tapped (its index).
  void onLiveClick(int id);
  void onDateClick(int id);
  void onClick(int id);

  // The request built last; sent again unchanged when no rule builds a new one.
  const std::optional<HttpRequest>& last_request() const { return last_request_; }

 private:
  std::optional<HttpRequest> select_request(int status);
  void open_level(int id, int level);

  Overview& overview_;
  std::optional<HttpRequest> last_request_;
};

}  // namespace kestrum
