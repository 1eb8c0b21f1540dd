#pragma once
#include <string>
#include <vector>

#include "protocol/day_report_record.h"

namespace kestrum {

// What the daily report and the sales and stock pages keep of each day they show, one entry
// per record; the headings go to the frame's own list.
struct DayLists {
  std::vector<std::vector<std::string>> arraySalesName;
  std::vector<std::vector<std::string>> arraySalesQuantity;
  std::vector<std::vector<std::string>> arraySKUNames;
  std::vector<std::vector<std::string>> arraySKUQuantity;
  std::vector<std::vector<std::string>> arraySKUMaxQuantity;
  std::vector<std::vector<std::string>> arrayRaceName;
  std::vector<std::vector<std::string>> arrayRaceQuantity;
  std::vector<std::string> arrayDay;

  void append(const protocol::DayReportRecord& record) {
    arraySalesName.push_back(record.sales_name);
    arraySalesQuantity.push_back(record.sales_quantity);
    arraySKUNames.push_back(record.sku_name);
    arraySKUQuantity.push_back(record.sku_quantity);
    arraySKUMaxQuantity.push_back(record.sku_max_quantity);
    arrayRaceName.push_back(record.race_name);
    arrayRaceQuantity.push_back(record.race_quantity);
    arrayDay.push_back(record.date_);
  }
};

}  // namespace kestrum
