/*
 * Checks the project page against expectations worked out from the feed each test serves: which
 * sections show, which buttons work, where everything stands, what the texts say and how the page
 * slides in. The layout and map tests run once for each row of a case table, while the others open
 * one or two projects by hand. Positions are compared with the elements' own bounds, so text may
 * wrap differently without breaking the stacking checks. Taps are judged by the calls noted in
 * actions or by the links noted in system. Tests that reopen a page go back to the list first,
 * because opening an entry removes the rows.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "platform/display/shape.h"
#include "platform/display/text_box.h"
#include "project_fixture.h"

namespace kestrum::testing {
namespace {

// ---- layout by role and check-in mode --------------------------------------------------

struct LayoutCase {
  // Becomes part of the gtest name, so it must be unique in the table and hold only letters and
  // digits.
  const char* name;
  const char* role;
  const char* mode;
};

// A failing case prints its name.
void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << c.name;
}

// What the page must show for a role and mode, worked out from the page's rules here
// rather than read back from the code.
struct Expect {
  // role2 hides the check-in and sales sections, role3 hides the report button, and actions says
  // whether the buttons tied to the check-in mode work. A role of "none" sets neither role flag,
  // so all sections show.
  bool role2, role3, actions;
};

// A missing element gives a marker text instead of a null pointer, so the comparison fails with a
// readable message.
std::string page_text_of(ProjectPage& page, const std::string& name) {
  Node* node = page.inner_text().find_descendant(name);
  return node != nullptr ? node->text() : "<missing>";
}

// Holds the two checks that the layout test applies to every case: one for the vertical order, one
// for a single button.
class ProjectLayout : public ProjectPageTest, public ::testing::WithParamInterface<LayoutCase> {
 protected:
  // Each placed element of `order` stands 25 px (a separator 28 px) under the bottom of
  // everything placed before it.
  void expect_stacked(const std::vector<std::string>& order) {
    // h is the lowest bottom so far. If the title ends at 60, Moderator must stand at 60 + 25 =
    // 85; if Moderator then ends at 125, a report button after it must stand at 125 + 28 = 153.
    double h = bottom("titleName");
    for (const std::string& name : order) {
      // rfind with position 0 matches only at the start of the name, so it works as a starts-with
      // test. The three names listed beside it take the wider gap although they are not called
      // lines.
      const bool separator = name.rfind("line_", 0) == 0 || name == "report_button" ||
                             name == "invi_footer" || name == "Crews";
      EXPECT_DOUBLE_EQ(element(name).y(), h + (separator ? 28 : 25)) << name;
      // The lowest tile sets the bottom here, so a crew of more than one row pushes the following
      // sections further down.
      if (name == "Crews") {
        for (Node* tile : page().crew_tiles())
          h = std::max(h, tile->bounds().y + tile->bounds().height);
      } else {
        h = std::max(h, bottom(name));
      }
      // The circle is placed from the bottom of the text beside it, so a longer Moderator text
      // moves it down too. With h at 125 it stands at 77.
      if (name == "Moderator") {
        EXPECT_DOUBLE_EQ(element("circle").y(), h - 48);
      }
      // This button and the gallery button below are measured upwards from h and never added to
      // it, so they don't push the next section down.
      if (name == "Checkin") {
        EXPECT_DOUBLE_EQ(element("checkin_button").y(), h - 50);
      }
      if (name == "camera_button") {
        EXPECT_DOUBLE_EQ(element("gallery_button").y(), h - 60);
      }
    }
  }
  // Enabled: full opacity and a tap reaches the handler; disabled: 0.3 and nothing.
  void expect_button(const std::string& name, bool enabled, const std::string& call) {
    Button& b = button(name);
    // Stops here when the button is hidden, since a tap on it would then prove nothing about its
    // handler.
    ASSERT_TRUE(b.shown()) << name;
    EXPECT_DOUBLE_EQ(b.alpha(), enabled ? 1.0 : 0.3) << name;
    EXPECT_EQ(b.enabled(), enabled) << name;
    // Cleared so that the comparison sees this tap alone and not those on earlier buttons.
    actions.calls.clear();
    const size_t opened = system.opened().size();
    tap_in_view(b);
    // The map button calls no ProjectActions method. Its effect is a link handed to the system, so
    // the number of opened links is compared instead.
    if (call == "map") {
      EXPECT_EQ(system.opened().size(), opened + (enabled ? 1 : 0)) << name;
    } else {
      EXPECT_EQ(actions.calls,
                enabled ? std::vector<std::string>{call} : std::vector<std::string>{})
          << name;
    }
  }
};

// Buttons follow different rules: gallery and checkinRecord work in any mode, the others need mode
// 1, and the camera also needs a role other than 2. Role 2 with mode 1 therefore has a working
// report button next to a dimmed camera button.
TEST_P(ProjectLayout, ShowsHidesEnablesAndStacksTheSections) {
  const LayoutCase& c = GetParam();
  ProjectFeed feed;
  feed.checkin_mode = c.mode;
  open_project(feed, c.role);
  const std::string role = c.role;
  const std::string mode = c.mode;
  // Role 2.0 counts as role 2 and mode 1.0 as mode 1, since the feed's numbers may carry a decimal
  // part. An empty mode is not 1, so it turns the actions off just as 0 does.
  const Expect e{role == "2" || role == "2.0", role == "3", mode == "1" || mode == "1.0"};

  EXPECT_EQ(element("report_button").shown(), !e.role3);
  for (const char* name :
       {"line_one", "Checkin", "checkin_button", "checkinRecord", "line_four", "sales_button"}) {
    EXPECT_EQ(element(name).shown(), !e.role2) << name;
  }
  if (!e.role3) expect_button("report_button", e.actions, "report");
  if (!e.role2) {
    expect_button("checkin_button", e.actions, "checkin");
    expect_button("checkinRecord", true, "records");
    expect_button("sales_button", e.actions, "sales");
  }
  expect_button("gallery_button", true, "gallery");
  expect_button("camera_button", !e.role2 && e.actions, "photo");
  expect_button("address_button", e.actions, "map");

  // For role 2 the camera button is off, and the text speaks of photos taken instead of asking for
  // them.
  EXPECT_EQ(page_text_of(page(), "camera_"),
            e.role2 ? "Photos\nPhotos taken during the operations."
                    : "Photos\nBe sure to take photos during the operations.");
  // Role 2 gets no KPI line. The full stop at the end comes from the page, as the feed's
  // description has none.
  EXPECT_EQ(page_text_of(page(), "Description"),
            e.role2 ? "Open the booth by the food hall."
                    : "KPI Target 12 / 40\nOpen the booth by the food hall.");

  // The expected order is built from the same flags. Description changes its place: it follows
  // Moderator directly for role 2, and otherwise stands between line_four and sales_button. Hidden
  // elements are left out, because the page must close the gap they would leave.
  std::vector<std::string> order = {"Moderator"};
  if (e.role2) order.emplace_back("Description");
  if (!e.role3) order.emplace_back("report_button");
  if (!e.role2) {
    for (const char* name : {"line_one", "Checkin", "checkinRecord"}) order.emplace_back(name);
  }
  for (const char* name : {"line_two", "camera_", "camera_button", "line_three", "Crew", "Crews"}) {
    order.emplace_back(name);
  }
  if (!e.role2) {
    for (const char* name : {"line_four", "Description", "sales_button"}) order.emplace_back(name);
  }
  for (const char* name : {"line_five", "Address", "address_button", "invi_footer"}) {
    order.emplace_back(name);
  }
  expect_stacked(order);
}

// Roles 1, 2 and 3 each run with four modes; the absent role and 2.0 run with two, enough to show
// that they act like role 1 and role 2. The lambda turns the name field into the test name.
INSTANTIATE_TEST_SUITE_P(
    RolesAndModes, ProjectLayout,
    ::testing::Values(
        LayoutCase{"Role1Mode1", "1", "1"}, LayoutCase{"Role1Mode0", "1", "0"},
        LayoutCase{"Role1ModeEmpty", "1", ""}, LayoutCase{"Role1Mode1Point0", "1", "1.0"},
        LayoutCase{"Role2Mode1", "2", "1"}, LayoutCase{"Role2Mode0", "2", "0"},
        LayoutCase{"Role2ModeEmpty", "2", ""}, LayoutCase{"Role2Mode1Point0", "2", "1.0"},
        LayoutCase{"Role3Mode1", "3", "1"}, LayoutCase{"Role3Mode0", "3", "0"},
        LayoutCase{"Role3ModeEmpty", "3", ""}, LayoutCase{"Role3Mode1Point0", "3", "1.0"},
        LayoutCase{"NoRoleMode1", "none", "1"}, LayoutCase{"NoRoleMode0", "none", "0"},
        LayoutCase{"Role2Point0Mode1", "2.0", "1"}, LayoutCase{"Role2Point0Mode0", "2.0", "0"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// ---- crew ------------------------------------------------------------------------------

std::vector<std::string> tile_names(ProjectPage& page) {
  // Follows the order of crew_tiles(), so comparing the result checks the order of the tiles as
  // well as their names.
  std::vector<std::string> out;
  for (Node* tile : page.crew_tiles()) out.push_back(tile->find_descendant("crew_name")->text());
  return out;
}

// Tiles stand 90 px apart with four in a row, so x runs 0, 90, 180, 270. The fifth name starts a
// new row at x 0, 113 px lower.
TEST_F(ProjectPageTest, FiveNamesMakeAFullRowAndOneTileUnderTheFirst) {
  ProjectFeed feed;
  feed.crew = "Ann,Bob,Cy,Dee,Eve";
  open_project(feed);
  const std::vector<Node*> tiles = page().crew_tiles();
  ASSERT_EQ(tiles.size(), 5u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(tiles[i]->x(), 90.0 * static_cast<double>(i));
    EXPECT_EQ(tiles[i]->y(), tiles[0]->y());
  }
  EXPECT_EQ(tiles[4]->x(), 0);
  EXPECT_EQ(tiles[4]->y(), tiles[0]->y() + 113);
  EXPECT_EQ(tile_names(page()), (std::vector<std::string>{"Ann", "Bob", "Cy", "Dee", "Eve"}));
}

// The crew is split at commas and nothing is trimmed, so the second name keeps its leading blank.
// Splitting an empty text still gives one empty piece, and so one tile without a name.
TEST_F(ProjectPageTest, CrewPiecesAreKeptAsWrittenAndAnEmptyCrewIsOneEmptyTile) {
  ProjectFeed pair;
  pair.crew = "Ann, Bob";
  ProjectFeed none;
  none.projectid = "p2";
  none.crew = "";
  list_projects({pair, none});
  open(0);
  EXPECT_EQ(tile_names(page()), (std::vector<std::string>{"Ann", " Bob"}));
  inner_back_to_projects();
  open(1);
  EXPECT_EQ(tile_names(page()), std::vector<std::string>{""});
  // After two openings a single Crews element must remain; a second one would mean that the first
  // project's tiles were left behind.
  std::vector<Node*> all;
  page().inner_text().find_all("Crews", all);
  EXPECT_EQ(all.size(), 1u);
}

// ---- reopening -------------------------------------------------------------------------

struct Snapshot {
  // Two snapshots are equal when the children match one by one in position and text. The doubles
  // are compared exactly, because the same input must give the same layout, not merely a close
  // one.
  std::vector<double> ys;
  std::vector<std::string> texts;
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

Snapshot snapshot(ProjectPage& page) {
  Snapshot s;
  for (const auto& child : page.inner_text().children()) {
    // A hidden child is noted as -1, so a position left over from an earlier project doesn't count
    // as a difference. Its text is still compared.
    s.ys.push_back(child->visible() ? child->y() : -1);
    s.texts.push_back(child->text());
  }
  return s;
}

// Project a is made to leave as much behind as it can: a title and a description that wrap, six
// crew members for two rows of tiles, and mode 0, which disables buttons. Project b is short, has
// one crew member and keeps mode 1. Anything from a that survives on b's page shows up in a
// snapshot.
class ProjectReopenTest : public ProjectPageTest {
 protected:
  void SetUp() override {
    a.projectid = "pa";
    a.titlename = "A project with a title long enough to take two lines on the page";
    a.crew = "Ann,Bob,Cy,Dee,Eve,Fay";
    a.description = "A description that runs on and on so that it wraps over several lines too";
    a.checkin_mode = "0";
    b.projectid = "pb";
    b.titlename = "B";
    b.crew = "Zed";
  }
  ProjectFeed a, b;
};

TEST_F(ProjectReopenTest, TheSameProjectTwiceIsTheSamePageWithOneSetOfTilesAndHandlers) {
  list_projects({a, b});
  open(1);
  const Snapshot first = snapshot(page());
  // The height is compared on its own, since the snapshot doesn't hold it and the page must not
  // grow with each opening.
  const double height = overview().currentHeight;
  inner_back_to_projects();
  open(1);
  EXPECT_EQ(snapshot(page()), first);
  EXPECT_EQ(overview().currentHeight, height);
  EXPECT_EQ(page().crew_tiles().size(), 1u);
  // If opening the page again bound the handlers a second time, a tap here would add two entries
  // instead of one.
  tap_in_view(button("gallery_button"));
  tap_in_view(button("report_button"));
  EXPECT_EQ(actions.calls, (std::vector<std::string>{"gallery", "report"}));
}

// The first opening of b serves as the reference, taken before a has been on the page. Going
// through a and back to b must then give the same snapshot.
TEST_F(ProjectReopenTest, AThenBIsTheSamePageAsBAlone) {
  list_projects({a, b});
  open(1);
  const Snapshot alone = snapshot(page());
  inner_back_to_projects();
  open(0);
  inner_back_to_projects();
  open(1);
  EXPECT_EQ(snapshot(page()), alone);
  // A's disabled buttons are B's enabled ones, bound once.
  tap_in_view(button("sales_button"));
  EXPECT_EQ(actions.calls, std::vector<std::string>{"sales"});
}

// ---- texts -----------------------------------------------------------------------------

TEST_F(ProjectPageTest, WritesTheSectionTextsOfTheEntry) {
  ProjectFeed feed;
  // The trailing zero is there to be dropped: the page writes 12.5 when it opens from the list.
  feed.actual = "12.50";
  open_project(feed);
  EXPECT_EQ(page_text_of(page(), "titleName"), "Eastgate Shopping Centre");
  EXPECT_EQ(page_text_of(page(), "date_time"), "25 Dec 2026 09:00 - 25 Dec 2026 21:00");
  // The feed's figures are numbers: written in their shortest form.
  EXPECT_EQ(page_text_of(page(), "Moderator"),
            "Operations KPI target 12.5 / 40 \nModerator by Maya Santos");
  // 12.5 of 40 is 31.25 percent, shown without decimals.
  EXPECT_EQ(page_text_of(page(), "percent_stage"), "31%");
  EXPECT_EQ(page_text_of(page(), "Checkin"), "Daily Check In Attendance\n08:00 AM Sharp.");
  EXPECT_EQ(page_text_of(page(), "Crew"), "Crew members, Who's coming.");
  EXPECT_EQ(page_text_of(page(), "Description"),
            "KPI Target 12.5 / 40\nOpen the booth by the food hall.");
  EXPECT_EQ(page_text_of(page(), "Address"), "Address\nEastgate, Ground Floor, 5 East Gate");
  // The sections below are stacked under this box's bottom, so it has to take several lines and
  // size itself to its text.
  auto* moderator = page().inner_text().find_as<TextBox>("Moderator");
  ASSERT_NE(moderator, nullptr);
  EXPECT_TRUE(moderator->multiline());
  EXPECT_EQ(moderator->format().leading, 2);
  EXPECT_EQ(moderator->auto_size(), AutoSize::kLeft);
}

// The description box is in markup mode, yet tags and ampersands from the feed must appear as
// characters and not style the text. project_feed() escapes them only for the XML, so the page has
// to deal with them itself when it fills the box.
TEST_F(ProjectPageTest, MarkupInTheFeedShowsAsWritten) {
  ProjectFeed feed;
  feed.description = "<b>Tom & Jerry</b>";
  feed.moderator = "A & B";
  feed.address = "1 <Main> St";
  open_project(feed);
  EXPECT_EQ(page_text_of(page(), "Description"), "KPI Target 12 / 40\n<b>Tom & Jerry</b>.");
  EXPECT_EQ(page_text_of(page(), "Moderator"),
            "Operations KPI target 12 / 40 \nModerator by A & B");
  EXPECT_EQ(page_text_of(page(), "Address"), "Address\n1 <Main> St");
  auto* description = page().inner_text().find_as<TextBox>("Description");
  ASSERT_NE(description, nullptr);
  EXPECT_TRUE(description->is_markup());
}

TEST_F(ProjectPageTest, LongTextsWrapAndPushTheSectionsDown) {
  ProjectFeed short_one;
  ProjectFeed long_one = short_one;
  long_one.projectid = "p2";
  // The long run of y has no blank to wrap at, while the phrases added next have many, so the text
  // holds both kinds of content.
  long_one.description = std::string(40, 'x') + " " + std::string(600, 'y') + " end";
  for (int i = 0; i < 30; ++i) long_one.description += " more words";
  list_projects({short_one, long_one});
  open(0);
  // Copied as a number, because opening the second project lays the page out anew.
  const double sales_short = element("sales_button").y();
  inner_back_to_projects();
  open(1);
  auto* description = page().inner_text().find_as<TextBox>("Description");
  ASSERT_NE(description, nullptr);
  EXPECT_GT(description->num_lines(), 4);
  // The first check shows that the section moved well down, the second that it moved by exactly as
  // much as the text needed.
  EXPECT_GT(element("sales_button").y(), sales_short + 100);
  EXPECT_DOUBLE_EQ(element("sales_button").y(), bottom("Description") + 25);
}

// ---- timing ----------------------------------------------------------------------------

TEST_F(ProjectPageTest, SlidesInOverAQuarterSecondThenTheScrollerTakesThePage) {
  list_projects({ProjectFeed{}});
  tap_row(0);
  Node& inner = overview().inner();
  EXPECT_TRUE(inner.visible());
  // The page starts one screen width to the right and slides to 0.
  EXPECT_EQ(inner.x(), 480);
  EXPECT_EQ(header().mode(), ExplorerHeader::kDetail);
  EXPECT_EQ(overview().currentpage, 3);
  EXPECT_EQ(overview().holderArray().size(), 0u);  // the rows went
  advance(125);
  // Sine ease-in, x = 480 − 480 × (1 − cos(u × π/2)), drawn by the last frame (60 a second)
  // before the half: between u = 108/250 and u = 1/2 (a linear slide would be at 240).
  const auto eased = [](double u) { return 480 - 480 * (1 - std::cos(u * std::numbers::pi / 2)); };
  // In numbers, x must lie between about 339.4 and 373.7 here.
  EXPECT_LE(inner.x(), eased(108.0 / 250));
  EXPECT_GE(inner.x(), eased(0.5));
  EXPECT_FALSE(explorer().scroller()->attached());
  // 125 + 124 is 249, one millisecond short of the slide's end, so the scroller must still be off.
  // The next millisecond completes the slide and attaches it.
  advance(124);
  EXPECT_FALSE(explorer().scroller()->attached());
  advance(1);
  EXPECT_EQ(inner.x(), 0);
  EXPECT_TRUE(explorer().scroller()->attached());
  // The stored height is a whole number while the footer's bottom may not be, hence the tolerance
  // of 1 in the next check.
  EXPECT_EQ(overview().currentHeight, std::round(inner.height()));
  EXPECT_NEAR(overview().currentHeight, bottom("invi_footer"), 1);
}

// ---- the map ---------------------------------------------------------------------------

struct MapCase {
  const char* name;
  const char* link;
  const char* mode;
  // Apart from opens, because the link's scheme doesn't disable the button: a javascript link
  // leaves it enabled, and the refusal comes at the tap.
  bool enabled;
  bool opens;
};

// A failing case prints its name.
void PrintTo(const MapCase& c, std::ostream* os) {
  *os << c.name;
}

class ProjectMap : public ProjectPageTest, public ::testing::WithParamInterface<MapCase> {};

// The link is compared as a whole, so a query or fragment that was cut or encoded again on the way
// would fail the test.
TEST_P(ProjectMap, OpensOnlyAWebAddressExactlyAsReceived) {
  const MapCase& c = GetParam();
  ProjectFeed feed;
  feed.google_map = c.link;
  feed.checkin_mode = c.mode;
  open_project(feed);
  EXPECT_EQ(button("address_button").enabled(), c.enabled);
  // Empties the log, so that the later check sees only what the tap wrote.
  log.take_new();
  tap_in_view(button("address_button"));
  if (c.opens) {
    EXPECT_EQ(system.opened(), std::vector<std::string>{c.link});
  } else {
    EXPECT_TRUE(system.opened().empty());
  }
  // A refused address says so in the debug log.
  if (c.enabled && !c.opens) {
    EXPECT_FALSE(log.take_new().empty());
  }
  EXPECT_EQ(overview().inner().visible(), true);  // the app stays where it is
}

// The last two cases disable the button for different reasons, one for an empty link and one for
// the mode. The http and https cases carry several query parameters, whose ampersands also have to
// survive the XML feed.
INSTANTIATE_TEST_SUITE_P(
    Links, ProjectMap,
    ::testing::Values(MapCase{"Https",
                              "https://www.openstreetmap.org/?mlat=52.3&mlon=4.9#map=18/52.3/4.9",
                              "1", true, true},
                      MapCase{"Http", "http://maps.example/q?a=1&b=2", "1", true, true},
                      MapCase{"Javascript", "javascript:alert(1)", "1", true, false},
                      MapCase{"File", "file:///etc/passwd", "1", true, false},
                      MapCase{"Intent", "intent://maps#Intent;scheme=geo;end", "1", true, false},
                      MapCase{"Empty", "", "1", false, false},
                      MapCase{"ModeZero", "https://maps.example/", "0", false, false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(ProjectPageTest, ADragEndingOnTheMapButtonOpensNothing) {
  open_project(ProjectFeed{});
  // The press on the button, then the finger travels: the release is the end of a drag.
  TapRule& rule = explorer().tap_rule();
  // The handler is called directly with a hand-made event, so the tap rule alone decides whether
  // the link opens. The finger travels 40 px, from y 600 to 560.
  PointerEvent at{.stage = {240, 600}};
  rule.check_Press(at);
  rule.check_Move(PointerEvent{.stage = {240, 560}});
  page().onClickMap(at);
  EXPECT_TRUE(system.opened().empty());
  // A new press starts the rule afresh. With no move after it, the same call counts as a tap and
  // opens the link, which shows that the drag was what stopped it before.
  rule.check_Press(at);
  page().onClickMap(at);
  EXPECT_EQ(system.opened().size(), 1u);
}

}  // namespace
}  // namespace kestrum::testing
