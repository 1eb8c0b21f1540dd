# The gallery of 100 tiles of 12-megapixel photos from `kestrum-server --demo` on 127.0.0.1,
# through the app's real HTTP client and image loader: time to the last tile and peak
# memory, and a frame of the full gallery scrolling next to bare Cairo, at scale 1 and 2.
add_executable(bench_gallery ${CMAKE_CURRENT_LIST_DIR}/gallery_bench.cpp
  ${CMAKE_SOURCE_DIR}/tests/e2e/demo_server.cpp)
target_include_directories(bench_gallery PRIVATE ${CMAKE_SOURCE_DIR}/tests/e2e)
target_compile_definitions(bench_gallery PRIVATE
  KESTRUM_SERVER_PROGRAM="$<TARGET_FILE:kestrum-server>")
target_link_libraries(bench_gallery PRIVATE kestrum_records kestrum_http_curl kestrum_gesture kestrum_test_doubles
  kestrum_capture_doubles kestrum_image_fixtures kestrum_allocation_probe kestrum_test_process
  kestrum_warnings)
add_dependencies(bench_gallery kestrum-server)
