# The touch scroller on the virtual clock, over the real display tree.
add_executable(scroll_tests
  ${CMAKE_CURRENT_LIST_DIR}/scroll/touch_scroller_test.cpp
)
target_link_libraries(scroll_tests PRIVATE kestrum_scroll GTest::gtest_main GTest::gmock
  kestrum_warnings)
gtest_discover_tests(scroll_tests PROPERTIES LABELS unit DISCOVERY_TIMEOUT 60)
