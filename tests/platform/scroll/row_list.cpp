/*
 * Fills a container with rows of generated text and a progress ring, then finds and recolours
 * those rows on request. The constructor builds the nodes and keeps bare pointers to them;
 * index_of compares against these and paint_card redraws through them. The nodes must therefore
 * outlive any call that touches the rows.
 */
#include "row_list.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestrum::test_support {

namespace {

constexpr Rgb kChosenCard = 0x1F4A4A;

void draw_ring(Shape& ring, int percent) {
  ring.clear();
  ring.line_style(2, theme::kDarkGrey);
  ring.draw_circle(0, 0, 11);
  ring.line_style(2, theme::kAccent);
  ring.move_to(11, 0);
  // One point per degree of the whole ring; the arc shows the share reached.
  for (int a = 0; a <= 360; ++a) {
    // The angle stops growing at percent * 360 / 100 whole degrees, so 37 percent ends at 133.
    // Later points repeat that end point, which gives a ring the same number of segments at 0 as
    // at 100.
    const double r = std::min(a, percent * 360 / 100) * std::numbers::pi / 180;
    ring.line_to(11 * std::cos(r), 11 * std::sin(r));
  }
}

}  // namespace

std::string RowList::title(int i) {
  static const char* kVenues[] = {"Mall Roadshow", "Night Market", "Campus Tour", "Expo Hall",
                                  "Street Fair"};
  return std::string(kVenues[i % 5]) + " " + std::to_string(i + 1);
}

std::string RowList::caption(int i) {
  return "Day " + std::to_string(i % 3 + 1) + " · " + std::to_string(10 + i % 9) +
         ":00 · crew of " + std::to_string(3 + i % 6);
}

int RowList::percent(int i) {
  // 37 and 101 share no factor, so 101 rows in a run get 101 different values from 0 to 100: row 3
  // gets 10 and row 30 gets 100.
  return (i * 37) % 101;
}

RowList::RowList(Container& content, int count, double top) : content_(content) {
  for (int i = 0; i < count; ++i) {
    auto* node = content.emplace_child<Container>("row" + std::to_string(i));
    node->set_y(top + i * kPitch);
    auto* card = node->emplace_child<Shape>();
    auto* t = node->add_child(
        std::make_unique<TextBox>(title(i), TextFormat{.size = 20, .color = theme::kLightGrey}));
    t->set_auto_size(AutoSize::kLeft);
    t->set_position(24, 12);
    auto* c = node->add_child(
        std::make_unique<TextBox>(caption(i), TextFormat{.size = 15, .color = theme::kMidGrey}));
    c->set_auto_size(AutoSize::kLeft);
    c->set_position(24, 42);
    auto* ring = node->emplace_child<Shape>();
    draw_ring(*ring, percent(i));
    ring->set_position(436, 36);
    auto* p = node->add_child(
        std::make_unique<TextBox>(std::to_string(percent(i)) + "%",
                                  TextFormat{.size = 14, .color = theme::kAccent, .bold = true}));
    p->set_auto_size(AutoSize::kRight);
    // Placed by its measured width, so the right edge stays at 414 for "0%" and "100%" alike,
    // clear of the ring centred at 436 with radius 11.
    p->set_position(414 - p->width(), 26);
    rows_.push_back({node, card, t});
    paint_card(rows_.back(), false);
  }
}

int RowList::index_of(const Node* node) const {
  for (size_t i = 0; i < rows_.size(); ++i) {
    const Node* row = rows_[i].node;
    if (node == row || row->is_ancestor_of(node)) return static_cast<int>(i);
  }
  return -1;
}

void RowList::paint_card(const Row& row, bool chosen) const {
  row.card->clear();
  row.card->fill_round_rect(8, 0, 464, kCardHeight, 12, chosen ? kChosenCard : theme::kSurface);
  if (chosen) {
    row.card->line_style(2, theme::kAccent);
    row.card->draw_round_rect(9, 1, 462, kCardHeight - 2, 11);
  }
  TextFormat f = row.title->format();
  f.color = chosen ? theme::kAccent : theme::kLightGrey;
  row.title->set_format(f);
}

void RowList::highlight(int index) {
  if (index == highlighted_) return;
  if (highlighted_ >= 0) paint_card(rows_[static_cast<size_t>(highlighted_)], false);
  // An index outside the list, such as size(), clears the choice instead of being stored, so
  // highlighted_ is a valid index into rows_ whenever it is not -1.
  highlighted_ = index >= 0 && index < size() ? index : -1;
  if (highlighted_ >= 0) paint_card(rows_[static_cast<size_t>(highlighted_)], true);
}

}  // namespace kestrum::test_support
