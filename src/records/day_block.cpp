/*
 * Stacks one day's record into a column by carrying a running y, current_height, from section to
 * section. After the opening stock, each title goes a fixed gap below the last row and its first
 * row 30 below that, so a longer list pushes everything after it down. The rows come from the
 * subclass through make_row; the container owns the nodes, and the public lists hold plain
 * pointers to them.
 */
#include "records/day_block.h"

#include "platform/display/shape.h"
#include "platform/display/text_box.h"

namespace kestrum {
namespace {

constexpr double kTextWidth = 350;
constexpr double kTextHeight = 100;
constexpr double kHeadingSize = 26;
constexpr double kTitleSize = 18;
constexpr double kHeadingY = -150;
constexpr double kOpeningTitleY = -90;
constexpr double kFirstRowY = -60;
constexpr double kTitleGap = 60;
constexpr double kUnderTitle = 30;
constexpr double kSingleRowGap = 75;
constexpr double kSectionTitleGap = 80;
constexpr double kMessageRoom = 320;
constexpr double kLineGap = 340;
constexpr double kLineWidth = 520;
constexpr Rgb kLineColor = 0x2A3140;

}  // namespace

DayBlock::DayBlock() : Container("day_block") {}
DayBlock::~DayBlock() = default;

TextBox* DayBlock::add_text(std::string text, double size, uint32_t color, double y) {
  auto box = std::make_unique<TextBox>(std::move(text),
                                       TextFormat{.font = "Agenda", .size = size, .color = color});
  box->set_name("myText");
  box->set_box_size(kTextWidth, kTextHeight);
  box->set_touchable(false);
  box->set_position(kLeft, y);
  TextBox* raw = add_child(std::move(box));
  myText.push_back(raw);
  return raw;
}

Node* DayBlock::add_row(std::unique_ptr<Node> row, double y) {
  row->set_position(kLeft, y);
  return add_child(std::move(row));
}

// Returns the y of the last row placed, not the next free one, so callers add their own gap. Three
// pairs from -60 land at -60, -10 and 40, and 40 comes back. An empty list returns first_y
// unchanged, so the section still keeps the room of one row.
double DayBlock::add_rows(RowKind kind, const std::vector<protocol::ListPair>& pairs,
                          double first_y, std::vector<Node*>& holder) {
  double y = first_y;
  double last = first_y;
  for (const auto& [title, value] : pairs) {
    holder.push_back(add_row(make_row(kind, title, value), y));
    last = y;
    y += kRowPitch;
  }
  return last;
}

void DayBlock::lay_out(const protocol::DayReportRecord& record) {
  add_text(record.days + ", " + record.dates, kHeadingSize, theme::kLightGrey, kHeadingY);
  add_text("Opening Stock Inventory Quantity", kTitleSize, theme::kDarkGrey, kOpeningTitleY);
  current_height = add_rows(RowKind::kSales, record.sales(), kFirstRowY, arrayHolder);

  // With opening rows ending at 40, this title goes to 100 and the first closing row to 130.
  const double closing_title = current_height + kTitleGap;
  add_text("Closing Stock Inventory Quantity", kTitleSize, theme::kDarkGrey, closing_title);
  current_height = closing_title + kUnderTitle;
  current_height = add_rows(RowKind::kSku, record.sku(), current_height, arraySKUHolder);
  // The pax row is measured from this result, so an override has to return the y of its last row,
  // not the space below it.
  current_height = after_closing_stock(current_height);

  current_height += kSingleRowGap;
  paxHolder.push_back(
      add_row(make_row(RowKind::kPax, record.pax_name, std::to_string(record.pax_quantity)),
              current_height));

  const double race_title = current_height + kSectionTitleGap;
  add_text(record.race_title, kTitleSize, theme::kDarkGrey, race_title);
  current_height = race_title + kUnderTitle;
  current_height = add_rows(RowKind::kRace, record.race(), current_height, arrayRaceHolder);

  current_height += kSingleRowGap;
  paxHolder.push_back(add_row(
      make_row(RowKind::kReject, record.reject_name, record.reject_quantity), current_height));

  const double promotion_title = current_height + kSectionTitleGap;
  add_text(record.competitor_promotion_name, kTitleSize, theme::kDarkGrey, promotion_title);
  current_height = promotion_title + kUnderTitle;
  // The title is passed empty because the text box above already carries it.
  paxHolder.push_back(
      add_row(make_row(RowKind::kPromotion, {}, record.competitor_promotion), current_height));

  const double remarks_title = current_height + kMessageRoom;
  add_text(record.remarks_name, kTitleSize, theme::kDarkGrey, remarks_title);
  current_height = remarks_title + kUnderTitle;
  paxHolder.push_back(add_row(make_row(RowKind::kFeedback, {}, record.remarks), current_height));

  Shape* line = add_child(make_day_line());
  // The line runs from -260 to 260, centred on x 0, and current_height stays at the feedback row.
  line->set_position(kLineLeft, current_height + kLineGap);
  arrayLineHolder.push_back(line);
}

std::unique_ptr<Shape> make_day_line() {
  auto line = std::make_unique<Shape>("Line");
  line->fill_rect(0, 0, kLineWidth, 1, kLineColor);
  // Painted second so the accent covers the first 40 units of the 520 already filled.
  line->fill_rect(0, 0, 40, 1, theme::kAccent);
  line->set_touchable(false);
  return line;
}

}  // namespace kestrum
