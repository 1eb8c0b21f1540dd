# HTTP: the client interface, the libcurl client on its own network thread, and FakeHttp.
pkg_check_modules(KESTRUM_CURL REQUIRED IMPORTED_TARGET libcurl)
add_library(kestrum_http STATIC
  ${CMAKE_CURRENT_LIST_DIR}/http/http_call.cpp
  ${CMAKE_CURRENT_LIST_DIR}/http/fake_http.cpp
  ${CMAKE_CURRENT_LIST_DIR}/http/curl_http_client.cpp
)
target_link_libraries(kestrum_http PUBLIC kestrum_platform PRIVATE PkgConfig::KESTRUM_CURL kestrum_warnings)
