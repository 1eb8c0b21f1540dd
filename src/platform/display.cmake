# The display tree, text layout and input, the stage, and the Cairo/Pango/librsvg renderer.
pkg_check_modules(KESTRUM_DISPLAY_DEPS REQUIRED IMPORTED_TARGET
  cairo pangocairo librsvg-2.0 fontconfig gumbo)

add_library(kestrum_display STATIC
  ${CMAKE_CURRENT_LIST_DIR}/display/bitmap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display/button.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display/char_set.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display/fonts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display/form.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display/geometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display/html_markup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display/html_nesting.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display/markup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display/multi_state_icon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display/node.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display/paint_util.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display/picture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display/raster_cache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display/renderer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display/scale_mode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display/shape.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display/square_mask.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display/stage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display/svg_node.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display/text_box.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display/text_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display/touchable_point.cpp
)
target_include_directories(kestrum_display PUBLIC ${CMAKE_SOURCE_DIR}/src)
# Public: the headers hand out Cairo surfaces and contexts.
target_link_libraries(kestrum_display PUBLIC kestrum_platform PkgConfig::KESTRUM_DISPLAY_DEPS
  PRIVATE kestrum_warnings)
