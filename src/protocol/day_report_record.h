#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/list_field.h"

namespace kestrum::protocol {

// One day of the daily report, also the shape of the sales and stock feed. List fields are
// split; pair them with the accessors below.
struct DayReportRecord {
  std::string days;
  std::string dates;
  std::string date_;
  std::vector<std::string> sales_name;
  std::vector<std::string> sales_quantity;
  std::vector<std::string> sku_name;
  std::vector<std::string> sku_quantity;
  std::vector<std::string> sku_max_quantity;
  std::string pax_name;
  int32_t pax_quantity = 0;  // whole
  std::string race_title;
  std::vector<std::string> race_name;
  std::vector<std::string> race_quantity;
  std::string reject_name;
  std::string reject_quantity;
  std::string competitor_promotion_name;
  std::string competitor_promotion;
  std::string remarks_name;
  std::string remarks;

  // (title, quantity) by position; the titles decide the count.
  std::vector<ListPair> sales() const { return pair_lists(sales_name, sales_quantity); }
  std::vector<ListPair> sku() const { return pair_lists(sku_name, sku_quantity); }
  std::vector<ListPair> race() const { return pair_lists(race_name, race_quantity); }
};

std::optional<std::vector<DayReportRecord>> read_day_report_records(std::string_view body);

}  // namespace kestrum::protocol
