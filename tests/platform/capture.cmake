# The photo sources: media items and streams over real files, and the scripted doubles.
add_executable(capture_tests
  ${CMAKE_CURRENT_LIST_DIR}/capture/camera_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/capture/media_item_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/capture/photo_picker_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/capture/scripted_sources_test.cpp
)
target_link_libraries(capture_tests PRIVATE kestrum_capture kestrum_capture_doubles kestrum_image
  kestrum_jpeg_encoder kestrum_test_process
  GTest::gtest_main kestrum_warnings)
# The sheets' pictures land in the build folder, where they are easy to open.
target_compile_definitions(capture_tests PRIVATE KESTRUM_SHOTS_DIR="${CMAKE_CURRENT_BINARY_DIR}")
gtest_discover_tests(capture_tests NO_PRETTY_VALUES PROPERTIES LABELS unit DISCOVERY_TIMEOUT 60)
