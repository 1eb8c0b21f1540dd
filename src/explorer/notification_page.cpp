#include "explorer/notification_page.h"

#include "explorer/explorer_header.h"
#include "explorer/overview.h"
#include "explorer/rich_text.h"
#include "explorer/tap_rule.h"
#include "protocol/endpoints.h"
#include "protocol/exchange.h"
#include "shell/app_shell.h"

namespace kestrum {

UnreadBadge NotificationPage::badge() {
  ExplorerHeader& header = overview_.frame().header();
  return UnreadBadge(overview_.frame().shell(), header.badge(), header.count());
}

void NotificationPage::prepare() {
  TextBox& text = overview_.notification_text();
  text.set_multiline(true);
  text.set_word_wrap(true);
  text.set_markup("");
}

void NotificationPage::checker(int status) {
  Overview& o = overview_;
  AppShell& shell = o.frame().shell();
  HttpRequest request = protocol::notification_request(shell.settings().base_url,
                                                       shell.getdata("idnum"), o.todayDate);
  if (status == 0) {
    // Beside whatever the overlay waits for: it leaves that request alone, and its own
    // answer comes here whatever the slot holds by then.
    o.key_value_slot().put_background();
    protocol::send_key_value(
        shell.platform().http, std::move(request),
        {.guard = o.weak(),
         .on_answer = [this](const protocol::KeyValueAnswer& answer) { onSentComplete(answer); },
         .on_failure = [this](const HttpError& error) { ioErrorHandler_(error); }});
    return;
  }
  OverlayRequest overlay = o.begin_request();
  o.loading();
  o.frame().header().set_mode(ExplorerHeader::kDetail);
  o.cancel_();
  std::move(overlay).send_key_value(
      OverlayStep::onSentComplete_, std::move(request),
      [this](const protocol::KeyValueAnswer& answer) { onSentComplete_(answer); },
      RetryHandler{key_of<&NotificationPage::retry_checker_>(this), [this] { retry_checker_(); }});
}

void NotificationPage::retry_checker_() {
  checker(1);
}

void NotificationPage::onSentComplete(const protocol::KeyValueAnswer& answer) {
  // An open page stays as it is: the list it shows is the one the user opened.
  if (!answer.refused(protocol::kFlagStatus)) badge().apply(answer.get("numbers"));
}

void NotificationPage::ioErrorHandler_(const HttpError& /*error*/) {}

// Runs after the watchdog stopped and before the overlay is dismissed.
void NotificationPage::onSentComplete_(const protocol::KeyValueAnswer& answer) {
  Overview& o = overview_;
  o.no_past_event().set_visible(false);
  o.no_live_event().set_visible(false);
  if (answer.refused(protocol::kFlagStatus)) {
    show_empty();
  } else {
    const std::optional<std::string> name = answer.get("name");
    const std::optional<std::string> numbers = answer.get("numbers");
    if (name && !name->empty()) push(*name);
    // Fewer notifications than were seen raise no badge, yet the page still ends with
    // the seen total being the one just received.
    if (badge().apply(numbers) == UnreadBadge::Outcome::kBelowSeen) {
      o.frame().shell().writedata(*numbers, UnreadBadge::kSeen);
    }
    if (name && !name->empty()) {
      o.notification_empty().set_visible(false);
      o.notification_list().set_visible(true);
      o.frame().shell().fadeIn(o.notification_text());
    } else {
      show_empty();
    }
  }
  badge().mark_read();
}

void NotificationPage::show_empty() {
  overview_.notification_list().set_visible(false);
  overview_.notification_empty().set_visible(true);
}

void NotificationPage::push(std::string_view description) {
  show_server_html(overview_.notification_text(), description);
}

}  // namespace kestrum
