# The display renderer against bare Cairo + Pango drawing the same busy screen.
add_executable(bench_render ${CMAKE_CURRENT_LIST_DIR}/render_bench.cpp)
target_link_libraries(bench_render PRIVATE kestrum_display benchmark::benchmark kestrum_warnings)
