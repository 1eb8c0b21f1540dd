# The gateway push client against the server's own gateway on 127.0.0.1 (slow: real sockets
# and real waits).
pkg_check_modules(KESTRUM_PUSH_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
add_executable(push_gateway_client_tests ${CMAKE_CURRENT_LIST_DIR}/push/gateway_push_client_test.cpp)
target_include_directories(push_gateway_client_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
target_link_libraries(push_gateway_client_tests PRIVATE kestrum_push_gateway kestrum_server_core
  PkgConfig::KESTRUM_PUSH_HTTPLIB GTest::gtest_main kestrum_warnings)
gtest_discover_tests(push_gateway_client_tests NO_PRETTY_VALUES PROPERTIES LABELS slow TIMEOUT 120 DISCOVERY_TIMEOUT 60)
