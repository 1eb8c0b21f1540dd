# The operating system service: description, package version, opening the browser.
add_library(kestrum_system STATIC
  ${CMAKE_CURRENT_LIST_DIR}/system/system.cpp
  ${CMAKE_CURRENT_LIST_DIR}/system/desktop_system.cpp
)
target_include_directories(kestrum_system PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(kestrum_system PUBLIC kestrum_platform PRIVATE kestrum_warnings)
