# HTTP: the call handle and FakeHttp on their own (unit), and the libcurl client against an
# in-process server on 127.0.0.1 (slow: it waits out real idle time-outs).
add_executable(http_fake_tests ${CMAKE_CURRENT_LIST_DIR}/http/fake_http_test.cpp)
target_link_libraries(http_fake_tests PRIVATE kestrum_test_doubles GTest::gtest_main kestrum_warnings)
gtest_discover_tests(http_fake_tests NO_PRETTY_VALUES PROPERTIES LABELS unit DISCOVERY_TIMEOUT 60)

add_executable(http_curl_tests ${CMAKE_CURRENT_LIST_DIR}/http/curl_http_client_test.cpp)
pkg_check_modules(KESTRUM_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
find_package(OpenSSL REQUIRED)
target_link_libraries(http_curl_tests PRIVATE kestrum_http_curl PkgConfig::KESTRUM_HTTPLIB OpenSSL::SSL
  OpenSSL::Crypto GTest::gtest_main kestrum_warnings)
gtest_discover_tests(http_curl_tests NO_PRETTY_VALUES PROPERTIES LABELS slow TIMEOUT 60 DISCOVERY_TIMEOUT 60)
