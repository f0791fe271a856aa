# strider_add_tests(TARGET [DIR folder] [LINK libs...] [SOURCES helpers...]): one GoogleTest
# program of every *_test.cpp in DIR (the calling folder's tests/ by default), so that a new
# test file needs no CMake edit; linked with LINK and registered with CTest test by test.
function(strider_add_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DIR" "LINK;SOURCES")
  if(NOT arg_DIR)
    set(arg_DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${arg_DIR}/*_test.cpp)
  add_executable(${target} ${sources} ${arg_SOURCES})
  target_link_libraries(${target} PRIVATE ${arg_LINK} GTest::gtest_main)
  gtest_discover_tests(${target})
endfunction()
