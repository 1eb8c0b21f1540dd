# The secure store against real files in a temporary folder. The process tests (a writer
# killed mid-run, a silent keyring) spawn children and sockets, so they skip the sanitizer pass.
pkg_check_modules(KESTRUM_STORE_TEST_SQLITE REQUIRED IMPORTED_TARGET sqlite3)

add_executable(store_tests
  ${CMAKE_CURRENT_LIST_DIR}/store/file_store_test.cpp
)
target_include_directories(store_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(store_tests PRIVATE kestrum_store kestrum_test_process PkgConfig::KESTRUM_STORE_TEST_SQLITE
  GTest::gtest_main kestrum_warnings)
gtest_discover_tests(store_tests NO_PRETTY_VALUES PROPERTIES LABELS unit DISCOVERY_TIMEOUT 60)

# Faults injected below SQLite (a pass-through VFS), shared by the fault and process tests.
add_library(kestrum_store_faults STATIC ${CMAKE_CURRENT_LIST_DIR}/store/fault_vfs.cpp)
target_include_directories(kestrum_store_faults PUBLIC ${CMAKE_CURRENT_LIST_DIR}/store)
target_link_libraries(kestrum_store_faults PUBLIC PkgConfig::KESTRUM_STORE_TEST_SQLITE
  PRIVATE kestrum_warnings)

add_executable(store_fault_tests ${CMAKE_CURRENT_LIST_DIR}/store/store_fault_test.cpp)
target_link_libraries(store_fault_tests PRIVATE kestrum_store kestrum_store_faults
  kestrum_test_process GTest::gtest_main kestrum_warnings)
gtest_discover_tests(store_fault_tests NO_PRETTY_VALUES PROPERTIES LABELS unit DISCOVERY_TIMEOUT 60)

add_executable(store_process_tests
  ${CMAKE_CURRENT_LIST_DIR}/store/store_process_test.cpp
)
target_include_directories(store_process_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(store_process_tests PRIVATE kestrum_store kestrum_store_faults
  kestrum_test_process GTest::gtest_main kestrum_warnings)
gtest_discover_tests(store_process_tests NO_PRETTY_VALUES PROPERTIES LABELS slow DISCOVERY_TIMEOUT 60)
