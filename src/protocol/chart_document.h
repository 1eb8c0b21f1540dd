#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrum::protocol {

// One bar of the chart.
struct ChartBar {
  double value = 0;        // decimal
  std::string value_text;  // the attribute as received, for the value label
  double color = 0;        // decimal: a 24-bit RGB number, NaN when not a number
  std::string name;        // legend text
};

// The chart feed: a series with its `width` and its bars in order.
struct ChartDocument {
  double width = 0;  // decimal
  std::vector<ChartBar> bars;
};

// None when the body is not well-formed XML; an empty body or a root without a series
// gives no bars.
std::optional<ChartDocument> read_chart_document(std::string_view body);

}  // namespace kestrum::protocol
