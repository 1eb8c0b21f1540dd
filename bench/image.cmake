# Photo decoding: the image loader's scaled decode of a 12-megapixel photo next to bare
# TurboJPEG at the same factor, with peak heap figures.
pkg_check_modules(KESTRUM_BENCH_TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
add_executable(bench_image ${CMAKE_CURRENT_LIST_DIR}/image_bench.cpp)
target_link_libraries(bench_image PRIVATE kestrum_image kestrum_image_fixtures kestrum_test_doubles
  kestrum_allocation_probe PkgConfig::KESTRUM_BENCH_TURBOJPEG kestrum_warnings)
