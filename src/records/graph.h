#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display/container.h"
#include "platform/display/text_format.h"
#include "protocol/chart_document.h"

namespace kestrum {

struct Platform;
class Shape;
class TextBox;
class Tween;

// Which chart feed a chart draws: the project's own, or the full one.
enum class ChartFeed { kProject, kFull };

// The bar chart at the top of the daily report: axes at once, then one coloured bar per entry
// of its own feed, scaled against the highest value, each growing in from the base line,
// with its value above it and a legend of colour squares and names. It fetches its feed the
// moment it is made; an answer that arrives after it is gone reaches nothing.
class Graph : public Container {
 public:
  static constexpr double kBaseLine = 270;
  static constexpr double kFrameHeight = 200;
  static constexpr double kGrowSeconds = 1;

  // `id` goes out as `projectid`, or as `idName` for the full chart.
  Graph(const Platform& platform, std::string_view base_url, std::string id,
        ChartFeed feed = ChartFeed::kProject);
  ~Graph() override;

  const std::string& projectid() const { return projectid_; }
  int64_t todayDate() const { return todayDate_; }
  double highest() const { return highest_; }
  int totalBars() const { return totalBars_; }

  std::vector<Shape*> arrayBar;
  std::vector<TextBox*> arrayVal;
  std::vector<Shape*> arrayColor;
  std::vector<TextBox*> arrayNames;
  // The one format of every text in the chart.
  const TextFormat tf;

 private:
  void createGraphContainer();
  void loadXML(std::string_view base_url, ChartFeed feed);
  void parseXML(protocol::ChartDocument document);
  void createBars(const protocol::ChartDocument& document);
  void displayNames(const protocol::ChartDocument& document);

  const Platform& platform_;
  std::string projectid_;
  int64_t todayDate_;
  // A whole number, cut toward zero but never wrapped, so a huge value still scales.
  double highest_ = 0;
  int totalBars_ = 0;
  std::vector<std::unique_ptr<Tween>> tweens_;
};

// The full chart: the same drawing from the full-chart feed.
std::unique_ptr<Graph> make_Graph_full(const Platform& platform, std::string_view base_url,
                                       std::string idName);

}  // namespace kestrum
