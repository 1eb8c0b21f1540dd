# HTTP: the client interface and its call handles; the libcurl client on its own network
# thread is a library apart, linked only by the programs.
add_library(kestrum_http STATIC
  ${CMAKE_CURRENT_LIST_DIR}/http/http_call.cpp
)
target_link_libraries(kestrum_http PUBLIC kestrum_platform PRIVATE kestrum_warnings)

pkg_check_modules(KESTRUM_CURL REQUIRED IMPORTED_TARGET libcurl)
add_library(kestrum_http_curl STATIC
  ${CMAKE_CURRENT_LIST_DIR}/http/curl_http_client.cpp
)
target_link_libraries(kestrum_http_curl PUBLIC kestrum_http PRIVATE PkgConfig::KESTRUM_CURL kestrum_warnings)
