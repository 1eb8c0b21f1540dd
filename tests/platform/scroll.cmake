# The touch scroller on the virtual clock, over the real display tree.
add_executable(scroll_tests
  ${CMAKE_CURRENT_LIST_DIR}/scroll/touch_scroller_test.cpp
)
target_link_libraries(scroll_tests PRIVATE kestrum_scroll kestrum_test_platform GTest::gtest_main
  GTest::gmock kestrum_warnings)
gtest_discover_tests(scroll_tests NO_PRETTY_VALUES PROPERTIES LABELS unit DISCOVERY_TIMEOUT 60)

# A long list of row-like nodes, shared by the playground and the scroll benchmark.
add_library(kestrum_scroll_rows STATIC ${CMAKE_CURRENT_LIST_DIR}/scroll/row_list.cpp)
target_include_directories(kestrum_scroll_rows PUBLIC ${CMAKE_CURRENT_LIST_DIR}/scroll)
target_link_libraries(kestrum_scroll_rows PUBLIC kestrum_display PRIVATE kestrum_warnings)

# For trying the scroller by hand in a desktop window; built with the tests, not installed.
add_executable(scroll_playground ${CMAKE_CURRENT_LIST_DIR}/scroll/scroll_playground.cpp)
target_link_libraries(scroll_playground PRIVATE kestrum_scroll kestrum_scroll_rows kestrum_desktop
  kestrum_driver
  kestrum_warnings)
