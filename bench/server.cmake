# kestrum-server over HTTP: a listing feed and a stored photo at 1 and 32 connections, next to
# the same HTTP layer answering a fixed body.
if(TARGET kestrum_server_core)
  add_executable(bench_server ${CMAKE_CURRENT_LIST_DIR}/server_bench.cpp)
  pkg_check_modules(KESTRUM_BENCH_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
  target_link_libraries(bench_server PRIVATE kestrum_server_core benchmark::benchmark
    PkgConfig::KESTRUM_BENCH_HTTPLIB kestrum_warnings)
endif()
