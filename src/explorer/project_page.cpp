/*
 * Builds the project detail page once, then refills and restacks it for each project opened. The
 * node tree owns what build() makes; the class keeps plain pointers into it. An opening goes
 * through inner_(): old handlers and tiles go, read() reduces role and record to a Reading, then
 * texts, button states, tiles and positions follow. The stored Reading lets a KPI answer rewrite
 * the figures and run place() again without reopening. Taps other than the map's go on to the
 * action interfaces held by Overview.
 */
#include "explorer/project_page.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "explorer/explorer_header.h"
#include "explorer/explorer_look.h"
#include "explorer/explorer_parts.h"
#include "explorer/kpi_ring.h"
#include "explorer/overview.h"
#include "explorer/project_actions.h"
#include "explorer/project_crew_tile.h"
#include "explorer/tap_rule.h"
#include "platform/display/markup.h"
#include "platform/system/system.h"
#include "protocol/endpoints.h"
#include "protocol/exchange.h"
#include "protocol/numbers.h"
#include "shell/app_shell.h"

namespace kestrum {
namespace {

using namespace explorer_look;

// The text block stands so that four crew tiles, 90 px apart, are centred on the stage;
// everything else reaches out to the page's margins.
constexpr double kBlockX = (kStageWidth - 4 * ProjectPage::kTileColumnWidth) / 2;
// These are coordinates inside the text block. The block stands at kBlockX, so an element at kLeft
// lands at stage x 24, and kWidth leaves the same 24 px free on the right.
constexpr double kLeft = 24 - kBlockX;
constexpr double kWidth = kStageWidth - 48;
constexpr double kDateY = kHeaderHeight + 18;
constexpr double kTitleY = kDateY + 26;
constexpr double kRingSpace = 104;
constexpr double kButtonHeight = 52;
constexpr double kCheckinWidth = 128;
constexpr double kCheckinHeight = 44;
constexpr double kHalfGap = 12;
constexpr double kPhotoButtonHeight = 60;
constexpr double kFooterHeight = 72;
constexpr double kTextSize = 20;
constexpr double kSectionLeading = 2;
constexpr double kAddressSize = 16;
constexpr double kValueSize = 25;
// Where the "level with" elements stand against the bottom of the text they sit beside.
constexpr double kRingAbove = 48;
constexpr double kCheckinAbove = 50;
// Same value as kPhotoButtonHeight: place() has just put the camera button's bottom at the running
// bottom, so going up 60 px brings the gallery button level with it. Change the two together.
constexpr double kGalleryAbove = 60;

constexpr std::string_view kCheckinCaption = "Daily Check In Attendance";
constexpr std::string_view kPhotosCaption = "Photos";
constexpr std::string_view kPhotosRoleTwo = "Photos taken during the operations.";
constexpr std::string_view kPhotosOther = "Be sure to take photos during the operations.";
constexpr std::string_view kCrewCaption = "Crew members, Who's coming.";
constexpr std::string_view kAddressCaption = "Address";

ButtonStyle face_style(bool primary) {
  ButtonStyle style;
  style.fill = primary ? theme::kAccent : theme::kSurface;
  style.has_border = !primary;
  style.border = kBorder;
  style.radius = theme::kButtonRadius;
  style.label.size = 17;
  style.label.bold = true;
  style.label.color = primary ? theme::kBackground : theme::kLightGrey;
  return style;
}

double bottom_of(const Node& node) {
  const Rect b = node.bounds();
  return b.y + b.height;
}

}  // namespace

ProjectPage::ProjectPage(Overview& overview, Node& inner)
    : overview_(overview), inner_page_(inner) {
  build();
}

const AssetSource& ProjectPage::assets() const {
  return overview_.frame().shell().platform().assets;
}

ProjectPage::~ProjectPage() {
  // The bound handlers capture this as a raw pointer, so they have to leave the tap rule before
  // the page object goes.
  unbind_buttons();
}

// ---- the elements ---------------------------------------------------------------------

TextBox* ProjectPage::add_section(std::string name, double width) {
  auto text = std::make_unique<TextBox>();
  text->set_name(std::move(name));
  text->set_format({.size = kTextSize, .color = theme::kLightGrey, .leading = kSectionLeading});
  text->set_multiline(true);
  text->set_word_wrap(true);
  // The height is only a starting value: with auto size the box follows its wrapped text, and
  // place() needs that height to stack the next element.
  text->set_box_size(width, kTextSize);
  text->set_auto_size(AutoSize::kLeft);
  text->set_x(kLeft);
  text->set_touchable(false);
  return inner_text_->add_child(std::move(text));
}

Button* ProjectPage::add_button(std::string name, std::string label, std::string_view icon,
                                double width, double height, bool primary) {
  Button* button = inner_text_->emplace_child<Button>(std::move(name), std::move(label), width,
                                                      height, face_style(primary));
  if (!icon.empty()) explorer_parts::add_art(assets(), *button, icon, 16, (height - 22) / 2);
  button->set_x(kLeft);
  return button;
}

Shape* ProjectPage::add_line(std::string name) {
  Shape* line = inner_text_->emplace_child<Shape>(std::move(name));
  line->fill_rect(0, 0, kWidth, 1, kBorder);
  line->set_x(kLeft);
  line->set_touchable(false);
  return line;
}

void ProjectPage::build() {
  // Opaque behind the block, from the page's top: the page's height is its bottom.
  background_ = inner_page_.emplace_child<Shape>("inner_background");
  background_->set_touchable(false);
  inner_page_.remove_child(inner_page_.child_by_name("inner_text"));
  inner_text_ = inner_page_.emplace_child<Container>("inner_text");
  inner_text_->set_x(kBlockX);

  explorer_parts::add_art(assets(), *inner_text_, "explorer/icon_calendar.svg", kLeft, kDateY + 3);
  date_time_ =
      explorer_parts::add_text(*inner_text_, "date_time", "", text_format(15, theme::kMidGrey),
                               kLeft + 22, kDateY, kWidth - 22);
  titleName_ = add_section("titleName", kWidth);
  titleName_->set_format({.size = 28, .color = theme::kLightGrey, .bold = true, .leading = 1});
  // Title and date keep the fixed positions given here. place() starts from the lower of their two
  // bottoms and moves neither, so a title that wraps pushes the rest down.
  titleName_->set_y(kTitleY);

  Moderator_ = add_section("Moderator", kWidth - kRingSpace);
  circle_ = inner_text_->emplace_child<Container>("circle");
  circle_->set_touchable(false);
  Shape* track = circle_->emplace_child<Shape>("ring_track");
  track->line_style(3, kBorder);
  track->draw_circle(0, 0, kpi_ring::kRadius);
  ring_ = circle_->emplace_child<Shape>("circle");
  percent_stage_ = explorer_parts::add_text(*circle_, "percent_stage", "",
                                            {.size = 20, .color = theme::kAccent, .bold = true}, 18,
                                            -15, kRingSpace - 30);
  circle_->set_x(kLeft + kWidth - kRingSpace + 20);

  report_button_ = add_button("report_button", "Daily report", "explorer/icon_report.svg", kWidth,
                              kButtonHeight, false);
  line_one_ = add_line("line_one");
  Checkin_ = add_section("Checkin", kWidth - kCheckinWidth - kHalfGap);
  checkin_button_ =
      add_button("checkin_button", "Check in", "", kCheckinWidth, kCheckinHeight, true);
  // The mark stands left of the label, which moves over to make room for it.
  explorer_parts::add_art(assets(), *checkin_button_, "explorer/icon_checkin.svg", 14,
                          (kCheckinHeight - 20) / 2);
  checkin_button_->label_box()->set_x(12);
  checkin_button_->set_x(kLeft + kWidth - kCheckinWidth);
  checkinRecord_ = add_button("checkinRecord", "Check-in records", "explorer/icon_records.svg",
                              kWidth, kButtonHeight, false);
  line_two_ = add_line("line_two");
  camera_ = add_section("camera_", kWidth);
  const double half = (kWidth - kHalfGap) / 2;
  camera_button_ = add_button("camera_button", "Take photos", "explorer/icon_camera.svg", half,
                              kPhotoButtonHeight, false);
  gallery_button_ = add_button("gallery_button", "Gallery", "explorer/icon_gallery.svg", half,
                               kPhotoButtonHeight, false);
  gallery_button_->set_x(kLeft + half + kHalfGap);
  line_three_ = add_line("line_three");
  Crew_ = add_section("Crew", kWidth);
  Crew_->set_format({.size = 16, .color = theme::kGrey, .leading = kSectionLeading});
  line_four_ = add_line("line_four");
  Description_ = add_section("Description", kWidth);
  sales_button_ = add_button("sales_button", "Sales and stock", "explorer/icon_sales.svg", kWidth,
                             kButtonHeight, false);
  line_five_ = add_line("line_five");
  Address_ = add_section("Address", kWidth);
  address_button_ = add_button("address_button", "Open in maps", "explorer/icon_map.svg", kWidth,
                               kButtonHeight, false);
  invi_footer_ = inner_text_->emplace_child<Shape>("invi_footer");
  // Filled at alpha 0, so there is nothing to see, but the shape has bounds: place() counts its 72
  // px and the background reaches that far past the last button.
  invi_footer_->fill_rect(0, 0, kWidth, kFooterHeight, theme::kBackground, 0);
  invi_footer_->set_x(kLeft);
  invi_footer_->set_touchable(false);
}

// ---- opening --------------------------------------------------------------------------

ProjectPage::Reading ProjectPage::read(const ProjectRow& entry) const {
  Reading reading;
  reading.role = protocol::decimal_of(overview_.frame().shell().getdata("role"));
  reading.actions = protocol::decimal_of(entry.record.checkin_mode) == 1;
  // The map button needs both a link and check-in mode 1: a link in mode 0 still gives false. It
  // reads reading.actions, so that must be set first.
  reading.map = !entry.record.google_map.empty() && reading.actions;
  return reading;
}

void ProjectPage::inner_(int index) {
  ExplorerFrame& frame = overview_.frame();
  if (index < 0 || static_cast<size_t>(index) >= overview_.listing().size()) return;
  const ProjectRow& entry = overview_.listing()[static_cast<size_t>(index)];

  // 1.
  frame.detach_scroller();
  inner_page_.set_visible(true);
  // Step 15 and a KPI refresh store this height for contents they have laid out, so it is applied
  // before those are replaced. Applied after place(), it would force the old project's height on
  // the new one.
  inner_page_.set_height(overview_.currentHeight);
  // 2.
  unbind_buttons();
  remove_tiles();
  // Clears the positions left by the last project, so an element that place() skips for this role
  // stays at 0. Title, date and the calendar art keep the places build() gave them, because
  // place() does not set them again.
  for (const auto& child : inner_text_->children()) {
    if (child.get() != titleName_ && child.get() != date_time_ && child->kind() != "svg") {
      child->set_y(0);
    }
  }
  inner_page_.set_x(kStageWidth);
  // 3 to 13.
  reading_ = read(entry);
  // Texts and tiles come before place(), which stacks by their actual heights; placing first would
  // use the last project's. The KPI refresh later lays the page out by the same reading_.
  write_texts(entry, reading_);
  set_states(reading_);
  build_tiles(entry);
  place(reading_);
  // 14.
  slide_in();
  // 15.
  overview_.currentHeight = std::round(inner_page_.height());
  // 16.
  overview_.cancel_();
  // 17.
  overview_.setting().start(
      kScrollerDelayMs, [&frame, &content = overview_.node()] { frame.renew_scroller(content); });
}

// Goes through all seven buttons whatever was bound: disabled and hidden ones have no handler, and
// the destructor may come here before any project was opened. Each key must match the one
// set_states() passes for the same button, or the old handler stays bound.
void ProjectPage::unbind_buttons() {
  TapRule& rule = overview_.frame().tap_rule();
  rule.unbind_tappable(*checkin_button_, key_of<&ProjectPage::on_checkin>(this));
  rule.unbind_tappable(*sales_button_, key_of<&ProjectPage::on_sales>(this));
  rule.unbind_tappable(*camera_button_, key_of<&ProjectPage::on_photo>(this));
  rule.unbind_tappable(*report_button_, key_of<&ProjectPage::on_report>(this));
  rule.unbind_tappable(*address_button_, key_of<&ProjectPage::onClickMap>(this));
  rule.unbind_tappable(*checkinRecord_, key_of<&ProjectPage::on_checkin_record>(this));
  rule.unbind_tappable(*gallery_button_, key_of<&ProjectPage::on_gallery>(this));
}

// Removing a tile takes it out of the tree that owns it, so the plain pointers in tiles_ must be
// cleared along with it.
void ProjectPage::remove_tiles() {
  for (Node* tile : tiles_) inner_text_->remove_child(tile);
  tiles_.clear();
}

void ProjectPage::write_texts(const ProjectRow& entry, const Reading& reading) {
  const protocol::ListingRecord& r = entry.record;
  date_time_->set_text(r.date_time + " - " + r.enddate);
  titleName_->set_text(r.titlename);
  write_figures(entry, reading);
  Checkin_->set_markup(two_line_markup(kCheckinCaption, r.checkin + " Sharp."));
  camera_->set_markup(
      two_line_markup(kPhotosCaption, reading.role == 2 ? kPhotosRoleTwo : kPhotosOther));
  Crew_->set_text(std::string(kCrewCaption));
  Address_->set_markup(two_line_markup(kAddressCaption, r.address, kAddressSize));
}

// kpi_answered() runs this part alone, so a text that shows a figure belongs here and not in
// write_texts(). With actual 30 and target 50, the upper block reads "Operations KPI target 30 /
// 50"; the description repeats the pair except for role 2.
void ProjectPage::write_figures(const ProjectRow& entry, const Reading& reading) {
  const protocol::ListingRecord& r = entry.record;
  const std::string actual = entry.actual_text();
  const std::string kpi = entry.kpi_text();
  // The value line at the box's own size.
  Moderator_->set_markup(two_line_markup("Operations KPI target " + actual + " / " + kpi + " ",
                                         "Moderator by " + r.moderator, 0));
  kpi_ring::draw(*ring_, *percent_stage_, entry.actual(), entry.kpi());
  if (reading.role == 2) {
    Description_->set_markup(
        markup_span(r.description + ".", {.color = theme::kLightGrey, .size = kValueSize}));
  } else {
    Description_->set_markup(
        two_line_markup("KPI Target " + actual + " / " + kpi, r.description + "."));
  }
}

void ProjectPage::hide(Node& node) {
  // The role does not change while the explorer lives: what it hides stays hidden.
  node.set_visible(false);
}

void ProjectPage::enable(Button& button, bool enabled,
                         void (ProjectPage::*handler)(const PointerEvent&), ListenerKey key) {
  // Dimmed by the node's own opacity, which is what a reader of the tree sees; the button
  // itself must not dim again.
  button.set_alpha(enabled ? 1.0 : kDisabledAlpha);
  button.set_inert(!enabled);
  // A disabled button gets no handler, but this return does not remove an earlier one. inner_()
  // has to run unbind_buttons() first, or the last project's binding would remain.
  if (!enabled) return;
  overview_.frame().tap_rule().make_tappable(
      button, key, [this, handler](const PointerEvent& e) { (this->*handler)(e); });
}

// Role 2 loses the check-in group, two separator lines and sales; role 3 loses the daily report.
// place() must skip the same elements, or a hidden one would leave a gap. For role 1 in check-in
// mode 1 without a map link, every button but the map's is enabled.
void ProjectPage::set_states(const Reading& r) {
  const bool role2 = r.role == 2;
  const bool role3 = r.role == 3;
  if (role3) {
    hide(*report_button_);
  } else {
    enable(*report_button_, r.actions, &ProjectPage::on_report,
           key_of<&ProjectPage::on_report>(this));
  }
  if (role2) {
    hide(*line_four_);
    hide(*line_one_);
    hide(*Checkin_);
    hide(*checkin_button_);
    hide(*checkinRecord_);
    hide(*sales_button_);
  } else {
    enable(*checkin_button_, r.actions, &ProjectPage::on_checkin,
           key_of<&ProjectPage::on_checkin>(this));
    enable(*checkinRecord_, true, &ProjectPage::on_checkin_record,
           key_of<&ProjectPage::on_checkin_record>(this));
    enable(*sales_button_, r.actions, &ProjectPage::on_sales, key_of<&ProjectPage::on_sales>(this));
  }
  enable(*gallery_button_, true, &ProjectPage::on_gallery, key_of<&ProjectPage::on_gallery>(this));
  enable(*camera_button_, !role2 && r.actions, &ProjectPage::on_photo,
         key_of<&ProjectPage::on_photo>(this));
  enable(*address_button_, r.map, &ProjectPage::onClickMap, key_of<&ProjectPage::onClickMap>(this));
}

void ProjectPage::build_tiles(const ProjectRow& entry) {
  // Pieces are kept as written, spaces too; an empty crew is one empty piece.
  const std::string& crew = entry.record.crew;
  // A trailing comma needs no special case: "Ann," has its comma at 3 and gives "Ann", then the
  // search from 4 finds nothing and the empty rest becomes a second tile.
  size_t start = 0;
  while (true) {
    const size_t comma = crew.find(',', start);
    const std::string_view piece = std::string_view(crew).substr(
        start, comma == std::string::npos ? std::string::npos : comma - start);
    tiles_.push_back(inner_text_->add_child(make_crew_tile(piece)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
}

void ProjectPage::place(const Reading& r) {
  // H: the bottom of the title area and of every shown element placed so far.
  double h = std::max(bottom_of(*titleName_), bottom_of(*date_time_));
  // The bottom is read after the move and h takes the larger value, so h never goes back up. An
  // element beside a text can start above h: with Moderator_ ending at 200, circle_ goes to 152
  // and h stays 200 unless the ring reaches lower.
  const auto at = [&h](Node& node, double y) {
    node.set_y(y);
    h = std::max(h, bottom_of(node));
  };
  const auto below = [&](Node& node) { at(node, h + kBelow); };
  const auto separator = [&](Node& node) { at(node, h + kSeparatorGap); };
  const bool role2 = r.role == 2;

  below(*Moderator_);
  at(*circle_, h - kRingAbove);
  // The description is placed once for each role: here for role 2, and after the crew tiles for
  // the others. The report button is skipped for role 3, which has it hidden.
  if (r.role != 3) {
    if (role2) below(*Description_);
    separator(*report_button_);
  }
  if (!role2) {
    separator(*line_one_);
    below(*Checkin_);
    at(*checkin_button_, h - kCheckinAbove);
    below(*checkinRecord_);
  }
  separator(*line_two_);
  below(*camera_);
  below(*camera_button_);
  at(*gallery_button_, h - kGalleryAbove);
  separator(*line_three_);
  below(*Crew_);
  const double top = h + kSeparatorGap;
  // Rows of four: index 3 stands at x 270, and index 5 takes the x of index 1, kTileRowPitch below
  // it. Reading tiles_[i - 4] works because this pass has already placed that tile.
  for (size_t i = 0; i < tiles_.size(); ++i) {
    Node& tile = *tiles_[i];
    if (i < 4) {
      tile.set_position(kTileColumnWidth * static_cast<double>(i), top);
    } else {
      tile.set_position(tiles_[i - 4]->x(), tiles_[i - 4]->y() + kTileRowPitch);
    }
  }
  // A name can take one or two lines, so the last tile need not be the lowest; all of them count.
  for (Node* tile : tiles_) h = std::max(h, bottom_of(*tile));
  if (!role2) {
    separator(*line_four_);
    below(*Description_);
    below(*sales_button_);
  }
  separator(*line_five_);
  below(*Address_);
  below(*address_button_);
  separator(*invi_footer_);

  // clear() drops the last project's fill, which would otherwise keep the page as tall as before
  // when a shorter project follows. build() gives inner_text_ no y offset, so h needs no shift to
  // page coordinates.
  background_->clear();
  background_->fill_rect(0, 0, kStageWidth, std::ceil(h), theme::kBackground);
}

void ProjectPage::slide_in() {
  ExplorerFrame& frame = overview_.frame();
  inner_page_.raise_to_front();
  frame.header().set_mode(ExplorerHeader::kDetail);
  Node& page = inner_page_;
  // The callback holds the page node by reference, so the node's weak pointer goes along as a
  // guard. The start value is the x that inner_() already set, so the page does not jump when the
  // slide begins.
  slide_ = std::make_unique<Tween>(
      frame.shell().platform().loop, [&page](double x) { page.set_x(x); }, kStageWidth, 0,
      kSlideSeconds, Ease::kSineIn, page.weak_ptr());
}

// ---- the buttons ----------------------------------------------------------------------

void ProjectPage::onClickMap(const PointerEvent& /*event*/) {
  if (overview_.frame().tap_rule().scrolling()) return;
  const ProjectRow* entry = overview_.selected();
  if (entry == nullptr) return;
  // Opened as received; the system refuses anything but a web address.
  overview_.frame().shell().platform().system.open_url(entry->record.google_map);
}

void ProjectPage::on_gallery(const PointerEvent& event) {
  // The interface is looked up at each tap and not kept, so once its owner sets nullptr no old
  // pointer is left here. The handlers below work the same way.
  if (RecordsActions* actions = overview_.records_actions()) actions->onClickGallery(event);
}

void ProjectPage::on_checkin_record(const PointerEvent& event) {
  if (RecordsActions* actions = overview_.records_actions()) actions->onClickCheckinRecord(event);
}

void ProjectPage::on_report(const PointerEvent& event) {
  if (RecordsActions* actions = overview_.records_actions()) actions->onClickReport(event);
}

void ProjectPage::on_sales(const PointerEvent& event) {
  if (RecordsActions* actions = overview_.records_actions()) actions->onClickSalesSKURecord(event);
}

void ProjectPage::on_checkin(const PointerEvent& event) {
  if (CameraActions* actions = overview_.camera_actions()) actions->onClickCheckin(event);
}

void ProjectPage::on_photo(const PointerEvent& event) {
  if (CameraActions* actions = overview_.camera_actions()) actions->onClickPhoto(event);
}

// ---- the KPI refresh ------------------------------------------------------------------

void ProjectPage::get_kpi() {
  const ProjectRow* entry = overview_.selected();
  if (entry == nullptr) return;
  AppShell& shell = overview_.frame().shell();
  // The explorer may have moved on when the answer comes. The listing generation tells whether the
  // index still means the same project, the overlay generation whether the overlay may be touched,
  // and the index whether the figures are on screen.
  const KpiTicket ticket{.listing = overview_.listing_generation(),
                         .overlay = overview_.overlay_generation(),
                         .index = overview_.current_inner};
  // Its own connection: neither request slot, no watchdog, no retry.
  protocol::send_key_value(
      shell.platform().http,
      protocol::get_kpi_request(shell.settings().base_url, entry->record.projectid),
      {.guard = weak_.get_weak_ptr(),
       .on_answer = bind_weak(weak_.get_weak_ptr(),
                              [ticket](ProjectPage& self, const protocol::KeyValueAnswer& answer) {
                                self.kpi_answered(ticket, answer);
                              }),
       .on_failure = bind_weak(
           weak_.get_weak_ptr(),
           [ticket](ProjectPage& self, const HttpError& /*error*/) { self.kpi_failed(ticket); })});
}

bool ProjectPage::overlay_still_ours(const KpiTicket& ticket) const {
  // A request started since has the overlay now, with its own countdown and retry.
  return ticket.overlay == overview_.overlay_generation();
}

void ProjectPage::kpi_answered(KpiTicket ticket, const protocol::KeyValueAnswer& answer) {
  // The listing was replaced: the index points into other projects now.
  if (ticket.listing != overview_.listing_generation()) return;
  if (ticket.index < 0 || static_cast<size_t>(ticket.index) >= overview_.listing().size()) return;
  ProjectRow& entry = overview_.listing()[static_cast<size_t>(ticket.index)];
  // A field the answer lacks was not received: the held value stands.
  if (auto actual = answer.get("actual")) entry.received_actual = std::move(*actual);
  if (auto kpi = answer.get("kpi")) entry.received_kpi = std::move(*kpi);
  if (auto moderator = answer.get("moderator")) entry.record.moderator = std::move(*moderator);
  // The row has taken the new values even if another project is open by now; only the screen is
  // left alone then. With the same index, reading_ belongs to this row.
  if (ticket.index == overview_.current_inner) {
    const double before = Moderator_->height();
    write_figures(entry, reading_);
    if (Moderator_->height() != before) {
      // The sections below move with the figures' text; a later restore must use the new
      // height.
      const double scale = inner_page_.scale_y();
      // The stored height has to be the unscaled one: a page 1200 px high at scale 0.5 would be
      // measured as 600. The scale it had is put back afterwards.
      inner_page_.set_scale_y(1);
      place(reading_);
      overview_.currentHeight = std::round(inner_page_.height());
      inner_page_.set_scale_y(scale);
    }
  }
  if (overlay_still_ours(ticket)) overview_.checker_inter();
}

void ProjectPage::kpi_failed(KpiTicket ticket) {
  // A failure writes no figures, so the held values stay on show. The overlay is left alone if the
  // listing was replaced or a later request has it, just as after an answer.
  if (ticket.listing != overview_.listing_generation()) return;
  if (overlay_still_ours(ticket)) overview_.checker_inter();
}

}  // namespace kestrum
