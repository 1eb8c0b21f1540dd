# The daily report and the sales and stock page: one frame of the report's top with a 12-bar
# chart growing, at scale 1 and 2, next to bare Cairo + Pango drawing the same (timed in
# turns); building a 30-day sales page of about 500 rows from its feed, next to reading the
# feed alone.
add_executable(bench_day_records ${CMAKE_CURRENT_LIST_DIR}/day_records_bench.cpp)
target_include_directories(bench_day_records PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
target_link_libraries(bench_day_records PRIVATE kestrum_records kestrum_test_platform
  benchmark::benchmark kestrum_warnings)
