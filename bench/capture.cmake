# The upload's crop and encode next to bare Cairo and bare TurboJPEG on the same pixels, and
# the picker's first screen over a folder of 2000 photos.
pkg_check_modules(KESTRUM_CAPTURE_BENCH_DEPS REQUIRED IMPORTED_TARGET libturbojpeg cairo)
add_executable(bench_capture ${CMAKE_CURRENT_LIST_DIR}/capture_bench.cpp)
target_link_libraries(bench_capture PRIVATE kestrum_jpeg_encoder kestrum_capture PkgConfig::KESTRUM_CAPTURE_BENCH_DEPS
  kestrum_warnings)
