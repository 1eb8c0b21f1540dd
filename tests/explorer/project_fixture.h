/*
 * Builds a project feed and drives the explorer from login down to an open project page, so that a
 * test can begin with the page on screen. A test fills ProjectFeed values, list_projects() serves
 * them as the answer to list.php, and open() taps a row and waits for the page. The served text
 * stays in projects_, so that going back can be answered with the same list. CountingActions takes
 * the place of the page's handlers and notes calls by name. list_projects() has to run before
 * open(), since it brings up the explorer and the rows that the taps need.
 */
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "explorer/project_actions.h"
#include "explorer/project_page.h"
#include "explorer_fixture.h"
#include "listing_feeds.h"
#include "platform/display/button.h"

namespace kestrum::testing {

// One project as the project list gives it, every field the page reads.
struct ProjectFeed {
  std::string projectid = "p1";
  std::string titlename = "Eastgate Shopping Centre";
  std::string date_time = "25 Dec 2026 09:00";
  std::string enddate = "25 Dec 2026 21:00";
  std::string actual = "12";
  std::string kpi = "40";
  std::string address = "Eastgate, Ground Floor, 5 East Gate";
  std::string google_map = "https://maps.example/?q=eastgate";
  std::string crew = "Ann Lee,Bob Stone";
  std::string moderator = "Maya Santos";
  std::string checkin = "08:00 AM";
  std::string checkin_mode = "1";
  std::string description = "Open the booth by the food hall";
};

// An empty vector gives an empty records element. players_id, crewsID and days are the same in
// every record, so two projects differ only by their ProjectFeed fields.
inline std::string project_feed(const std::vector<ProjectFeed>& projects) {
  std::string out = "<records>";
  // The value is escaped and the name is not, so names must be valid XML element names. Without
  // the escape an ampersand in a moderator or a map link would break the XML.
  const auto field = [&out](const char* name, const std::string& value) {
    out += std::string("<") + name + ">" + escape_xml(value) + "</" + name + ">";
  };
  for (const ProjectFeed& p : projects) {
    out += "<record>";
    field("players_id", "BL-1");
    field("projectid", p.projectid);
    field("titlename", p.titlename);
    field("date_time", p.date_time);
    field("enddate", p.enddate);
    field("actual", p.actual);
    field("kpi", p.kpi);
    field("address", p.address);
    field("google_map", p.google_map);
    field("crew", p.crew);
    field("crewsID", "11");
    field("days", "2026-12-25");
    field("moderator", p.moderator);
    field("checkin", p.checkin);
    field("checkin_mode", p.checkin_mode);
    field("description", p.description);
    out += "</record>";
  }
  return out + "</records>";
}

// Counts what the page's records and camera buttons reach.
struct CountingActions final : ProjectActions {
  virtual ~CountingActions() = default;
  // Kept in call order, so a comparison catches a wrong order and a doubled call as well as a
  // missing one.
  std::vector<std::string> calls;
  void onClickGallery(const PointerEvent&) override { calls.emplace_back("gallery"); }
  void onClickCheckinRecord(const PointerEvent&) override { calls.emplace_back("records"); }
  void onClickReport(const PointerEvent&) override { calls.emplace_back("report"); }
  void onClickSalesSKURecord(const PointerEvent&) override { calls.emplace_back("sales"); }
  void onClickCheckin(const PointerEvent&) override { calls.emplace_back("checkin"); }
  void onClickPhoto(const PointerEvent&) override { calls.emplace_back("photo"); }
};

// The explorer on the projects of a day, with the page's buttons counted.
class ProjectPageTest : public ExplorerTest {
 protected:
  ProjectPageTest() = default;
  // actions is destroyed before the base class, so the page has to drop its pointer to it here.
  // The cast covers a test that ends on another screen, such as the login after a logout, where
  // there is no explorer to ask for its overview.
  ~ProjectPageTest() override {
    if (shell.screen_content() != nullptr && dynamic_cast<Explorer*>(shell.screen_content())) {
      overview().set_project_actions(nullptr);
    }
  }

  // Walks down to the projects of a day whose list is `projects`, role `role`.
  void list_projects(const std::vector<ProjectFeed>& projects, const std::string& role = "1") {
    // Stored before login, so the role is in place when the explorer comes up.
    shell.writedata(role, "role");
    shell.show_screen(Screen::kLogin);
    advance(100);
    enter(listing_feed({{"m1", "Roadshow"}}));
    // overview() belongs to the explorer, so this has to wait until enter() has brought it up.
    overview().set_project_actions(&actions);
    tap_first_row();
    answer("list_date.php", listing_feed({{"d1", "Day 1"}}));
    advance(600);
    tap_first_row();
    projects_ = project_feed(projects);
    answer("list.php", projects_);
    advance(600);
  }
  // Back from the page to the same projects again.
  void inner_back_to_projects() {
    tap(header().back_button());
    answer("list.php", projects_);
    advance(600);
  }
  // Opens listing entry `i` as a finger would and lets the slide and the scroller finish.
  void open(size_t i) {
    // A failed ASSERT leaves only this function; the calling test runs on.
    ASSERT_LT(i, overview().holderArray().size());
    tap_row(i);
    // The slide takes 250 ms and the scroller attaches at its end, so 300 leaves a margin.
    advance(300);
  }
  void open_project(const ProjectFeed& p, const std::string& role = "1") {
    list_projects({p}, role);
    open(0);
  }
  void tap_first_row() { tap_row(0); }
  void tap_row(size_t i) {
    ASSERT_LT(i, overview().holderArray().size());
    // Looked up at each tap, because opening an entry empties holderArray and a kept row pointer
    // would be stale.
    Node* row = overview().holderArray()[i].row;
    tap(*row->child_by_name("row_face"));
  }

  // Scrolls the page so that `node` stands mid-window, then taps it.
  void tap_in_view(Node& node) {
    TouchScroller* scroller = explorer().scroller();
    if (scroller != nullptr && scroller->attached()) {
      // The bounds tell where the node stands now, so the current offset is added to them. With
      // offset 100 and a node at y 700 that is 60 high, the new offset is 100 + 700 + 30 - 400 =
      // 430, which puts its middle at 400.
      const Rect b = node.stage_bounds();
      scroller->scroll_to(scroller->offset() + b.y + b.height / 2 - 400);
    }
    tap(node);
  }

  ProjectPage& page() { return overview().project_page(); }
  Node& element(const std::string& name) {
    Node* node = page().inner_text().find_descendant(name);
    // A function that returns a value can't use ASSERT, so a miss is recorded as a failure and the
    // page's container is returned as a usable reference.
    if (node == nullptr) {
      ADD_FAILURE() << "no " << name;
      return page().inner_text();
    }
    return *node;
  }
  // Casting to a reference throws std::bad_cast when the element is not a Button, so a wrong type
  // ends the test instead of giving a null pointer.
  Button& button(const std::string& name) { return dynamic_cast<Button&>(element(name)); }
  double bottom(const std::string& name) {
    const Rect b = element(name).bounds();
    return b.y + b.height;
  }

  CountingActions actions;
  std::string projects_;
};

}  // namespace kestrum::testing
