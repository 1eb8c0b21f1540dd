# The project page: building it for a project of 40 crew members and a 2,000-character
# description, next to laying out the same texts with bare Pango; a frame of that page
# scrolling, at scale 1 and 2.
add_executable(bench_project ${CMAKE_CURRENT_LIST_DIR}/project_bench.cpp)
target_include_directories(bench_project PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
target_link_libraries(bench_project PRIVATE kestrum_explorer kestrum_login kestrum_test_platform
  benchmark::benchmark kestrum_warnings)
