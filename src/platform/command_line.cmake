# Command lines read with CLI11, whose errors become a value both programs turn into a status.
find_package(CLI11 REQUIRED)
add_library(kestrum_command_line STATIC ${CMAKE_CURRENT_LIST_DIR}/command_line/command_line_exit.cpp)
target_include_directories(kestrum_command_line PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(kestrum_command_line PRIVATE CLI11::CLI11 kestrum_warnings)
