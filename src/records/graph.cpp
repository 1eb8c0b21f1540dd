/*
 * Draws axes straight away, sends the chart request from the constructor, and adds the bars and
 * legend when the answer arrives. parseXML passes one document to createBars, which works out the
 * scale and starts a growth tween per bar, and then to displayNames, which uses the same colours
 * in the same order. The bars, labels and legend pieces are children of the chart; the public
 * lists only point to them.
 */
#include "records/graph.h"

#include <cmath>

#include "platform/clock.h"
#include "platform/debug_log.h"
#include "platform/display/shape.h"
#include "platform/display/text_box.h"
#include "platform/platform.h"
#include "platform/tween.h"
#include "protocol/exchange.h"
#include "protocol/feeds.h"
#include "protocol/numbers.h"

namespace kestrum {
namespace {

constexpr double kAxisLeft = 30;
constexpr double kAxisTop = 30;
constexpr double kAxisRight = 370;
constexpr double kBarLeft = 40;
constexpr double kLabelLeft = 38;
constexpr double kBarGap = 10;
constexpr double kLabelAboveTop = 15;
constexpr double kLabelHeight = 18;
constexpr double kLegendNameLeft = 255;
constexpr double kLegendSquareLeft = 240;
constexpr double kLegendTop = 30;
constexpr double kLegendSquareDrop = 3;
constexpr double kLegendPitch = 20;
constexpr double kLegendSquare = 10;

TextFormat chart_format() {
  return TextFormat{.font = "Helvetica", .size = 12, .color = 0xF0F0F0, .align = Align::kCenter};
}

// Colours that are not a number come out black.
Rgb bar_color(double color) {
  // The mask keeps the low 24 bits, so -1 comes out as 0xFFFFFF.
  return static_cast<Rgb>(protocol::to_int32(color)) & 0xFFFFFF;
}

}  // namespace

Graph::Graph(const Platform& platform, std::string_view base_url, std::string id, ChartFeed feed)
    : tf(chart_format()),
      platform_(platform),
      projectid_(std::move(id)),
      todayDate_(platform.clock.wall_ms()) {
  set_name(feed == ChartFeed::kFull ? "Graph_full" : "Graph");
  createGraphContainer();
  loadXML(base_url, feed);
}

Graph::~Graph() = default;

void Graph::createGraphContainer() {
  auto* axes = emplace_child<Shape>("axes");
  axes->line_style(1, theme::kDarkGrey);
  axes->move_to(kAxisLeft, kAxisTop);
  axes->line_to(kAxisLeft, kBaseLine);
  axes->line_to(kAxisRight, kBaseLine);
}

void Graph::loadXML(std::string_view base_url, ChartFeed feed) {
  HttpRequest request = feed == ChartFeed::kFull
                            ? protocol::graph_full_request(base_url, projectid_, todayDate_)
                            : protocol::graph_request(base_url, projectid_, todayDate_);
  // A chart that cannot be fetched keeps its axes: there is nothing to report.
  protocol::send_feed<protocol::ChartDocument>(
      platform_.http, std::move(request), &protocol::read_chart_document,
      {.guard = weak_ptr(),
       .on_records = [this](protocol::ChartDocument document) { parseXML(std::move(document)); }});
}

void Graph::parseXML(protocol::ChartDocument document) {
  totalBars_ = static_cast<int>(document.bars.size());
  platform_.log.write(std::to_string(totalBars_));
  createBars(document);
  displayNames(document);
}

void Graph::createBars(const protocol::ChartDocument& document) {
  const double w = document.width;
  // Starting at 0 means negative values never set the scale; if all are negative, highest_ stays
  // 0.
  highest_ = 0;
  for (const protocol::ChartBar& bar : document.bars) {
    if (bar.value >= highest_) highest_ = std::trunc(bar.value);
  }
  for (size_t i = 0; i < document.bars.size(); ++i) {
    const protocol::ChartBar& bar = document.bars[i];
    // For w = 30 the third bar has left = 60 + 20 = 80, so it starts at x 120 and its label at
    // 118.
    const double left = w * static_cast<double>(i) + kBarGap * static_cast<double>(i);
    // With nothing to scale against the bars stay flat on the base line.
    const double scale = highest_ == 0 ? 0 : bar.value / highest_;
    // With values 50 and 20, highest_ is 50 and the second bar has scale 0.4 and height 80.
    const double final_height = kFrameHeight * scale;

    auto* shape = emplace_child<Shape>("bar");
    // Drawn upward from the shape's origin, which sits on the base line, so scaling y stretches
    // the bar from its foot. Every bar is drawn at the full 200 and the scale alone sets its
    // height.
    shape->fill_rect(0, -kFrameHeight, w, kFrameHeight, bar_color(bar.color));
    shape->set_position(kBarLeft + left, kBaseLine);
    shape->set_scale_y(0);
    arrayBar.push_back(shape);

    auto* label = emplace_child<TextBox>(bar.value_text, tf);
    label->set_name("bar_value");
    label->set_box_size(w, kLabelHeight);
    // Placed for the finished bar, since the label does not follow the tween; a height of 80 gives
    // y 270 - 15 - 80 = 175.
    label->set_position(kLabelLeft + left, kBaseLine - kLabelAboveTop - final_height);
    arrayVal.push_back(label);

    WeakPtr<Node> weak = shape->weak_ptr();
    // The chart owns its tweens through tweens_; the weak pointer makes a step do nothing once its
    // bar is gone.
    tweens_.push_back(std::make_unique<Tween>(
        platform_.loop,
        [weak](double v) {
          if (Node* node = weak.get()) node->set_scale_y(v);
        },
        0, scale, kGrowSeconds, Ease::kStrongOut, WeakGuard(weak)));
  }
}

void Graph::displayNames(const protocol::ChartDocument& document) {
  for (size_t i = 0; i < document.bars.size(); ++i) {
    const protocol::ChartBar& bar = document.bars[i];
    // Rows go down 20 apart, so the third name is at 70 and its square, 3 lower, at 73.
    const double row = kLegendTop + kLegendPitch * static_cast<double>(i);

    auto* name = emplace_child<TextBox>(bar.name, tf);
    name->set_name("bar_name");
    name->set_auto_size(AutoSize::kLeft);
    name->set_position(kLegendNameLeft, row);
    arrayNames.push_back(name);

    auto* square = emplace_child<Shape>("bar_color");
    square->fill_rect(0, 0, kLegendSquare, kLegendSquare, bar_color(bar.color));
    square->set_position(kLegendSquareLeft, row + kLegendSquareDrop);
    arrayColor.push_back(square);
  }
}

std::unique_ptr<Graph> make_Graph_full(const Platform& platform, std::string_view base_url,
                                       std::string idName) {
  return std::make_unique<Graph>(platform, base_url, std::move(idName), ChartFeed::kFull);
}

}  // namespace kestrum
