# The test doubles of the services, kept out of the real libraries: FakeHttp, the in-memory
# store, the scripted push client and the recording system. The unit tests link them, and
# so does the driver, whose device is simulated.
add_library(kestrum_test_doubles STATIC
  ${CMAKE_CURRENT_LIST_DIR}/http/fake_http.cpp
  ${CMAKE_CURRENT_LIST_DIR}/push/scripted_push.cpp
  ${CMAKE_CURRENT_LIST_DIR}/store/memory_store.cpp
)
target_include_directories(kestrum_test_doubles PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(kestrum_test_doubles PUBLIC kestrum_http kestrum_push kestrum_system
  PRIVATE kestrum_warnings)
