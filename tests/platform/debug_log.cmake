# The debug log's sinks: one line per entry, control characters escaped.
add_executable(debug_log_tests ${CMAKE_CURRENT_LIST_DIR}/debug_log_test.cpp)
target_link_libraries(debug_log_tests PRIVATE kestrum_platform kestrum_test_process
  GTest::gtest_main kestrum_warnings)
gtest_discover_tests(debug_log_tests NO_PRETTY_VALUES PROPERTIES LABELS unit DISCOVERY_TIMEOUT 60)
