# kestrum-server over HTTP, as wrk sees it: a listing feed and a stored photo at 1, 32 and
# 256 connections next to the same HTTP layer answering a fixed body, and the listing with
# a crowd of idle and slow-header connections beside it; bench_server_backends the listing
# and the photo on SQLite and on PostgreSQL behind one and two instances. bench_hold_connections holds such a
# crowd against any server on this machine (for wrk against `kestrum-server --demo`).
if(TARGET kestrum_server_core)
  add_library(kestrum_bench_crowd STATIC ${CMAKE_CURRENT_LIST_DIR}/connection_holder.cpp)
  target_include_directories(kestrum_bench_crowd PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(kestrum_bench_crowd PUBLIC Threads::Threads PRIVATE kestrum_warnings)

  add_library(kestrum_bench_wrk STATIC ${CMAKE_CURRENT_LIST_DIR}/wrk_client.cpp)
  target_include_directories(kestrum_bench_wrk PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(kestrum_bench_wrk PUBLIC kestrum_server_core PRIVATE kestrum_warnings)

  add_executable(bench_server ${CMAKE_CURRENT_LIST_DIR}/server_bench.cpp)
  target_link_libraries(bench_server PRIVATE kestrum_server_core kestrum_bench_crowd
    kestrum_bench_wrk kestrum_warnings)

  # The same on SQLite, PostgreSQL behind one instance and behind two, in one run.
  add_executable(bench_server_backends ${CMAKE_CURRENT_LIST_DIR}/server_backends_bench.cpp)
  target_link_libraries(bench_server_backends PRIVATE kestrum_server_core kestrum_bench_crowd
    kestrum_bench_wrk kestrum_warnings)

  add_executable(bench_hold_connections ${CMAKE_CURRENT_LIST_DIR}/hold_connections.cpp)
  target_link_libraries(bench_hold_connections PRIVATE kestrum_bench_crowd kestrum_warnings)
endif()
