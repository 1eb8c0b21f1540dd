/*
 * Builds the explorer's fixed header as a tree of nodes under `back` and then switches parts of it
 * on and off as the mode changes. The constructor lays down the background first, then the top
 * row, the tabs and the options panel, and sets the first mode's look itself. The tree owns the
 * nodes; the header keeps bare pointers into it, so they are good only while that tree lives.
 * Button presses are not handled here: callers reach the buttons through the accessors and report
 * a change with `set_mode`, which ends in `mark_tabs`.
 */
#include "explorer/explorer_header.h"

#include <memory>
#include <string>

#include "explorer/explorer_look.h"
#include "explorer/explorer_parts.h"
#include "explorer/text_fit.h"
#include "platform/display/shape.h"
#include "platform/display/svg_node.h"

namespace kestrum {
namespace {

using namespace explorer_look;
using explorer_parts::add_art;
using explorer_parts::add_text;

constexpr double kTopRowY = 22;
constexpr double kIconButton = 48;
constexpr double kTabsY = 96;
constexpr double kTabHeight = 44;
constexpr double kTabGap = 4;
// With a stage of 480 and margins of 16 this is (480 - 32 - 8 - 8) / 3 = 144. The last 8 is the 4
// units of track left free at each end.
constexpr double kTabWidth = (kStageWidth - 2 * kMargin - 2 * kTabGap - 8) / 3;
// The panel grows from its top-right corner, just under the options button.
constexpr double kPanelRight = kStageWidth - 10;
constexpr double kPanelTop = 66;
constexpr double kPanelArtWidth = 248;

}  // namespace

ExplorerHeader::ExplorerHeader(const AssetSource& assets, Node& explore_inter,
                               std::string_view user)
    : assets_(assets) {
  back_ = explore_inter.emplace_child<Container>("back");
  // Opaque and touchable across its whole height: scrolled content never shows or takes a
  // touch through it.
  back_->add_child(load_svg_asset(assets_, "explorer/header_background.svg", "header_background"));
  build_top_row();
  build_tabs();
  build_options_panel(user);
  // `mode_` already starts as live, so `set_mode(kLive)` would return at once. The back button and
  // the tab marks therefore get their first state here.
  back_button_->set_visible(false);
  mark_tabs();
}

void ExplorerHeader::build_top_row() {
  header_text_ = add_text(*back_, "header_text", kHeaderTitle,
                          text_format(28, theme::kLightGrey, true), kMargin + 6, kTopRowY - 2, 300);
  master_list_ = add_text(*back_, "master_list", kMasterCaption, text_format(15, theme::kAccent),
                          kMargin + 6, kTopRowY + 38, 300);

  // The back button stands where the title does, x 8 to 112 against a title that starts at 22, so
  // a caller that shows one is expected to hide the other.
  back_button_ = back_->emplace_child<Button>("back_button", std::string(kBack), 104, kIconButton,
                                              back_style());
  add_art(assets_, *back_button_, "explorer/icon_back.svg", 8, 12);
  // Moves the centred caption right, clear of the arrow drawn at the button's left.
  back_button_->label_box()->set_x(back_button_->label_box()->x() + 10);
  back_button_->set_position(kMargin - 8, kTopRowY);

  not_button_ =
      back_->emplace_child<Button>("not_button", "", kIconButton, kIconButton, icon_style());
  add_art(assets_, *not_button_, "explorer/icon_bell.svg", 11, 11);
  // The bell ends at x 412 and the options button begins at 420, which leaves 8 between their
  // touch boxes.
  not_button_->set_position(kStageWidth - kMargin - 2 * kIconButton - 4, kTopRowY);
  // The badge sits on the bell's shoulder; opacity 0 means it is down.
  auto badge = std::make_unique<Container>("badge");
  badge->set_touchable(false);
  auto dot = std::make_unique<Shape>("badge_dot");
  dot->begin_fill(theme::kAccent);
  dot->line_style(2, theme::kSurface);
  // Drawn around the badge's origin, as is the count box below, so placing the badge at (34, 12)
  // puts the centre of both there.
  dot->draw_round_rect(-11, -10, 22, 20, 10);
  dot->end_fill();
  dot->set_touchable(false);
  badge->add_child(std::move(dot));
  auto count = std::make_unique<TextBox>(
      "",
      TextFormat{.size = 12, .color = theme::kBackground, .align = Align::kCenter, .bold = true});
  count->set_name("count");
  count->set_box_size(30, 18);
  count->set_position(-15, -9);
  count->set_touchable(false);
  // `add_child` takes ownership and hands back the pointer to keep; the local `count` is empty
  // from here on.
  count_ = badge->add_child(std::move(count));
  badge->set_position(34, 12);
  badge->set_alpha(0);
  badge_ = not_button_->add_child(std::move(badge));

  option_button_ =
      back_->emplace_child<Button>("option_button", "", kIconButton, kIconButton, icon_style());
  add_art(assets_, *option_button_, "explorer/icon_options.svg", 11, 11);
  option_button_->set_position(kStageWidth - kMargin - kIconButton + 4, kTopRowY);
}

void ExplorerHeader::build_tabs() {
  auto track = load_svg_asset(assets_, "explorer/tab_track.svg", "tab_track");
  track->set_position(kMargin, kTabsY);
  track->set_touchable(false);
  tab_track_ = back_->add_child(std::move(track));
  // Addresses of the three members, so that the loop can fill them. The three arrays must stay in
  // the same order.
  Button** tabs[] = {&live_btn_, &past_btn_, &overview_btn_};
  const char* names[] = {"live_btn", "past_btn", "overview_btn"};
  const std::string_view labels[] = {kLiveTab, kPastTab, kOverviewTab};
  // Tabs land at x 20, 168 and 316, and the last ends at 460, 4 short of the right margin. They
  // start unmarked; the constructor's `mark_tabs` call marks the right one.
  for (int i = 0; i < 3; ++i) {
    *tabs[i] = back_->emplace_child<Button>(names[i], std::string(labels[i]), kTabWidth,
                                            kTabHeight - 8, tab_style(false));
    (*tabs[i])->set_position(kMargin + 4 + i * (kTabWidth + kTabGap), kTabsY + 4);
  }
}

void ExplorerHeader::build_options_panel(std::string_view user) {
  // The panel's origin is its top-right corner, so the bounce grows it out of the button.
  auto panel = std::make_unique<Container>("option_bg");
  auto art = load_svg_asset(assets_, "explorer/options_panel.svg", "option_art");
  // Everything in the panel has a negative x, because the origin is its right edge and the artwork
  // reaches 248 to the left.
  art->set_position(-kPanelArtWidth, 0);
  panel->add_child(std::move(art));
  auto avatar = load_svg_asset(assets_, "explorer/icon_user.svg");
  avatar->set_position(-kPanelArtWidth + 26, 18);
  avatar->set_touchable(false);
  panel->add_child(std::move(avatar));
  add_text(*panel, "signed_in_caption", kSignedInAs, text_format(13, theme::kGrey),
           -kPanelArtWidth + 76, 16, 150);
  TextBox* name = add_text(*panel, "signed_in_user", "", text_format(17, theme::kLightGrey, true),
                           -kPanelArtWidth + 76, 34, 150);
  // The name box is created empty and filled here, so a long user name is held to one line of the
  // 150 available.
  cut_to_lines(*name, user, 1);
  logout_button_ =
      panel->emplace_child<Button>("logout_button", std::string(kLogOut), 200, 46, logout_style());
  add_art(assets_, *logout_button_, "explorer/icon_logout.svg", 48, 11);
  logout_button_->label_box()->set_x(logout_button_->label_box()->x() + 14);
  logout_button_->set_position(-kPanelArtWidth + 24, 84);
  panel->set_position(kPanelRight, kPanelTop);
  panel->set_visible(false);
  // Added after the tabs, since the open panel reaches down over their row.
  option_bg_ = back_->add_child(std::move(panel));
}

void ExplorerHeader::show_tabs(bool shown) {
  tab_track_->set_visible(shown);
  for (Button* tab : {live_btn_, past_btn_, overview_btn_}) tab->set_visible(shown);
}

void ExplorerHeader::set_mode(int mode) {
  // Repeated and out-of-range modes leave everything as it is, including an options panel that is
  // open.
  if (mode == mode_ || mode < kLive || mode > kOverview) return;
  mode_ = mode;
  if (mode == kLive) {
    show_tabs(true);
    back_button_->set_visible(false);
    option_bg_->set_visible(false);
  } else if (mode == kDetail) {
    show_tabs(false);
    back_button_->set_visible(true);
  }
  mark_tabs();
}

// In detail mode none of the three comparisons holds, so all tabs are drawn unmarked.
void ExplorerHeader::mark_tabs() {
  live_btn_->set_style(tab_style(mode_ == kLive));
  past_btn_->set_style(tab_style(mode_ == kPast));
  overview_btn_->set_style(tab_style(mode_ == kOverview));
}

}  // namespace kestrum
