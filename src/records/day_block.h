#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/display/container.h"
#include "protocol/day_report_record.h"

namespace kestrum {

class TextBox;
class Shape;

// One day of a project, laid out top to bottom from one record: the heading, the opening
// and closing stock rows, the pax row, the race rows, the reject row and the two messages,
// then the divider. The sales and stock page makes its rows editable, the daily report
// read-only; both share this one layout and one reading of the record.
class DayBlock : public Container {
 public:
  static constexpr double kLeft = -200;
  static constexpr double kLineLeft = -260;
  static constexpr double kRowPitch = 50;

  ~DayBlock() override;

  // The heading and the five titles.
  std::vector<TextBox*> myText;
  // Opening stock, closing stock and race rows.
  std::vector<Node*> arrayHolder;
  std::vector<Node*> arraySKUHolder;
  std::vector<Node*> arrayRaceHolder;
  // Pax, reject, the promotion message and the feedback message, in that order.
  std::vector<Node*> paxHolder;
  std::vector<Node*> arrayLineHolder;
  int crColumns = 1;
  int arColumns = 1;
  int brColumns = 1;
  double current_height = 0;

 protected:
  enum class RowKind { kSales, kSku, kPax, kRace, kReject, kPromotion, kFeedback };

  DayBlock();
  // Lays the block out; the rows come from the twin's make_row. Call from the twin's
  // constructor, once its own members are ready.
  void lay_out(const protocol::DayReportRecord& record);
  virtual std::unique_ptr<Node> make_row(RowKind kind, const std::string& title,
                                         const std::string& value) = 0;
  // Rows placed after the closing stock rows, before the pax row; returns the new running y.
  virtual double after_closing_stock(double y) { return y; }

 private:
  TextBox* add_text(std::string text, double size, uint32_t color, double y);
  Node* add_row(std::unique_ptr<Node> row, double y);
  double add_rows(RowKind kind, const std::vector<protocol::ListPair>& pairs, double first_y,
                  std::vector<Node*>& holder);
};

// The divider under a day block.
std::unique_ptr<Shape> make_day_line();

}  // namespace kestrum
