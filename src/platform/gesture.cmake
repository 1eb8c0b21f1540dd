# The transform gesture recognizer (fingers and mouse over one node).
add_library(kestrum_gesture STATIC
  ${CMAKE_CURRENT_LIST_DIR}/gesture/gesture_hub.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gesture/transform_gesture.cpp
)
target_include_directories(kestrum_gesture PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(kestrum_gesture PUBLIC kestrum_display PRIVATE kestrum_warnings)
