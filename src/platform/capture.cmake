# Photo sources: camera capture (V4L2 through libv4l2), the photo library, their permissions
# and media items.
pkg_check_modules(KESTRUM_CAPTURE_DEPS REQUIRED IMPORTED_TARGET libv4l2)

add_library(kestrum_capture STATIC
  ${CMAKE_CURRENT_LIST_DIR}/capture/camera_frame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/capture/capture_sheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/capture/desktop_permissions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/capture/file_bytes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/capture/media_item.cpp
  ${CMAKE_CURRENT_LIST_DIR}/capture/media_stream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/capture/photo_picker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/capture/picture_scan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/capture/v4l2_camera.cpp
  ${CMAKE_CURRENT_LIST_DIR}/capture/v4l2_device.cpp
  ${CMAKE_CURRENT_LIST_DIR}/capture/worker_thread.cpp
)
target_include_directories(kestrum_capture PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(kestrum_capture PUBLIC kestrum_platform kestrum_display
  PRIVATE kestrum_image kestrum_jpeg_encoder kestrum_scroll PkgConfig::KESTRUM_CAPTURE_DEPS
  kestrum_warnings)

# The scripted sources and permissions of the unit tests and the driver.
add_library(kestrum_capture_doubles STATIC
  ${CMAKE_CURRENT_LIST_DIR}/capture/scripted_media_source.cpp
  ${CMAKE_CURRENT_LIST_DIR}/capture/scripted_permissions.cpp
)
target_include_directories(kestrum_capture_doubles PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(kestrum_capture_doubles PUBLIC kestrum_capture PRIVATE kestrum_warnings)
