/*
 * Turns one day's record into a read-only block of rows. The constructor sums the sales and the
 * stock used, then starts the inherited layout. Two overrides shape the result: make_row picks a
 * figure row or a tall message row by kind, and after_closing_stock adds the row that prints the
 * difference of the two sums.
 */
#include "records/report.h"

#include "platform/display/shape.h"
#include "platform/display/text_box.h"
#include "protocol/numbers.h"

namespace kestrum {
namespace {

constexpr double kRowWidth = 400;
constexpr double kRowHeight = 40;
constexpr double kMessageHeight = 280;
constexpr double kTextSize = 18;
constexpr Rgb kRowFill = 0x1C212B;
constexpr Rgb kTotalFill = 0x203A3C;

std::unique_ptr<TextBox> row_text(std::string name, std::string text, double x, double width,
                                  double height, Align align, Rgb color) {
  auto box = std::make_unique<TextBox>(
      std::move(text),
      TextFormat{.font = "Agenda", .size = kTextSize, .color = color, .align = align});
  box->set_name(std::move(name));
  box->set_box_size(width, height);
  box->set_position(x, 8);
  box->set_touchable(false);
  return box;
}

// `report_quantity` and `total_quantity`: a title on the left, the figure on the right.
std::unique_ptr<Node> quantity_row(std::string name, const std::string& title,
                                   const std::string& value, Rgb fill) {
  // The title's box ends at 12 + 260 = 272, where the figure's begins; the figure ends at 272 +
  // 116 = 388, which leaves 12 on the right as on the left.
  auto row = std::make_unique<Container>(std::move(name));
  auto* back = row->emplace_child<Shape>("back");
  back->fill_round_rect(0, 0, kRowWidth, kRowHeight, 8, fill);
  row->add_child(row_text("titleName", title, 12, 260, kRowHeight, Align::kLeft, theme::kMidGrey));
  row->add_child(
      row_text("quantity", value, 272, 116, kRowHeight, Align::kRight, theme::kLightGrey));
  return row;
}

std::unique_ptr<Node> message_row(const std::string& value) {
  auto row = std::make_unique<Container>("report_message");
  auto* back = row->emplace_child<Shape>("back");
  back->fill_round_rect(0, 0, kRowWidth, kMessageHeight, 8, kRowFill);
  // An empty value selects both the waiting text and its dimmer colour; the row keeps its full
  // height either way.
  const bool waiting = value.empty();
  auto text =
      row_text("quantity", waiting ? std::string(Report::kNoAnswer) : value, 12, kRowWidth - 24,
               kMessageHeight - 16, Align::kLeft, waiting ? theme::kGrey : theme::kLightGrey);
  text->set_word_wrap(true);
  text->set_multiline(true);
  row->add_child(std::move(text));
  return row;
}

}  // namespace

// Only the second part of each pair counts, so pairs with the same name are both added. An empty
// list gives 0.
int64_t whole_sum(const std::vector<protocol::ListPair>& pairs) {
  int64_t sum = 0;
  for (const auto& pair : pairs) sum += protocol::whole_of(pair.second);
  return sum;
}

Report::Report(const protocol::DayReportRecord& record) {
  set_name("Report");
  // The sums must be ready before lay_out: after_closing_stock prints total_sale, which would
  // still be 0. The result can be negative: 5 sold and 8 used print -3.
  total_sold = whole_sum(record.sales());
  total_SKU_used = whole_sum(record.sku());
  total_sale = total_sold - total_SKU_used;
  lay_out(record);
}

std::unique_ptr<Node> Report::make_row(RowKind kind, const std::string& title,
                                       const std::string& value) {
  // Race values get the percent sign as text, so "12" shows as "12%". Promotion and feedback rows
  // drop the title and show the message alone.
  switch (kind) {
    case RowKind::kRace:
      return quantity_row("report_quantity", title, value + "%", kRowFill);
    case RowKind::kPromotion:
    case RowKind::kFeedback:
      return message_row(value);
    default:
      return quantity_row("report_quantity", title, value, kRowFill);
  }
}

// Returns the total row's own top, not its bottom: y = 300 puts the row at 350 and returns 350.
double Report::after_closing_stock(double y) {
  const double total_y = y + kTotalGap;
  Node* row = add_child(
      quantity_row("total_quantity", "Total Sales", std::to_string(total_sale), kTotalFill));
  row->set_position(kLeft, total_y);
  return total_y;
}

}  // namespace kestrum
