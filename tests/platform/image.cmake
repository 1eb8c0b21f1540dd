# Pictures: the decoders against pictures the tests make at run time, scaled decode, EXIF
# orientation and the limits.
pkg_check_modules(KESTRUM_IMAGE_FIXTURE_DEPS REQUIRED IMPORTED_TARGET libturbojpeg libpng
  libwebp zlib)

# Fixture pictures, shared with the fuzzer's seeds and the benchmarks.
add_library(kestrum_image_fixtures STATIC ${CMAKE_CURRENT_LIST_DIR}/image/image_fixtures.cpp)
target_include_directories(kestrum_image_fixtures PUBLIC ${CMAKE_CURRENT_LIST_DIR}/image)
target_link_libraries(kestrum_image_fixtures PUBLIC kestrum_display
  PRIVATE PkgConfig::KESTRUM_IMAGE_FIXTURE_DEPS)

# Watches the process's heap (largest allocation, peak in use), for tests and benchmarks.
add_library(kestrum_allocation_probe STATIC ${CMAKE_CURRENT_LIST_DIR}/image/allocation_probe.cpp)
target_include_directories(kestrum_allocation_probe PUBLIC ${CMAKE_CURRENT_LIST_DIR}/image)
target_link_libraries(kestrum_allocation_probe PRIVATE kestrum_warnings)

add_executable(image_tests
  ${CMAKE_CURRENT_LIST_DIR}/image/bitmap_display_size_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image/decode_pool_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image/decode_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image/scaled_decode_test.cpp
)
target_link_libraries(image_tests PRIVATE kestrum_image kestrum_image_fixtures
  kestrum_allocation_probe GTest::gtest_main
  kestrum_warnings)
gtest_discover_tests(image_tests NO_PRETTY_VALUES PROPERTIES LABELS unit DISCOVERY_TIMEOUT 60)

# The image box and loader against the real HTTP client and an in-process server.
add_executable(image_box_tests ${CMAKE_CURRENT_LIST_DIR}/image/image_box_test.cpp)
target_include_directories(image_box_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/http)
target_link_libraries(image_box_tests PRIVATE kestrum_image kestrum_image_fixtures kestrum_http_curl
  PkgConfig::KESTRUM_HTTPLIB OpenSSL::SSL OpenSSL::Crypto GTest::gtest_main kestrum_warnings)
gtest_discover_tests(image_box_tests NO_PRETTY_VALUES PROPERTIES LABELS unit TIMEOUT 60 DISCOVERY_TIMEOUT 60)

# A stage of image boxes rendered to PNG at 1× and 2× (image_stage*.png in the build folder).
add_executable(image_stage_tests ${CMAKE_CURRENT_LIST_DIR}/image/image_stage_test.cpp)
target_link_libraries(image_stage_tests PRIVATE kestrum_image kestrum_image_fixtures
  kestrum_test_doubles GTest::gtest_main kestrum_warnings)
target_compile_definitions(image_stage_tests PRIVATE KESTRUM_DEMO_DIR="${CMAKE_BINARY_DIR}")
gtest_discover_tests(image_stage_tests NO_PRETTY_VALUES PROPERTIES LABELS unit DISCOVERY_TIMEOUT 60)
