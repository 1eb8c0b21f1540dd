# The JPEG encoder's output read back with libjpeg.
pkg_check_modules(KESTRUM_JPEG_TEST_DEPS REQUIRED IMPORTED_TARGET libjpeg)
add_executable(jpeg_encoder_tests ${CMAKE_CURRENT_LIST_DIR}/image/jpeg_encoder_test.cpp)
target_link_libraries(jpeg_encoder_tests PRIVATE kestrum_jpeg_encoder PkgConfig::KESTRUM_JPEG_TEST_DEPS
  GTest::gtest_main kestrum_warnings)
gtest_discover_tests(jpeg_encoder_tests NO_PRETTY_VALUES PROPERTIES LABELS unit DISCOVERY_TIMEOUT 60)
