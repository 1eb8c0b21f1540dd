# kestrum-server over HTTP: a listing feed and a stored photo at 1 and 32 connections, next to
# the same HTTP layer answering a fixed body, each with the tuned and the library's default
# connection settings.
if(TARGET kestrum_server_core)
  add_executable(bench_server ${CMAKE_CURRENT_LIST_DIR}/server_bench.cpp)
  target_link_libraries(bench_server PRIVATE kestrum_server_core benchmark::benchmark
    kestrum_warnings)
endif()
