/*
 * Builds the explorer's content layers and carries overlay requests from start to finish.
 * begin_request() drops the old retry handlers and starts the countdown, then a send function puts
 * the request into one of two slots and sends it. An answer stops the countdown, fills a page and
 * fades the overlay, while a failure or a countdown that runs out detaches the steps and leaves a
 * retry on offer. The handlers of a request share one attachment with its slot, which is how a
 * late reply to an abandoned request gets dropped.
 */
#include "explorer/overview.h"

#include <string>

#include "explorer/explorer_header.h"
#include "explorer/explorer_look.h"
#include "explorer/explorer_parts.h"
#include "explorer/tap_rule.h"
#include "platform/debug_log.h"
#include "platform/display/stage.h"
#include "shell/app_shell.h"

namespace kestrum {
namespace {

using namespace explorer_look;

// Must stay equal to the default argument of loading(), which is how a plain loading() call leaves
// the overlay up.
constexpr std::string_view kSkip = "skip";

// The success line each completion step writes when its answer arrives.
std::string_view success_line(OverlayStep step) {
  switch (step) {
    case OverlayStep::fileLoaded:
      return "request success for listing";
    case OverlayStep::galleryfileLoaded:
      return "request success for photo gallery";
    case OverlayStep::checkinfileLoaded:
      return "request success for checkinrecord";
    case OverlayStep::reportfileLoaded:
      return "request success for report";
    case OverlayStep::SalesSKUfileLoaded:
      return "request success for inventory";
    case OverlayStep::onSentComplete_:
      return "request success for notification";
    case OverlayStep::onOverviewloaded:
      return "request success for overview";
  }
  // Reached only by a value outside the enumerators; without a default case, a compiler can warn
  // when a new step has no line here.
  return {};
}

// A new step counts as a feed step unless it is excluded here, and it also needs a line in the
// detach function of its slot.
bool uses_feed_slot(OverlayStep step) {
  return step != OverlayStep::onSentComplete_ && step != OverlayStep::onOverviewloaded;
}

// The parent owns the layer; the returned pointer is only borrowed.
Container* add_layer(Node& parent, std::string name) {
  Container* layer = parent.emplace_child<Container>(std::move(name));
  layer->set_visible(false);
  return layer;
}

// An empty listing's notice, hidden: its artwork, a line and a hint, centred under the
// header.
Container* add_notice(const AssetSource& assets, Node& parent, std::string name,
                      std::string_view title, std::string_view hint,
                      std::string_view art = "explorer/notice_empty.svg") {
  Container* notice = add_layer(parent, std::move(name));
  constexpr double kTop = 250;
  // Centres artwork taken to be 88 wide: on a stage of 480 its left edge is at (480 - 88) / 2 =
  // 196. The title then starts at 250 + 108 = 358 and the hint at 394.
  explorer_parts::add_art(assets, *notice, art, (kStageWidth - 88) / 2, kTop);
  TextFormat line{.size = 21, .color = theme::kLightGrey, .align = Align::kCenter, .bold = true};
  explorer_parts::add_text(*notice, "notice_title", title, line, kMargin, kTop + 108,
                           kStageWidth - 2 * kMargin);
  TextFormat small{.size = 15, .color = theme::kGrey, .align = Align::kCenter};
  explorer_parts::add_text(*notice, "notice_hint", hint, small, kMargin, kTop + 144,
                           kStageWidth - 2 * kMargin);
  return notice;
}

// The server's rich text, at the page's width inside the margins.
TextBox* add_rich_text(Node& parent, double y, double height) {
  auto text = std::make_unique<TextBox>(
      "", TextFormat{.size = 17, .color = theme::kLightGrey, .leading = 3});
  text->set_name("t_txt");
  text->set_multiline(true);
  text->set_word_wrap(true);
  text->set_box_size(kStageWidth - 2 * kMargin, height);
  text->set_position(kMargin, y);
  text->set_markup("");
  return parent.add_child(std::move(text));
}

// A page's heading under the header: its caption and an accent rule.
void add_page_heading(const AssetSource& assets, Node& page, std::string_view caption) {
  explorer_parts::add_text(page, "page_caption", caption, text_format(15, theme::kAccent, true),
                           kMargin, 0, kStageWidth - 2 * kMargin);
  explorer_parts::add_art(assets, page, "explorer/page_rule.svg", kMargin, 26);
}

// The pages under the header start here.
constexpr double kPageTop = kHeaderHeight + 16;
// Measured from the top of the page layer, so the text starts 16 below the heading's rule at 26.
constexpr double kNotificationTextY = 42;

}  // namespace

Overview::Overview(ExplorerFrame& frame, Node& explore_inter)
    : frame_(frame), setting_(frame.shell().platform().loop) {
  overview_ = explore_inter.emplace_child<Container>("overview");
  build_layers();
  // Above the content, under the header: it covers whatever part of the content is in view.
  checking_ = std::make_unique<LoadingOverlay>(frame.shell().platform().loop, log(),
                                               frame.shell().platform().assets, explore_inter);
  // Bound weakly, so a countdown that ends after this object is gone calls nothing. weak() already
  // works here, because all members are built before the constructor's body runs.
  checking_->set_countdown_zero_hook(bind_weak(weak(), &Overview::countdown_zero));
}

// The rows belong to the node tree and the tap rule to the frame, so neither goes away with this
// object and the listeners are taken off by hand. The overlay's button can still be reached, since
// members are destroyed after this body.
Overview::~Overview() {
  for (HeldRow& held : holderArray_) frame_.tap_rule().unbind_tappable(*held.row, held.tap);
  for (const ListenerKey& key : retry_bound_) checking_->retry_button().on_release().remove(key);
  checking_->retry_button().on_press().remove(key_of<&TapRule::check_Press>(&frame_.tap_rule()));
}

void Overview::build_layers() {
  inner_page_ = add_layer(*overview_, "inner");
  inner_page_->emplace_child<Container>("inner_text");
  project_page_ = std::make_unique<ProjectPage>(*this, *inner_page_);
  camera_canvas_ = add_layer(*overview_, "camera_canvas");
  checkinRecord_inter_ = add_layer(*overview_, "checkinRecord_inter");
  const AssetSource& assets = frame().shell().platform().assets;
  notification_list_ = add_layer(*overview_, "notification_list");
  notification_list_->set_y(kPageTop);
  add_page_heading(assets, *notification_list_, kNotificationsCaption);
  notification_text_ =
      add_rich_text(*notification_list_, kNotificationTextY, kNotificationTextHeight);
  notification_empty_ = add_notice(assets, *overview_, "notification_empty", kNoNotifications,
                                   kNoNotificationsHint, "explorer/notice_bell.svg");
  overview_inter_ = add_layer(*overview_, "overview_inter");
  overview_inter_->set_y(kPageTop);
  add_page_heading(assets, *overview_inter_, kOverviewCaption);
  auto description = std::make_unique<TextBox>("", text_format(24, theme::kLightGrey, true));
  description->set_name("Description");
  description->set_multiline(true);
  description->set_word_wrap(true);
  description->set_box_size(kStageWidth - 2 * kMargin, 30);
  description->set_auto_size(AutoSize::kLeft);
  description->set_position(kMargin, 42);
  overview_description_ = overview_inter_->add_child(std::move(description));
  overview_text_ = add_rich_text(*overview_inter_, 90, kOverviewTextHeight);
  no_live_event_ = add_notice(assets, *overview_, "no_live_event", kNoLiveEvents, kNoLiveHint);
  no_past_event_ = add_notice(assets, *overview_, "no_past_event", kNoPastEvents, kNoPastHint);
  // Has to follow the creation of the overview layer and its text, as it writes to both; it gives
  // the page the same closed state it has after later closings.
  close_overview_page();
}

// ---- set-up -------------------------------------------------------------------------

void Overview::set_up() {
  // Each step is one line here; the pages add theirs in place.
  reset_listing_state();
  note_page_heights();
  live();
  notification_page_.prepare();
  // The background check skips begin_request(), so an overlay request already under way keeps its
  // countdown and its retry handler.
  checker(0);
  overview_page_.prepare();
}

void Overview::reset_listing_state() {
  currentpage = 0;
  nrColumns = 1;
  crColumns = 4;
  grColumns = 3;
}

void Overview::note_page_heights() {
  currentHeight = inner_page_->height();
}

// ---- listing --------------------------------------------------------------------------

void Overview::inner_(int index) {
  project_page_->inner_(index);
}

void Overview::photoback() {
  slide_viewer(kStageWidth);
}

void Overview::slide_viewer(double x) {
  Node& viewer = frame_.bigPhoto();
  // Starts from where the viewer stands now, so turning back midway causes no jump: closing from x
  // 200 runs from 200 to 480. The viewer belongs to the frame, hence the weak pointer to it.
  photo_slide_ = std::make_unique<Tween>(
      frame_.shell().platform().loop, [&viewer](double v) { viewer.set_x(v); }, viewer.x(), x,
      ProjectPage::kSlideSeconds, Ease::kSineIn, viewer.weak_ptr());
}

// With three entries, 0 to 2 give a row while -1 and 3 give nullptr. The pointer leads into the
// vector, so don't keep it across a change to the listing.
ProjectRow* Overview::selected() {
  if (current_inner < 0 || static_cast<size_t>(current_inner) >= listing_.size()) return nullptr;
  return &listing_[static_cast<size_t>(current_inner)];
}

void Overview::new_row_container() {
  // Destroys a pending container that was never added, along with the rows in it.
  pending_row_container_ = std::make_unique<Container>("row_container");
}

void Overview::add_row_container() {
  // Adding moves the pending container out, so a second call does nothing. Run cancel_() before
  // adding another, because only the container that row_container_ points to can be removed later.
  if (!pending_row_container_) return;
  row_container_ = overview_->add_child(std::move(pending_row_container_));
}

void Overview::close_overview_page() {
  overview_text_->set_markup("");
  overview_text_->set_height(kOverviewTextHeight);
  overview_inter_->set_visible(false);
  overview_inter_->set_x(-kStageWidth);
}

// ---- the request protocol -------------------------------------------------------------

HttpClient& Overview::http() {
  return frame_.shell().platform().http;
}

DebugLog& Overview::log() {
  return frame_.shell().platform().log;
}

OverlayRequest Overview::begin_request() {
  ++overlay_generation_;
  // Comes before the new request binds its own handler in bind_retry(), so that a release on the
  // button repeats the latest request and not an earlier one as well.
  clearRetrylistener();
  checking_->revealTimer();
  log().write("request from server");
  return OverlayRequest(*this);
}

RequestSlot& Overview::slot_of(OverlayStep step) {
  return uses_feed_slot(step) ? feed_slot_ : key_value_slot_;
}

// The returned attachment is the gate that the request's handlers check when a reply comes in.
std::shared_ptr<const SlotAttachment> Overview::put_in_slot(OverlayStep step) {
  return slot_of(step).put(step);
}

void Overview::bind_retry(RetryHandler retry) {
  // Remembered because removal goes by key: clearRetrylistener() and the destructor find the
  // handler through this list.
  retry_bound_.push_back(retry.key);
  frame_.tap_rule().make_tappable_always(
      checking_->retry_button(), retry.key,
      [fn = std::move(retry.retry)](const PointerEvent&) { fn(); });
}

// Runs before the page is built, so the countdown cannot end and offer a retry for a request that
// has been answered.
void Overview::answer_arrived(OverlayStep step) {
  checking_->stopRevealTimer();
  log().write(success_line(step));
}

void Overview::detach_feed_steps() {
  feed_slot_.detach(OverlayStep::fileLoaded);
  feed_slot_.detach(OverlayStep::reportfileLoaded);
  feed_slot_.detach(OverlayStep::checkinfileLoaded);
  feed_slot_.detach(OverlayStep::SalesSKUfileLoaded);
  feed_slot_.detach(OverlayStep::galleryfileLoaded);
}

void Overview::detach_key_value_steps() {
  key_value_slot_.detach(OverlayStep::onOverviewloaded);
  key_value_slot_.detach(OverlayStep::onSentComplete_);
}

void Overview::clearRetrylistener() {
  Node& retry = checking_->retry_button();
  for (const ListenerKey& key : retry_bound_) retry.on_release().remove(key);
  retry_bound_.clear();
  // A slot that never held a request ends the detaches there (the first listing request
  // finds both empty).
  for (RequestSlot* slot : {&feed_slot_, &key_value_slot_}) {
    if (!slot->used()) {
      log().write("An error occurred no request has used the " + std::string(slot->name()) +
                  " slot yet");
      return;
    }
    if (slot == &feed_slot_) {
      detach_feed_steps();
    } else {
      detach_key_value_steps();
    }
    // Detaching the steps stops only late answers. Without this, a late transport failure of the
    // old request would still reach ioErrorHandler() and put the retry panel over the new one.
    slot->detach_failure();
  }
}

void Overview::show_overlay() {
  checking_->show();
}

void Overview::loading(std::string_view status) {
  // With the retry panel hidden first, show() finds no retry on offer and starts the busy mark.
  checking_->hide_panels();
  show_overlay();
  if (status != kSkip) checker_inter();
  // This also detaches the fileLoaded step, so call loading() before the listing request goes into
  // its slot; afterwards it would cut off that request's own answer.
  cancel_();
}

void Overview::checker_inter() {
  frame_.detach_scroller();
  // Drops a dismissal still pending, so the hide is timed from the latest call: with calls at 0
  // and 300 ms it comes at 850 ms, not at 550.
  setting_.stop();
  frame_.shell().fadeOut(checking_->node());
  setting_.start(kDismissMs, [this] {
    checking_->hide();
    // The scroller returns only once the cover is hidden, so the content cannot be scrolled during
    // the fade.
    frame_.renew_scroller(*overview_);
  });
}

// Detaches the steps first, so a late answer cannot fill a page behind the retry panel. The
// overlay stays up without a scroller, and the retry handler stays bound for the user's release.
void Overview::ioErrorHandler(const HttpError& /*error*/) {
  detach_feed_steps();
  detach_key_value_steps();
  feed_slot_.detach_failure();
  frame_.detach_scroller();
  log().write("Connected to server fail");
  checking_->stopRevealTimer();
  checking_->noConnection();
}

// Nothing is cancelled in the transport here: the request may still finish, but its handlers find
// themselves detached and do nothing. The keys in retry_bound_ are kept, as the retry panel shows
// next and needs its handler.
void Overview::countdown_zero() {
  detach_feed_steps();
  feed_slot_.detach_failure();
  key_value_slot_.detach(OverlayStep::onSentComplete_);
  key_value_slot_.detach_failure();
  key_value_slot_.detach(OverlayStep::onOverviewloaded);
}

// Can be called again at once, as the notification check does after loading(): the first call
// leaves no held rows and a null container, so the second finds nothing to remove.
void Overview::cancel_() {
  TapRule& rule = frame_.tap_rule();
  for (HeldRow& held : holderArray_) {
    if (row_container_ == nullptr || held.row->parent() != row_container_) break;
    // Unbind while the node surely exists, since taking it out of its container may destroy it.
    rule.unbind_tappable(*held.row, held.tap);
    row_container_->remove_child(held.row);
  }
  holderArray_.clear();
  feed_slot_.detach(OverlayStep::fileLoaded);
  if (row_container_ != nullptr) {
    overview_->remove_child(row_container_);
    row_container_ = nullptr;
  }
}

// Holding the gate by shared pointer keeps its flags readable even after the slot has let go of
// this request.
HttpFailFn Overview::on_failure(const std::shared_ptr<const SlotAttachment>& gate) {
  return bind_weak(weak(), [gate](Overview& self, const HttpError& error) {
    // An unreadable answer is found by the completion step; any other failure is the
    // transport's.
    const bool bound = error.kind == HttpErrorKind::kMalformed ? gate->completion : gate->failure;
    if (bound) self.ioErrorHandler(error);
  });
}

// Callable only on an rvalue, so the caller has to write std::move, which marks the request as
// spent.
void OverlayRequest::send_key_value(OverlayStep step, HttpRequest request,
                                    std::function<void(const protocol::KeyValueAnswer&)> build,
                                    RetryHandler retry) && {
  Overview& o = overview_;
  auto gate = o.put_in_slot(step);
  protocol::KeyValueHandlers handlers{
      .guard = o.weak(),
      .on_answer = o.on_answer<const protocol::KeyValueAnswer&>(gate, step, std::move(build)),
      .on_failure = o.on_failure(gate)};
  // Bound before sending, so the retry button already has its handler however soon a failure is
  // reported.
  o.bind_retry(std::move(retry));
  protocol::send_key_value(o.http(), std::move(request), std::move(handlers));
}

}  // namespace kestrum
