# Feed reading next to pugixml's bare parse of the same bytes, and request forming.
pkg_check_modules(KESTRUM_BENCH_PUGIXML REQUIRED IMPORTED_TARGET pugixml)
add_executable(bench_protocol ${CMAKE_CURRENT_LIST_DIR}/protocol_bench.cpp)
target_link_libraries(bench_protocol PRIVATE kestrum_protocol PkgConfig::KESTRUM_BENCH_PUGIXML
  benchmark::benchmark kestrum_warnings)
