# The display tree, input, text and renderer, drawn headless into image surfaces.
add_executable(display_tests
  ${CMAKE_CURRENT_LIST_DIR}/display/geometry_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display/node_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display/hit_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display/pointer_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display/input_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display/form_keys_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display/text_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display/text_setup_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display/html_markup_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display/render_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display/scroll_window_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display/scale_mode_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display/demo_test.cpp
)
target_link_libraries(display_tests PRIVATE kestrum_display GTest::gtest_main GTest::gmock
  kestrum_warnings)
# The demonstration pictures land in the build folder, where they are easy to open.
target_compile_definitions(display_tests PRIVATE KESTRUM_DEMO_DIR="${CMAKE_BINARY_DIR}")
gtest_discover_tests(display_tests NO_PRETTY_VALUES PROPERTIES LABELS unit DISCOVERY_TIMEOUT 60)
