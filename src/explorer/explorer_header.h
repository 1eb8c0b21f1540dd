#pragma once
#include <string_view>

#include "platform/display/button.h"
#include "platform/display/container.h"
#include "platform/display/text_box.h"

namespace kestrum {

class AssetSource;

// The explorer's fixed header `back`: the three tabs, the notification button with its
// badge, the options button and panel, the back button, the title and the master label.
// It is always in one of four modes: 1 live, 2 past, 3 detail, 4 overview.
class ExplorerHeader {
 public:
  enum Mode { kLive = 1, kPast = 2, kDetail = 3, kOverview = 4 };

  // Builds the header at the top of `explore_inter`, in mode 1 with the title and the
  // master label shown and the back button hidden. `user` is shown in the options panel.
  ExplorerHeader(const AssetSource& assets, Node& explore_inter, std::string_view user);
  ExplorerHeader(const ExplorerHeader&) = delete;
  ExplorerHeader& operator=(const ExplorerHeader&) = delete;

  Node& node() const { return *back_; }
  Button& live_btn() const { return *live_btn_; }
  Button& past_btn() const { return *past_btn_; }
  Button& overview_btn() const { return *overview_btn_; }
  Button& not_button() const { return *not_button_; }
  Node& badge() const { return *badge_; }
  TextBox& count() const { return *count_; }
  Button& option_button() const { return *option_button_; }
  Node& option_bg() const { return *option_bg_; }
  Button& logout_button() const { return *logout_button_; }
  Button& back_button() const { return *back_button_; }
  TextBox& header_text() const { return *header_text_; }
  TextBox& master_list() const { return *master_list_; }

  int mode() const { return mode_; }
  // Mode 1 shows the tabs and hides the back button and the options panel; mode 3 hides
  // the tabs and shows the back button; 2 and 4 change only the marked tab. The mode the
  // header already has changes nothing.
  void set_mode(int mode);
  // The three tabs (and their track) together.
  void show_tabs(bool shown);

 private:
  void build_top_row();
  void build_tabs();
  void build_options_panel(std::string_view user);
  void mark_tabs();

  const AssetSource& assets_;
  Container* back_ = nullptr;
  Node* tab_track_ = nullptr;
  Button* live_btn_ = nullptr;
  Button* past_btn_ = nullptr;
  Button* overview_btn_ = nullptr;
  Button* not_button_ = nullptr;
  Node* badge_ = nullptr;
  TextBox* count_ = nullptr;
  Button* option_button_ = nullptr;
  Node* option_bg_ = nullptr;
  Button* logout_button_ = nullptr;
  Button* back_button_ = nullptr;
  TextBox* header_text_ = nullptr;
  TextBox* master_list_ = nullptr;
  int mode_ = kLive;
};

}  // namespace kestrum
