// Any bytes as the chart document: read or refused, never a crash; a value text kept is
// always the attribute the value came from.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "protocol/chart_document.h"
#include "protocol/numbers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const auto chart = kestrum::protocol::read_chart_document(body);
  if (!chart) return 0;
  for (const auto& bar : chart->bars) {
    const double again = kestrum::protocol::decimal_of(bar.value_text);
    if (!(again == bar.value || (again != again && bar.value != bar.value))) __builtin_trap();
  }
  return 0;
}
