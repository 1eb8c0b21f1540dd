#pragma once
#include <string>
#include <vector>

#include "platform/display/container.h"
#include "platform/display/shape.h"
#include "platform/display/text_box.h"

namespace kestrum::test_support {

// A tall list of row-like nodes, as the explorer's listings will be: each row a card with a
// title, a caption and a progress ring of 361 segments with its percentage. For trying the
// scroller by hand and for timing it.
class RowList {
 public:
  static constexpr double kPitch = 80;
  static constexpr double kCardHeight = 72;

  // Builds `count` rows into `content`, the first at `top`.
  RowList(Container& content, int count, double top);

  Container& content() const { return content_; }
  int size() const { return static_cast<int>(rows_.size()); }
  Container& row(int i) const { return *rows_[static_cast<size_t>(i)].node; }
  // The row a node belongs to, or -1.
  int index_of(const Node* node) const;
  // Marks one row (or none, with -1) as chosen.
  void highlight(int index);
  int highlighted() const { return highlighted_; }

  static std::string title(int i);
  static std::string caption(int i);
  static int percent(int i);

 private:
  struct Row {
    Container* node;
    Shape* card;
    TextBox* title;
  };
  void paint_card(const Row& row, bool chosen) const;

  Container& content_;
  std::vector<Row> rows_;
  int highlighted_ = -1;
};

}  // namespace kestrum::test_support
