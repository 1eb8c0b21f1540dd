# The secure key-value store: the SQLite + libsodium store whose master key lives in the
# user's keyring or a private key file (the interface is secure_store.h alone).
pkg_check_modules(KESTRUM_STORE_DEPS REQUIRED IMPORTED_TARGET sqlite3 libsodium libsecret-1)

add_library(kestrum_store STATIC
  ${CMAKE_CURRENT_LIST_DIR}/store/master_key.cpp
  ${CMAKE_CURRENT_LIST_DIR}/store/sealer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/store/fs_sync.cpp
  ${CMAKE_CURRENT_LIST_DIR}/store/key_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/store/keyring.cpp
  ${CMAKE_CURRENT_LIST_DIR}/store/sqlite_db.cpp
  ${CMAKE_CURRENT_LIST_DIR}/store/file_store.cpp
)
target_include_directories(kestrum_store PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(kestrum_store PUBLIC kestrum_platform
  PRIVATE PkgConfig::KESTRUM_STORE_DEPS kestrum_warnings)
