/*
 * Drives the listing as a loop: `live` empties the old rows and sends a request, `fileLoaded`
 * builds a row for each record, and a tap on a row moves the level and calls `live` again or opens
 * the project. The level is not stored here but read from the overview's `master_id`,
 * `currentpage` and `forcedate` and from whether the header's master label is visible. Those must
 * be set before `live` runs, because both the request and the kind of row depend on them.
 */
#include "explorer/listing_page.h"

#include <memory>
#include <string>

#include "explorer/explorer_header.h"
#include "explorer/listing_rows.h"
#include "explorer/overview.h"
#include "explorer/tap_rule.h"
#include "platform/clock.h"
#include "protocol/feeds.h"
#include "shell/app_shell.h"

namespace kestrum {
namespace {

bool unset(const std::optional<std::string>& id) {
  return !id || id->empty();
}

// Detail and overview have no listing tab, so below the master level no new request is built in
// those modes.
std::optional<protocol::ListingTab> tab_of(int mode) {
  if (mode == ExplorerHeader::kLive) return protocol::ListingTab::kLive;
  if (mode == ExplorerHeader::kPast) return protocol::ListingTab::kPast;
  return std::nullopt;
}

}  // namespace

void ListingPage::live(int status) {
  Overview& o = overview_;
  OverlayRequest request = o.begin_request();
  o.show_overlay();
  o.cancel_();
  // Set before `select_request`, which puts this time into every request it builds.
  o.todayDate = o.frame().shell().platform().clock.wall_ms();

  // When no rule matches, the previous request stays in place and is sent again below.
  if (std::optional<HttpRequest> built = select_request(status)) last_request_ = std::move(built);

  o.listing().clear();
  o.new_listing();
  // The holders keep bare pointers to the old rows, so they go before a new container is made.
  o.holderArray().clear();
  o.new_row_container();
  // Nothing was ever built (no rule matched before any request): nothing to send.
  if (last_request_) {
    std::move(request).send_feed<std::vector<protocol::ListingRecord>>(
        OverlayStep::fileLoaded, *last_request_, protocol::read_listing_records,
        [this](std::vector<protocol::ListingRecord> records) { fileLoaded(std::move(records)); },
        RetryHandler{key_of<&ListingPage::retry_live>(this), [this] { retry_live(); }});
  }
  o.add_row_container();
}

// The rules are tried in order and the first match decides. Besides building the request this
// updates the header and, on a tab press, the level, even when it then returns nothing.
std::optional<HttpRequest> ListingPage::select_request(int status) {
  Overview& o = overview_;
  ExplorerHeader& header = o.frame().header();
  AppShell& shell = o.frame().shell();
  const std::string& base = shell.settings().base_url;
  const std::string idnum = shell.getdata("idnum");
  const std::optional<protocol::ListingTab> tab = tab_of(header.mode());

  // Passing this test also guarantees that `master_id` holds a value, which the rules below
  // dereference.
  if (unset(o.master_id) || header.master_list().visible()) {
    header.header_text().set_visible(true);
    return protocol::master_list_request(base, idnum, o.todayDate);
  }
  // A tab press returns to the days of the current master event, even from the list of a day's
  // projects. `forcedate` makes `fileLoaded` build day rows for the answer.
  if (status == 1) {
    o.currentpage = 1;
    o.forcedate = 1;
    header.back_button().set_visible(true);
    if (!tab) return std::nullopt;
    return protocol::list_date_request(base, idnum, *tab, *o.master_id, o.todayDate);
  }
  if (o.currentpage == 1) {
    header.back_button().set_visible(true);
    if (!tab) return std::nullopt;
    return protocol::list_date_request(base, idnum, *tab, *o.master_id, o.todayDate);
  }
  if (o.currentpage == 2) {
    header.back_button().set_visible(true);
    if (!tab) return std::nullopt;
    return protocol::list_request(base,
                                  {.idNum = idnum,
                                   .barName = *tab,
                                   .idDate = o.date_id.value_or(""),
                                   .idMaster = *o.master_id},
                                  o.todayDate);
  }
  // Reached for instance with `currentpage` 3, after a project was opened: `live` then repeats the
  // last request.
  return std::nullopt;
}

void ListingPage::fileLoaded(std::vector<protocol::ListingRecord> records) {
  Overview& o = overview_;
  ExplorerHeader& header = o.frame().header();
  o.no_past_event().set_visible(false);
  o.no_live_event().set_visible(false);
  Node* container = o.row_container();
  const bool label_shown = header.master_list().visible();
  const AssetSource& assets = o.frame().shell().platform().assets;
  for (size_t i = 0; i < records.size(); ++i) {
    const int id = static_cast<int>(i);
    // Every record is stored, even one that gets no row, so a row's `id` is also its index in the
    // listing.
    ProjectRow& entry = o.listing().emplace_back();
    entry.record = std::move(records[i]);
    std::unique_ptr<ListingRow> row;
    void (ListingPage::*handler)(int) = nullptr;
    ListenerKey key;
    // The same test as in `select_request`, made again when the answer arrives; the order of the
    // branches matters here too.
    if (unset(o.master_id) || label_shown) {
      row = std::make_unique<MasterList>(assets, id, entry.record.titlename);
      handler = &ListingPage::onLiveClick;
      key = key_of<&ListingPage::onLiveClick>(this);
    } else if (o.forcedate == 1 || o.currentpage == 1) {
      row = std::make_unique<MasterList>(assets, id, entry.record.titlename);
      handler = &ListingPage::onDateClick;
      key = key_of<&ListingPage::onDateClick>(this);
    } else if (o.currentpage == 2) {
      row = std::make_unique<List>(assets, id, entry.record.titlename, entry.record.date_time,
                                   entry.actual(), entry.kpi());
      handler = &ListingPage::onClick;
      key = key_of<&ListingPage::onClick>(this);
    } else {
      continue;
    }
    // Record 2 stands at 170 + 2 × 113 = 396.
    row->set_position(0, ListingRow::kFirstY + ListingRow::kPitch * static_cast<double>(i));
    o.frame().tap_rule().make_tappable(
        *row, key, [this, handler, id](const PointerEvent&) { (this->*handler)(id); });
    Node* placed = container != nullptr ? container->add_child(std::move(row)) : nullptr;
    if (placed != nullptr) o.holderArray().push_back({placed, key});
  }
  // An empty master list shows neither notice, and an empty day or project list shows the one for
  // the current tab.
  if (records.empty()) {
    if (header.mode() == ExplorerHeader::kLive && !label_shown) o.no_live_event().set_visible(true);
    if (header.mode() == ExplorerHeader::kPast && !label_shown) o.no_past_event().set_visible(true);
  }
  // Cleared only after the loop, which reads it for each record.
  o.forcedate = 0;
}

void ListingPage::retry_live() {
  live(0);
}

void ListingPage::open_level(int id, int level) {
  Overview& o = overview_;
  ExplorerHeader& header = o.frame().header();
  // `live` empties the listing until the answer arrives, so an index that no longer fits is
  // ignored.
  if (id < 0 || static_cast<size_t>(id) >= o.listing().size()) return;
  // Hidden before `live` is called, since a visible label would make it ask for the master list
  // again.
  header.master_list().set_visible(false);
  // Level 1 stores the id as the master event and asks for its days; level 2 stores it as the day
  // and asks for its projects. It is copied out before `live` clears the listing.
  const std::string projectid = o.listing()[static_cast<size_t>(id)].record.projectid;
  (level == 1 ? o.master_id : o.date_id) = projectid;
  o.currentpage = level;
  live();
  header.back_button().set_visible(true);
  header.header_text().set_visible(false);
  o.frame().navigation().ismaster = false;
}

void ListingPage::onLiveClick(int id) {
  open_level(id, 1);
}

void ListingPage::onDateClick(int id) {
  open_level(id, 2);
}

void ListingPage::onClick(int id) {
  Overview& o = overview_;
  if (id < 0 || static_cast<size_t>(id) >= o.listing().size()) return;
  // No request rule matches level 3 unless a tab is pressed, which sets the level back to 1.
  o.currentpage = 3;
  o.current_inner = id;
  o.inner_(id);
}

}  // namespace kestrum
