/*
 * Sends the overview request for the event opened last and writes the answer into two text boxes
 * reached through Overview. The answer comes back to onOverviewloaded(), which fills the text
 * first and the title second. A retry runs overview() again, so it uses the master id held at that
 * moment.
 */
#include "explorer/overview_page.h"

#include "explorer/overview.h"
#include "explorer/rich_text.h"
#include "explorer/tap_rule.h"
#include "protocol/endpoints.h"
#include "shell/app_shell.h"

namespace kestrum {
namespace {
// Between the title line and the text.
constexpr double kTitleGap = 14;
}  // namespace

void OverviewPage::prepare() {
  TextBox& text = overview_.overview_text();
  text.set_multiline(true);
  text.set_word_wrap(true);
}

void OverviewPage::overview() {
  Overview& o = overview_;
  if (!o.master_id || o.master_id->empty()) {
    // An answer in flight for an earlier request must not land on the hint.
    o.clearRetrylistener();
    o.checking().stopRevealTimer();
    set_title(kNoMasterYet);
    o.overview_text().set_markup("");
    o.checker_inter();
    return;
  }
  OverlayRequest overlay = o.begin_request();
  AppShell& shell = o.frame().shell();
  std::move(overlay).send_key_value(
      OverlayStep::onOverviewloaded,
      protocol::overview_request(shell.settings().base_url, *o.master_id, o.todayDate),
      [this](const protocol::KeyValueAnswer& answer) { onOverviewloaded(answer); },
      RetryHandler{key_of<&OverviewPage::retry_overview_>(this), [this] { retry_overview_(); }});
}

void OverviewPage::retry_overview_() {
  overview();
}

void OverviewPage::onOverviewloaded(const protocol::KeyValueAnswer& answer) {
  // A missing part shows as empty text.
  push_overview(answer.get("name").value_or(""));
  set_title(answer.get("title").value_or(""));
}

void OverviewPage::push_overview(std::string_view description) {
  show_server_html(overview_.overview_text(), description);
}

void OverviewPage::set_title(std::string_view title) {
  TextBox& line = overview_.overview_description();
  line.set_text(std::string(title));
  // The title's height is read after its text is set, so the text follows the title as it now
  // stands: a title at y 20 and 30 high puts the text at 64.
  overview_.overview_text().set_y(line.y() + line.height() + kTitleGap);
}

}  // namespace kestrum
