# The listing: an answer of 500 projects read and built into rows with their rings, next to
# pugixml's bare parse of the same bytes plus 500 rings drawn with bare Cairo; one ring; and
# a frame of that listing scrolling, at scale 1 and 2.
pkg_check_modules(KESTRUM_BENCH_EXPLORER_PUGIXML REQUIRED IMPORTED_TARGET pugixml)
add_executable(bench_explorer ${CMAKE_CURRENT_LIST_DIR}/explorer_bench.cpp)
target_include_directories(bench_explorer PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
target_link_libraries(bench_explorer PRIVATE kestrum_explorer kestrum_login kestrum_test_platform
  PkgConfig::KESTRUM_BENCH_EXPLORER_PUGIXML benchmark::benchmark kestrum_warnings)
