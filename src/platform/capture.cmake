# Photo sources: camera capture, the photo library, their permissions and media items.
add_library(kestrum_capture STATIC
  ${CMAKE_CURRENT_LIST_DIR}/capture/file_bytes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/capture/media_item.cpp
  ${CMAKE_CURRENT_LIST_DIR}/capture/media_stream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/capture/worker_thread.cpp
)
target_include_directories(kestrum_capture PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(kestrum_capture PUBLIC kestrum_platform PRIVATE kestrum_warnings)

# The scripted sources and permissions of the unit tests and the driver.
add_library(kestrum_capture_doubles STATIC
  ${CMAKE_CURRENT_LIST_DIR}/capture/scripted_media_source.cpp
  ${CMAKE_CURRENT_LIST_DIR}/capture/scripted_permissions.cpp
)
target_include_directories(kestrum_capture_doubles PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(kestrum_capture_doubles PUBLIC kestrum_capture PRIVATE kestrum_warnings)
