#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/button.h"
#include "platform/display/container.h"
#include "platform/display/shape.h"
#include "platform/display/text_box.h"
#include "platform/signal.h"
#include "platform/tween.h"
#include "platform/weak.h"

namespace kestrum {

class AssetSource;
class Overview;
struct ProjectRow;

namespace protocol {
class KeyValueAnswer;
}

// The project page `inner`: one project's title, dates, KPI figures and ring, check-in
// time, photo actions, crew, description and address, built from the listing entry that
// was tapped and the stored role. It sends no request of its own except the KPI refresh.
//
// The page's elements live in its text block `inner_text` for the explorer's whole life;
// each opening writes their texts, sets the buttons' states and stacks the shown ones top
// to bottom, each section 25 px (a separator 28 px) under the bottom of what was placed
// before it in this opening. What a role does not see is hidden for good.
class ProjectPage {
 public:
  static constexpr double kSlideSeconds = 0.25;
  static constexpr int64_t kScrollerDelayMs = 250;
  static constexpr double kDisabledAlpha = 0.3;
  static constexpr double kBelow = 25;
  static constexpr double kSeparatorGap = 28;
  static constexpr double kTileColumnWidth = 90;
  static constexpr double kTileRowPitch = 113;

  // Builds the elements into `inner` (the content's page layer, already made).
  ProjectPage(Overview& overview, Node& inner);
  ~ProjectPage();
  ProjectPage(const ProjectPage&) = delete;
  ProjectPage& operator=(const ProjectPage&) = delete;

  // Builds the page for listing entry `index` (the one at `current_inner`) and slides it in.
  void inner_(int index);
  // Opens the open project's map link in the browser, unless the press became a drag.
  void onClickMap(const PointerEvent& event);
  // Asks the server for the open project's figures again; their answer redraws the ring
  // and the figures and dismisses the overlay.
  void get_kpi();

  Node& inner() const { return inner_page_; }
  Node& inner_text() const { return *inner_text_; }
  std::vector<Node*> crew_tiles() const { return tiles_; }

 private:
  // The role and the check-in mode as this opening reads them.
  struct Reading {
    double role = 0;
    bool actions = false;  // check-in mode 1
    bool map = false;      // a map link and check-in mode 1
  };

  void build();
  const AssetSource& assets() const;
  TextBox* add_section(std::string name, double width);
  Button* add_button(std::string name, std::string label, std::string_view icon, double width,
                     double height, bool primary);
  Shape* add_line(std::string name);

  Reading read(const ProjectRow& entry) const;
  void unbind_buttons();
  void remove_tiles();
  void write_texts(const ProjectRow& entry, const Reading& reading);
  void write_figures(const ProjectRow& entry, const Reading& reading);
  void set_states(const Reading& reading);
  void build_tiles(const ProjectRow& entry);
  // Stacks the shown elements in the page's order; the page's height follows.
  void place(const Reading& reading);
  void slide_in();

  // A button's state: enabled (bound to its handler), or dimmed and inert.
  void enable(Button& button, bool enabled, void (ProjectPage::*handler)(const PointerEvent&),
              ListenerKey key);
  void hide(Node& node);

  void on_gallery(const PointerEvent& event);
  void on_checkin_record(const PointerEvent& event);
  void on_report(const PointerEvent& event);
  void on_sales(const PointerEvent& event);
  void on_checkin(const PointerEvent& event);
  void on_photo(const PointerEvent& event);

  // The KPI answer, for the listing and the overlay request it was sent under.
  struct KpiTicket {
    uint64_t listing = 0;
    uint64_t overlay = 0;
    int index = 0;
  };
  void kpi_answered(KpiTicket ticket, const protocol::KeyValueAnswer& answer);
  void kpi_failed(KpiTicket ticket);
  bool overlay_still_ours(const KpiTicket& ticket) const;

  Overview& overview_;
  Node& inner_page_;
  Shape* background_ = nullptr;
  Container* inner_text_ = nullptr;
  TextBox* titleName_ = nullptr;
  TextBox* date_time_ = nullptr;
  TextBox* Moderator_ = nullptr;
  Container* circle_ = nullptr;
  Shape* ring_ = nullptr;
  TextBox* percent_stage_ = nullptr;
  Shape* line_one_ = nullptr;
  Shape* line_two_ = nullptr;
  Shape* line_three_ = nullptr;
  Shape* line_four_ = nullptr;
  Shape* line_five_ = nullptr;
  TextBox* Checkin_ = nullptr;
  Button* checkin_button_ = nullptr;
  Button* checkinRecord_ = nullptr;
  TextBox* camera_ = nullptr;
  Button* camera_button_ = nullptr;
  Button* gallery_button_ = nullptr;
  Button* report_button_ = nullptr;
  TextBox* Crew_ = nullptr;
  TextBox* Description_ = nullptr;
  Button* sales_button_ = nullptr;
  TextBox* Address_ = nullptr;
  Button* address_button_ = nullptr;
  Shape* invi_footer_ = nullptr;
  std::vector<Node*> tiles_;
  Reading reading_;
  std::unique_ptr<Tween> slide_;

  WeakPtrFactory<ProjectPage> weak_{this};  // last
};

}  // namespace kestrum
