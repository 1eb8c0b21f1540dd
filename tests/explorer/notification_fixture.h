#pragma once
#include <string>
#include <vector>

#include "explorer/listing_rows.h"
#include "explorer_fixture.h"
#include "listing_feeds.h"
#include "protocol/percent_codec.h"

namespace kestrum::testing {

inline const std::string kMastersAB =
    listing_feed({{"mA", "Summer Roadshow"}, {"mB", "Campus Tour"}});
inline const std::string kDaysOfA = listing_feed({{"d1", "Day 1"}, {"d2", "Day 2"}});
inline const std::string kProjectsOfD1 = listing_feed({{"p1", "Booth A", "3", "6"}});

// A notification answer with something to show.
inline std::string notes_answer(const std::string& html, const std::string& numbers) {
  return "status=yes&name=" + protocol::percent_encode(html) +
         "&numbers=" + protocol::percent_encode(numbers);
}

inline std::string overview_answer(const std::string& title, const std::string& html) {
  return "status=yes&title=" + protocol::percent_encode(title) +
         "&name=" + protocol::percent_encode(html);
}

// The explorer signed in on the master list, its first background check still out.
class NotificationTest : public ExplorerTest {
 protected:
  NotificationTest() {
    shell.show_screen(Screen::kLogin);
    // The explorer shown before went with its requests: their answers go nowhere.
    for (size_t i = 0; i < http.count(); ++i) {
      if (!http.sent()[i].answered) http.fail(i);
    }
    first_ = http.count();
    enter(kMastersAB);
  }
  // Notification requests this explorer sent.
  size_t checks_sent() {
    size_t n = 0;
    for (size_t i = first_; i < http.count(); ++i) {
      n += http.request(i).url.find("notification.php") != std::string::npos;
    }
    return n;
  }

  // Answers every listing request still out, by what it asks for, and lets the overlay go.
  void answer_listing() {
    for (size_t i = 0; i < http.count(); ++i) {
      if (http.sent()[i].answered) continue;
      const std::string& u = http.request(i).url;
      if (u.find("master_list.php") != std::string::npos) http.complete(i, kMastersAB);
      if (u.find("list_date.php") != std::string::npos) http.complete(i, kDaysOfA);
      if (u.find("/list.php") != std::string::npos) http.complete(i, kProjectsOfD1);
    }
    advance(600);
  }
  void tap_row(size_t i) {
    ASSERT_LT(i, overview().holderArray().size());
    tap(static_cast<ListingRow*>(overview().holderArray()[i].row)->face());
    answer_listing();
  }
  void open_notifications() { tap(header().not_button()); }
  void back() {
    tap(header().back_button());
    answer_listing();
  }
  // What the root passes on of a push marked for the explorer.
  void marked_push() { explorer().on_marked_push(); }
  TextBox* notice_line(const char* name) {
    return dynamic_cast<TextBox*>(overview().notification_empty().find_descendant(name));
  }

  bool badge_up() { return header().badge().alpha() != 0; }
  std::string count() { return header().count().text(); }
  std::vector<std::string> counters() {
    return {shell.getdata("notification"), shell.getdata("total_notification"),
            shell.getdata("unread")};
  }
  TextBox& list_text() { return overview().notification_text(); }
  bool list_shown() { return overview().notification_list().visible(); }
  bool empty_shown() { return overview().notification_empty().visible(); }
  // The names of the rows on screen.
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    for (const HeldRow& held : overview().holderArray()) out.push_back(held.row->name());
    return out;
  }

  size_t first_ = 0;
};

}  // namespace kestrum::testing
