# The camera page with a 12-megapixel photo: selection to the photo placed beside bare
# TurboJPEG's decode, a frame during a gesture at scale 1 and 2, and the upload's crop split
# into render, copy and encode beside bare Cairo and bare TurboJPEG.
pkg_check_modules(KESTRUM_CAMERA_BENCH_DEPS REQUIRED IMPORTED_TARGET libturbojpeg cairo)
add_executable(bench_camera ${CMAKE_CURRENT_LIST_DIR}/camera_bench.cpp)
target_include_directories(bench_camera PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
target_link_libraries(bench_camera PRIVATE kestrum_capture_page kestrum_test_platform
  kestrum_image_fixtures PkgConfig::KESTRUM_CAMERA_BENCH_DEPS kestrum_warnings)
