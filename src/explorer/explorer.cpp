/*
 * Runs the explorer screen: it stacks content, header and viewer, turns header taps into tab
 * changes on the overview, and unwinds open pages when back is pressed. Tab taps and back steps
 * share the navigation state: status_live_past is the tab shown now, while status_last remembers
 * the listing tab to return to from the overview tab. The overview's currentpage holds the listing
 * depth, and most back steps recognise an open page by its node's visibility. Handlers bound to
 * header nodes carry this object's address, so logout and the destructor both take them off.
 */
#include "explorer/explorer.h"

#include "explorer/explorer_look.h"
#include "platform/display/stage.h"
#include "platform/loop.h"
#include "shell/app_shell.h"

namespace kestrum {

namespace {
// The stored value under this key is shown by the header, and logout removes the same key.
constexpr std::string_view kUsername = "username";
// The scroller's viewport is the whole stage.
constexpr double kViewportWidth = 480;
constexpr double kViewportHeight = 800;
}  // namespace

Explorer::Explorer(AppShell& shell, Node& explore_inter, const ExplorerPages& pages)
    : shell_(shell),
      // 1. The scroller and the tap rule (the rule's drag flag starts clear).
      tap_rule_(shell.stage()),
      scroller_(std::make_unique<TouchScroller>(shell.platform().loop, shell.stage(),
                                                Rect{0, 0, kViewportWidth, kViewportHeight})),
      option_hide_(shell.platform().loop) {
  // The layers, bottom to top: the content, the header, the viewer.
  overview_ = std::make_unique<Overview>(*this, explore_inter);
  // The Overview constructor has already run with *this while header_ and bigPhoto_ were still
  // null, so it must not reach for either through the frame.
  header_ = std::make_unique<ExplorerHeader>(shell.platform().assets, explore_inter,
                                             shell.getdata(kUsername));
  bigPhoto_ = explore_inter.emplace_child<Container>("bigPhoto");
  // Parked one stage width to the right. back_from_viewer takes x 0 as open, so the resting
  // position must never be 0.
  bigPhoto_->set_x(kViewerAway);
  // The back button is the only way out of the full-screen viewer, so it stands above it;
  // the rest of the header stays under the viewer.
  Container* back_top = explore_inter.emplace_child<Container>("back_top");
  back_top->add_child(header_->back_button().remove_from_parent());
  // Pages are optional: with the default ExplorerPages the factory is empty and nothing is
  // plugged.
  if (pages.records) overview_->plug(pages.records(*overview_));
  // 2. The notification page starts hidden.
  overview_->notification_list().set_visible(false);
  // back_from_notifications treats either of these two nodes being visible as an open notification
  // page, so both have to start hidden.
  overview_->notification_empty().set_visible(false);
  // 3. The navigation state starts on the master list, live.
  navigation_ =
      NavigationState{.ismaster = true, .status_live_past = "live", .status_last = "live"};
  // 4. The header's buttons answer taps; the drag rule does not apply to them.
  bind_header();
  // Comes last, when the header, viewer and navigation state that the frame hands out are all in
  // place.
  overview_->set_up();
}

// After a logout these removals run a second time, so removing a handler that is already gone has
// to be harmless.
Explorer::~Explorer() {
  unbind_header();
  header_->option_bg().on_tap().remove<&Explorer::option_close>(this);
  header_->logout_button().on_tap().remove<&Explorer::logout>(this);
  // Members are destroyed in reverse order of declaration, which would let the scroller outlive
  // the overview whose node it can be attached to; resetting it here ends it first.
  scroller_.reset();
}

void Explorer::bind_header() {
  header_->past_btn().on_tap().add<&Explorer::overview_past>(this);
  header_->live_btn().on_tap().add<&Explorer::overview_live>(this);
  header_->overview_btn().on_tap().add<&Explorer::overview_overview>(this);
  header_->not_button().on_tap().add<&Explorer::overview_notification>(this);
  header_->option_button().on_tap().add<&Explorer::option>(this);
  // inner_back takes no event, so a lambda adapts it; the explicit key is what lets unbind_header
  // find and remove that lambda.
  header_->back_button().on_tap().add(key_of<&Explorer::inner_back>(this),
                                      [this](const PointerEvent&) { inner_back(); });
}

void Explorer::unbind_header() {
  header_->past_btn().on_tap().remove<&Explorer::overview_past>(this);
  header_->live_btn().on_tap().remove<&Explorer::overview_live>(this);
  header_->overview_btn().on_tap().remove<&Explorer::overview_overview>(this);
  header_->not_button().on_tap().remove<&Explorer::overview_notification>(this);
  header_->option_button().on_tap().remove<&Explorer::option>(this);
  header_->back_button().on_tap().remove(key_of<&Explorer::inner_back>(this));
}

// ---- tabs -----------------------------------------------------------------------------

void Explorer::show_tab(std::string_view tab, int mode) {
  // Both fields change together here, so a later visit to the overview tab still knows which
  // listing it came from.
  navigation_.status_live_past = tab;
  navigation_.status_last = tab;
  header_->set_mode(mode);
  overview_->live(1);
  overview_->close_overview_page();
}

void Explorer::overview_live(const PointerEvent& /*event*/) {
  show_tab("live", ExplorerHeader::kLive);
}

void Explorer::overview_past(const PointerEvent& /*event*/) {
  show_tab("past", ExplorerHeader::kPast);
}

// Anything other than "past" falls back to live, including "overview". status_last is left as it
// was.
void Explorer::overview_reveal_header() {
  if (navigation_.status_live_past == "past") {
    header_->set_mode(ExplorerHeader::kPast);
  } else {
    navigation_.status_live_past = "live";
    header_->set_mode(ExplorerHeader::kLive);
  }
  header_->show_tabs(true);
  overview_->close_overview_page();
}

void Explorer::overview_overview(const PointerEvent& /*event*/) {
  // status_last is deliberately not touched: opened from the past tab it stays "past", and
  // restore_listing_tab brings that tab back.
  navigation_.status_live_past = "overview";
  header_->set_mode(ExplorerHeader::kOverview);
  overview_->loading();
  overview_->overview_text().set_markup("");
  overview_->overview_text().set_height(Overview::kOverviewTextHeight);
  overview_->overview_page().overview();
  overview_->overview_inter().set_visible(true);
  overview_->overview_inter().set_x(0);
  overview_->node().set_x(0);
}

void Explorer::overview_notification(const PointerEvent& /*event*/) {
  overview_->close_overview_page();
  overview_->notification_empty().raise_to_front();
  header_->set_mode(ExplorerHeader::kDetail);
  overview_->checker(1);
  overview_->node().set_y(0);
  // Collapsed, not hidden: back recognises it as the page to return to.
  if (overview_->inner().visible()) overview_->inner().set_height(0);
  header_->master_list().set_visible(false);
  header_->header_text().set_visible(false);
  header_->back_button().set_visible(true);
}

void Explorer::on_marked_push() {
  overview_->checker(0);
}

// ---- back -----------------------------------------------------------------------------

void Explorer::inner_back() {
  using Step = Then (Explorer::*)();
  // The pages add their steps in place: after the notification page come the viewer, the
  // camera page, the project page and the records pages.
  static constexpr Step kSteps[] = {
      &Explorer::back_first,
      &Explorer::back_from_days,
      &Explorer::back_from_projects,
      &Explorer::back_empty_notification_text,
      &Explorer::back_from_notifications,
      &Explorer::back_from_viewer,
      &Explorer::back_from_camera,
      &Explorer::back_from_project_page,
      &Explorer::back_from_records,
      &Explorer::back_from_project_level,
  };
  // Lower levels are tested before higher ones, so one press drops one level. With currentpage 2,
  // back_from_days passes, back_from_projects sets 1, and back_from_project_level no longer
  // matches. In the reverse order a single press could fall from 3 to 0.
  for (Step step : kSteps) {
    if ((this->*step)() == Then::kStop) return;
  }
}

Explorer::Then Explorer::back_first() {
  if (NativeCamera* camera = shell_.native_camera()) camera->leave_page();
  // The scroller lets go on every press, whichever page is open; back_from_viewer attaches it
  // again itself.
  detach_scroller();
  overview_->close_overview_page();
  return Then::kContinue;
}

void Explorer::restore_listing_tab() {
  if (navigation_.status_last == "live") {
    navigation_.status_live_past = "live";
    header_->set_mode(ExplorerHeader::kLive);
  } else {
    navigation_.status_live_past = "past";
    header_->set_mode(ExplorerHeader::kPast);
  }
}

Explorer::Then Explorer::back_from_days() {
  if (overview_->currentpage != 1) return Then::kContinue;
  // Leaving the overview tab uses up the press: currentpage stays 1 and only the tab changes back.
  if (navigation_.status_live_past == "overview") {
    restore_listing_tab();
    overview_->live();
    return Then::kContinue;
  }
  // Back to the master list, on the live tab.
  navigation_.status_live_past = "live";
  navigation_.status_last = "live";
  overview_->currentpage = 0;
  header_->set_mode(ExplorerHeader::kLive);
  header_->master_list().set_visible(true);
  header_->header_text().set_visible(true);
  header_->back_button().set_visible(false);
  overview_->live();
  navigation_.ismaster = true;
  return Then::kContinue;
}

Explorer::Then Explorer::back_from_projects() {
  if (overview_->currentpage != 2) return Then::kContinue;
  if (navigation_.status_live_past == "overview") {
    restore_listing_tab();
  } else {
    overview_->currentpage = 1;
  }
  overview_->live();
  return Then::kContinue;
}

// Runs on every press that gets this far, whether or not the notification page is open.
Explorer::Then Explorer::back_empty_notification_text() {
  overview_->notification_text().set_markup("");
  overview_->notification_text().set_height(Overview::kNotificationTextHeight);
  return Then::kContinue;
}

Explorer::Then Explorer::back_from_notifications() {
  Node& list = overview_->notification_list();
  Node& empty = overview_->notification_empty();
  if (!list.visible() && !empty.visible()) return Then::kContinue;
  Node& project_page = overview_->inner();
  // A visible project page means notifications were opened over it and collapsed it to height 0,
  // so its height is restored. Otherwise ismaster chooses between the master list and the deeper
  // listing.
  if (!project_page.visible()) {
    if (navigation_.ismaster) {
      navigation_.status_live_past = "live";
      navigation_.status_last = "live";
      header_->set_mode(ExplorerHeader::kLive);
      header_->master_list().set_visible(true);
      header_->header_text().set_visible(true);
      header_->back_button().set_visible(false);
      overview_->live();
    } else {
      overview_reveal_header();
      overview_->live();
      project_page.set_height(0);
    }
  } else {
    overview_->loading("hi");
    project_page.set_height(overview_->currentHeight);
  }
  list.set_visible(false);
  empty.set_visible(false);
  // Stopping matters when the project page was just restored: back_from_project_page would find it
  // visible and close it in the same press.
  return Then::kStop;
}

Explorer::Then Explorer::back_from_viewer() {
  // Only a viewer standing fully in is open; one still sliding is not.
  if (bigPhoto_->x() != 0) return Then::kContinue;
  overview_->photoback();
  // This also moves the content back to the origin, so any scrolled offset is lost.
  renew_scroller(overview_->node());
  return Then::kStop;
}

Explorer::Then Explorer::back_from_camera() {
  if (!overview_->camera_canvas().visible()) return Then::kContinue;
  header_->not_button().set_visible(true);
  overview_->loading("hi");
  overview_->camera_canvas().set_visible(false);
  overview_->checker();
  // The project page under the camera stays open because the walk ends here; a second press closes
  // it.
  return Then::kStop;
}

Explorer::Then Explorer::back_from_project_page() {
  Node& inner = overview_->inner();
  if (!inner.visible()) return Then::kContinue;
  header_->not_button().set_visible(true);
  inner.set_visible(false);
  overview_reveal_header();
  overview_->checker();
  inner.set_height(0);
  // A later return from notifications then goes to the listing instead of the master list.
  navigation_.ismaster = false;
  // The walk goes on so that back_from_project_level can take currentpage from 3 to 2 and redraw
  // the listing in the same press.
  return Then::kContinue;
}

// Relies on the project page being hidden while records are shown. If it were visible,
// back_from_project_page would run first and switch the header to the listing before this step
// reopened the page.
Explorer::Then Explorer::back_from_records() {
  Node& records = overview_->checkinRecord_inter();
  if (!records.visible()) return Then::kContinue;
  header_->not_button().set_visible(true);
  get_kpi();
  overview_->checker();
  // The overlay stays up until the KPI answer dismisses it.
  overview_->loading();
  records.set_visible(false);
  Node& inner = overview_->inner();
  inner.set_visible(true);
  inner.set_height(overview_->currentHeight);
  navigation_.ismaster = false;
  // Only the contents are discarded; the container stays for the next records page.
  records.remove_all_children();
  // Continuing would let a currentpage of 3 drop to 2 although the project page has just been
  // reopened.
  return Then::kStop;
}

Explorer::Then Explorer::back_from_project_level() {
  if (overview_->currentpage == 3) {
    overview_->currentpage = 2;
    overview_->live();
  }
  return Then::kStop;
}

// ---- scroller -----------------------------------------------------------------------

void Explorer::renew_scroller(Node& content) {
  // The position is reset even when logout has already discarded the scroller.
  content.set_position(0, 0);
  if (scroller_) scroller_->attach(content);
}

void Explorer::detach_scroller() {
  if (scroller_) scroller_->detach();
}

// ---- options and logout ---------------------------------------------------------------

void Explorer::option(const PointerEvent& /*event*/) {
  // A panel reopened within a second of closing must not vanish under the finger.
  option_hide_.stop();
  Node& panel = header_->option_bg();
  // Starting at alpha 0 keeps the panel from appearing at full opacity before bounce takes over.
  panel.set_alpha(0);
  panel.set_visible(true);
  shell_.bounce(panel);
  // Both handlers exist only while the panel is open; option_close and logout remove the same
  // pair.
  panel.on_tap().add<&Explorer::option_close>(this);
  header_->logout_button().on_tap().add<&Explorer::logout>(this);
}

void Explorer::option_close(const PointerEvent& /*event*/) {
  Node& panel = header_->option_bg();
  // Unbinding before the fade means a second tap on the fading panel does not close it again or
  // restart the timer.
  panel.on_tap().remove<&Explorer::option_close>(this);
  header_->logout_button().on_tap().remove<&Explorer::logout>(this);
  shell_.fadeOut(panel);
  // The panel is hidden 1000 ms after closing begins, unless option() stops the timer first.
  option_hide_.start(kOptionHideMs, [this] { header_->option_bg().set_visible(false); });
}

void Explorer::logout(const PointerEvent& /*event*/) {
  detach_scroller();
  // From here scroller() returns nullptr, and renew_scroller and detach_scroller skip it.
  scroller_.reset();
  // The close handler goes first: the tap that runs this also reaches the panel.
  header_->option_bg().on_tap().remove<&Explorer::option_close>(this);
  unbind_header();
  header_->logout_button().on_tap().remove<&Explorer::logout>(this);
  tap_rule_.unbind_move();
  // The stored role, id and notification counters stay for the next sign-in.
  shell_.removedata(kUsername);
  // Changing the screen comes last, since it can end this explorer's life and no member is read
  // afterwards.
  shell_.show_screen(Screen::kLogin);
}

std::unique_ptr<ScreenContent> make_explorer(AppShell& shell, Node& explore_inter) {
  return std::make_unique<Explorer>(shell, explore_inter);
}

ScreenContentFactory explorer_factory(ExplorerPages pages) {
  // The returned factory owns the pages and passes them by reference on each call, so it can build
  // several explorers from the same set.
  return [pages = std::move(pages)](AppShell& shell, Node& explore_inter) {
    return std::make_unique<Explorer>(shell, explore_inter, pages);
  };
}

}  // namespace kestrum
