# Whole-program benchmarks of `kestrum`: the driver's cold start next to a bare Cairo + Pango
# program, and the idle CPU of the desktop window under Xvfb.
pkg_check_modules(KESTRUM_BENCH_PANGO REQUIRED IMPORTED_TARGET pangocairo)
add_executable(app_bench_floor ${CMAKE_CURRENT_LIST_DIR}/app_bench_floor.cpp)
target_link_libraries(app_bench_floor PRIVATE PkgConfig::KESTRUM_BENCH_PANGO)

add_executable(bench_app ${CMAKE_CURRENT_LIST_DIR}/app_bench.cpp)
target_compile_definitions(bench_app PRIVATE
  KESTRUM_PROGRAM="$<TARGET_FILE:kestrum>"
  KESTRUM_BENCH_FLOOR="$<TARGET_FILE:app_bench_floor>")
target_link_libraries(bench_app PRIVATE kestrum_app_process_support benchmark::benchmark
  kestrum_warnings)
add_dependencies(bench_app kestrum app_bench_floor)
