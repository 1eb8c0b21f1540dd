# The notification list: a 100 KB server list of about 300 items sanitised, laid out and
# sized, next to Pango laying out the same markup directly; a frame of that list scrolling,
# at scale 1 and 2.
add_executable(bench_notification ${CMAKE_CURRENT_LIST_DIR}/notification_bench.cpp)
target_include_directories(bench_notification PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
target_link_libraries(bench_notification PRIVATE kestrum_explorer kestrum_test_platform
  benchmark::benchmark kestrum_warnings)
