# The vertical touch scroller over the display tree's scroll windows.
add_library(kestrum_scroll STATIC
  ${CMAKE_CURRENT_LIST_DIR}/scroll/scroll_motion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scroll/touch_scroller.cpp
)
target_include_directories(kestrum_scroll PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(kestrum_scroll PUBLIC kestrum_display PRIVATE kestrum_warnings)
