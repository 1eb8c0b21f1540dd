# The transform gesture recognizer on a real stage, driven through its touch and wheel input.
add_executable(gesture_tests ${CMAKE_CURRENT_LIST_DIR}/gesture/transform_gesture_test.cpp)
target_link_libraries(gesture_tests PRIVATE kestrum_gesture GTest::gtest_main kestrum_warnings)
gtest_discover_tests(gesture_tests NO_PRETTY_VALUES PROPERTIES LABELS unit DISCOVERY_TIMEOUT 60)

# For trying the recognizer by hand in a desktop window; built with the tests, not installed.
add_executable(gesture_playground
  ${CMAKE_CURRENT_LIST_DIR}/gesture/gesture_playground.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gesture/playground_photo.cpp
)
target_link_libraries(gesture_playground PRIVATE kestrum_gesture kestrum_capture kestrum_image
  kestrum_desktop kestrum_warnings)
