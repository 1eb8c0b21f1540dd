#pragma once
#include <memory>
#include <string>

#include "explorer/explorer_frame.h"
#include "explorer/explorer_header.h"
#include "explorer/overview.h"
#include "explorer/plugged_pages.h"
#include "explorer/tap_rule.h"
#include "platform/one_shot_timer.h"
#include "platform/scroll/touch_scroller.h"
#include "platform/weak.h"
#include "shell/screen_content.h"

namespace kestrum {

// Screen 3, `explore_inter`: the header `back` on top, the content controller `overview`
// under it, the photo viewer `bigPhoto` above both. It holds the navigation state, the
// scroller and the tap rule, and answers the header's buttons.
class Explorer : public ScreenContent, public ExplorerFrame {
 public:
  static constexpr int64_t kOptionHideMs = 1000;
  static constexpr double kViewerAway = 480;

  Explorer(AppShell& shell, Node& explore_inter, const ExplorerPages& pages = {});
  ~Explorer() override;
  Explorer(const Explorer&) = delete;
  Explorer& operator=(const Explorer&) = delete;

  Overview& overview() { return *overview_; }
  Node& bigPhoto() override { return *bigPhoto_; }
  // The scroller, or nullptr once logout discarded it.
  TouchScroller* scroller() { return scroller_.get(); }

  // The options panel and logout.
  void option(const PointerEvent& event);
  void option_close(const PointerEvent& event);
  void logout(const PointerEvent& event);

  // The listing tabs, and the header restored for the listing when a page closes.
  void overview_live(const PointerEvent& event);
  void overview_past(const PointerEvent& event);
  void overview_reveal_header();
  // The overview tab and the notification button.
  void overview_overview(const PointerEvent& event);
  void overview_notification(const PointerEvent& event);
  // Back: one ordered decision list; also called with no event.
  void inner_back() override;
  // The open project's KPI figures asked for again (leaving a records page).
  void get_kpi() { overview_->project_page().get_kpi(); }

  // A marked push refreshes the badge.
  void on_marked_push() override;

  // ExplorerFrame.
  AppShell& shell() override { return shell_; }
  ExplorerHeader& header() override { return *header_; }
  TapRule& tap_rule() override { return tap_rule_; }
  NavigationState& navigation() override { return navigation_; }
  void renew_scroller(Node& content) override;
  void detach_scroller() override;

 private:
  void bind_header();
  void unbind_header();
  void show_tab(std::string_view tab, int mode);

  // The steps of the back action, in order; each tests what the steps before it left.
  enum class Then { kContinue, kStop };
  Then back_first();
  Then back_from_days();
  Then back_from_projects();
  Then back_empty_notification_text();
  Then back_from_notifications();
  Then back_from_viewer();
  Then back_from_camera();
  Then back_from_project_page();
  Then back_from_records();
  Then back_from_project_level();
  // Puts the tab back as it was before the overview page opened.
  void restore_listing_tab();

  AppShell& shell_;
  NavigationState navigation_;
  TapRule tap_rule_;
  std::unique_ptr<TouchScroller> scroller_;
  std::unique_ptr<Overview> overview_;
  std::unique_ptr<ExplorerHeader> header_;
  Node* bigPhoto_ = nullptr;
  OneShotTimer option_hide_;

  WeakPtrFactory<Explorer> weak_{this};  // last
};

// The factory the host registers for screen 3.
std::unique_ptr<ScreenContent> make_explorer(AppShell& shell, Node& explore_inter);
// The same, with pages from outside the explorer plugged into each explorer it builds.
ScreenContentFactory explorer_factory(ExplorerPages pages);

}  // namespace kestrum
