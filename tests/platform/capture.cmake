# The photo sources: media items and streams over real files, and the scripted doubles.
add_executable(capture_tests
  ${CMAKE_CURRENT_LIST_DIR}/capture/media_item_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/capture/scripted_sources_test.cpp
)
target_link_libraries(capture_tests PRIVATE kestrum_capture kestrum_capture_doubles kestrum_test_process
  GTest::gtest_main kestrum_warnings)
gtest_discover_tests(capture_tests PROPERTIES LABELS unit DISCOVERY_TIMEOUT 60)
