# The push client interface, the client of a platform without push, and a scripted double.
add_library(kestrum_push STATIC
  ${CMAKE_CURRENT_LIST_DIR}/push/scripted_push.cpp
)
target_include_directories(kestrum_push PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(kestrum_push PUBLIC kestrum_platform PRIVATE kestrum_warnings)
