# The system service: the address rule on the recording double (unit), and the real
# browser launch through a stand-in xdg-open (a child process, so slow).
add_executable(system_tests ${CMAKE_CURRENT_LIST_DIR}/system/system_test.cpp)
target_link_libraries(system_tests PRIVATE kestrum_test_doubles GTest::gtest_main kestrum_warnings)
gtest_discover_tests(system_tests NO_PRETTY_VALUES PROPERTIES LABELS unit DISCOVERY_TIMEOUT 60)

add_executable(desktop_system_tests ${CMAKE_CURRENT_LIST_DIR}/system/desktop_system_test.cpp)
target_include_directories(desktop_system_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(desktop_system_tests PRIVATE kestrum_system kestrum_test_process GTest::gtest_main
  kestrum_warnings)
gtest_discover_tests(desktop_system_tests NO_PRETTY_VALUES PROPERTIES LABELS slow DISCOVERY_TIMEOUT 60)
