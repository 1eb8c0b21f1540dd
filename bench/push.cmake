# Push latency from the gateway to the app's handler, beside a bare request on the same server.
if(TARGET kestrum_server_core AND TARGET kestrum_push_gateway)
  pkg_check_modules(KESTRUM_BENCH_CURL REQUIRED IMPORTED_TARGET libcurl)
  add_executable(bench_push ${CMAKE_CURRENT_LIST_DIR}/push_bench.cpp)
  target_link_libraries(bench_push PRIVATE kestrum_server_core kestrum_push_gateway
    PkgConfig::KESTRUM_BENCH_CURL kestrum_warnings)
endif()
