#pragma once
#include <memory>
#include <string>

#include "explorer/explorer_frame.h"
#include "explorer/explorer_header.h"
#include "explorer/explorer_scroller.h"
#include "explorer/overview.h"
#include "explorer/tap_rule.h"
#include "platform/one_shot_timer.h"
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

  Explorer(AppShell& shell, Node& explore_inter);
  ~Explorer() override;
  Explorer(const Explorer&) = delete;
  Explorer& operator=(const Explorer&) = delete;

  // Navigation state.
  bool ismaster = true;
  std::string status_live_past = "live";  // "live", "past" or "overview"
  std::string status_last = "live";       // the last listing tab

  Overview& overview() { return *overview_; }
  Node& bigPhoto() const { return *bigPhoto_; }
  ExplorerScroller& scroller() { return *scroller_; }

  // The options panel and logout.
  void option(const PointerEvent& event);
  void option_close(const PointerEvent& event);
  void logout(const PointerEvent& event);

  // ExplorerFrame.
  AppShell& shell() override { return shell_; }
  ExplorerHeader& header() override { return *header_; }
  TapRule& tap_rule() override { return tap_rule_; }
  void renew_scroller(Node& content) override;
  void detach_scroller() override;
  double window_top() const override;

 private:
  void bind_header();
  void unbind_header();

  AppShell& shell_;
  Node& explore_inter_;
  TapRule tap_rule_;
  std::unique_ptr<ExplorerScroller> scroller_;
  std::unique_ptr<Overview> overview_;
  std::unique_ptr<ExplorerHeader> header_;
  Node* bigPhoto_ = nullptr;
  OneShotTimer option_hide_;

  WeakPtrFactory<Explorer> weak_{this};  // last
};

// The factory the host registers for screen 3.
std::unique_ptr<ScreenContent> make_explorer(AppShell& shell, Node& explore_inter);

}  // namespace kestrum
