# Small helpers so that each folder lists its sources by globbing, and new files need no
# CMake edits.

# playdock_sources(<var> <dir>...): every .cpp below the given folders.
function(playdock_sources out)
  set(found)
  foreach(dir ${ARGN})
    file(GLOB_RECURSE part CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    list(APPEND found ${part})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# playdock_test(<name> <dir> <libs>...): one GoogleTest binary from the .cpp files of a folder.
function(playdock_test name dir)
  playdock_sources(srcs ${dir})
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gmock GTest::gtest_main)
  # Exported symbols give function names in the stack texts of errors.
  target_link_options(${name} PRIVATE -rdynamic)
  target_compile_definitions(${name} PRIVATE
    PLAYDOCK_RESOURCE_DIR="${PLAYDOCK_RESOURCE_DIR}"
    PLAYDOCK_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
    PLAYDOCK_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
endfunction()
