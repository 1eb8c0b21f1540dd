#include "explorer/explorer.h"

#include "explorer/explorer_look.h"
#include "platform/display/stage.h"
#include "platform/loop.h"
#include "shell/app_shell.h"

namespace kestrum {

namespace {
constexpr std::string_view kUsername = "username";
}  // namespace

Explorer::Explorer(AppShell& shell, Node& explore_inter)
    : shell_(shell),
      explore_inter_(explore_inter),
      tap_rule_(shell.stage()),
      option_hide_(shell.platform().loop) {
  // 1. The scroller and the tap rule (the rule's drag flag starts clear).
  scroller_ = std::make_unique<ExplorerScroller>(shell.stage());
  // The layers, bottom to top: the content, the header, the viewer.
  overview_ = std::make_unique<Overview>(*this, explore_inter);
  header_ = std::make_unique<ExplorerHeader>(explore_inter, shell.getdata(kUsername));
  bigPhoto_ = explore_inter.emplace_child<Container>("bigPhoto");
  bigPhoto_->set_x(kViewerAway);
  // 2. The notification page starts hidden.
  overview_->notification_list().set_visible(false);
  overview_->notification_empty().set_visible(false);
  // 3. The navigation state starts on the master list, live.
  ismaster = true;
  status_live_past = "live";
  status_last = "live";
  // 4. The header's buttons answer taps; the drag rule does not apply to them.
  bind_header();
  overview_->set_up();
}

Explorer::~Explorer() {
  unbind_header();
  header_->option_bg().on_tap().remove<&Explorer::option_close>(this);
  header_->logout_button().on_tap().remove<&Explorer::logout>(this);
  scroller_.reset();
}

void Explorer::bind_header() {
  header_->option_button().on_tap().add<&Explorer::option>(this);
}

void Explorer::unbind_header() {
  header_->option_button().on_tap().remove<&Explorer::option>(this);
}

// ---- scroller -----------------------------------------------------------------------

void Explorer::renew_scroller(Node& content) {
  content.set_position(0, 0);
  if (scroller_) scroller_->attach(content);
}

void Explorer::detach_scroller() {
  if (scroller_) scroller_->detach();
}

double Explorer::window_top() const {
  return scroller_ ? scroller_->window_top() : 0;
}

// ---- options and logout ---------------------------------------------------------------

void Explorer::option(const PointerEvent& /*event*/) {
  // A panel reopened within a second of closing must not vanish under the finger.
  option_hide_.stop();
  Node& panel = header_->option_bg();
  panel.set_alpha(0);
  panel.set_visible(true);
  shell_.bounce(panel);
  panel.on_tap().add<&Explorer::option_close>(this);
  header_->logout_button().on_tap().add<&Explorer::logout>(this);
}

void Explorer::option_close(const PointerEvent& /*event*/) {
  Node& panel = header_->option_bg();
  panel.on_tap().remove<&Explorer::option_close>(this);
  header_->logout_button().on_tap().remove<&Explorer::logout>(this);
  shell_.fadeOut(panel);
  option_hide_.start(kOptionHideMs, [this] { header_->option_bg().set_visible(false); });
}

void Explorer::logout(const PointerEvent& /*event*/) {
  detach_scroller();
  scroller_.reset();
  // The close handler goes first: the tap that runs this also reaches the panel.
  header_->option_bg().on_tap().remove<&Explorer::option_close>(this);
  unbind_header();
  header_->logout_button().on_tap().remove<&Explorer::logout>(this);
  tap_rule_.unbind_move();
  // The stored role, id and notification counters stay for the next sign-in.
  shell_.removedata(kUsername);
  shell_.show_screen(screens::kLogin);
}

std::unique_ptr<ScreenContent> make_explorer(AppShell& shell, Node& explore_inter) {
  return std::make_unique<Explorer>(shell, explore_inter);
}

}  // namespace kestrum
