# Pictures: JPEG (TurboJPEG), PNG (libpng) and WebP (libwebp) decoding to upright, scaled
# pictures, EXIF orientation (libexif), the size limits, and the decode pool.
pkg_check_modules(KESTRUM_IMAGE_DEPS REQUIRED IMPORTED_TARGET libturbojpeg libpng libwebp libexif)

add_library(kestrum_image STATIC
  ${CMAKE_CURRENT_LIST_DIR}/image/decode_pool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image/decoded_bitmap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image/decode_size.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image/exif_orientation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image/image_box.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image/image_decoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image/image_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image/image_loader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image/jpeg_decode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image/orientation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image/png_decode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image/reduce.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image/webp_decode.cpp
)
target_include_directories(kestrum_image PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(kestrum_image PUBLIC kestrum_display kestrum_http
  PRIVATE PkgConfig::KESTRUM_IMAGE_DEPS kestrum_warnings)
