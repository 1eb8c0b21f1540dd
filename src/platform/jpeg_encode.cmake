# The upload's JPEG encoder, on libjpeg's compression API.
pkg_check_modules(KESTRUM_JPEG_ENCODE_DEPS REQUIRED IMPORTED_TARGET libjpeg)

add_library(kestrum_jpeg_encoder STATIC ${CMAKE_CURRENT_LIST_DIR}/image/jpeg_encoder.cpp)
target_include_directories(kestrum_jpeg_encoder PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(kestrum_jpeg_encoder PUBLIC kestrum_display
  PRIVATE PkgConfig::KESTRUM_JPEG_ENCODE_DEPS kestrum_warnings)
