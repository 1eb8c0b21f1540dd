# The push client interface and the client of a platform without push (headers only).
add_library(kestrum_push INTERFACE)
target_include_directories(kestrum_push INTERFACE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(kestrum_push INTERFACE kestrum_platform)
