# Scrolling a long list through a scroll window, next to bare Cairo + Pango drawing only the
# rows in view; and the CPU the scroller takes at rest after a fling.
add_executable(bench_scroll ${CMAKE_CURRENT_LIST_DIR}/scroll_bench.cpp)
target_link_libraries(bench_scroll PRIVATE kestrum_scroll kestrum_scroll_rows
  benchmark::benchmark kestrum_warnings)
