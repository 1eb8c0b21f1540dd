# The push client interface and the client of a platform without push (headers only).
add_library(kestrum_push INTERFACE)
target_include_directories(kestrum_push INTERFACE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(kestrum_push INTERFACE kestrum_platform)

# The client of the server's push gateway: its own thread and curl handles, its credential
# sealed with the store's key.
find_package(nlohmann_json REQUIRED)
add_library(kestrum_push_gateway STATIC
  ${CMAKE_CURRENT_LIST_DIR}/push/gateway_push_client.cpp
  ${CMAKE_CURRENT_LIST_DIR}/push/push_credential.cpp
)
target_link_libraries(kestrum_push_gateway PUBLIC kestrum_push kestrum_store
  PRIVATE PkgConfig::KESTRUM_CURL nlohmann_json::nlohmann_json kestrum_warnings)
