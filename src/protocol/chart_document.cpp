/*
 * Turns a chart feed into bars: once parse_feed accepts the body, the first element under the root
 * is taken as the series, whatever its name, and each child element of it becomes one bar.
 */
#include "protocol/chart_document.h"

#include "protocol/feed_document.h"
#include "protocol/numbers.h"

namespace kestrum::protocol {

std::optional<ChartDocument> read_chart_document(std::string_view body) {
  pugi::xml_document doc;
  if (!parse_feed(body, doc)) return std::nullopt;
  ChartDocument chart;
  const pugi::xml_node series = doc.document_element().find_child(
      [](const pugi::xml_node& n) { return n.type() == pugi::node_element; });
  if (!series) return chart;
  chart.width = decimal_of(series.attribute("width").value());
  for (pugi::xml_node bar = series.first_child(); bar; bar = bar.next_sibling()) {
    if (bar.type() != pugi::node_element) continue;
    ChartBar& b = chart.bars.emplace_back();
    // pugixml returns an empty string for a missing attribute, so an incomplete bar still keeps
    // its place.
    b.value_text = bar.attribute("value").value();
    b.value = decimal_of(b.value_text);
    b.color = decimal_of(bar.attribute("color").value());
    b.name = bar.attribute("name").value();
  }
  return chart;
}

}  // namespace kestrum::protocol
