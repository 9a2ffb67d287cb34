# Small helpers so that each folder lists its sources by globbing, and new files need no
# CMake edits.

# PLAYDOCK_TARGET_RUN: what a shell command puts before a program of the build to run it
# here: the cross-compiling emulator and a space, or nothing in a native build. (Tests and
# custom commands that name a target directly get the emulator from CMake itself.)
set(PLAYDOCK_TARGET_RUN "")
if(CMAKE_CROSSCOMPILING_EMULATOR)
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " PLAYDOCK_TARGET_RUN)
  string(APPEND PLAYDOCK_TARGET_RUN " ")
endif()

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
    PLAYDOCK_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    PLAYDOCK_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
endfunction()

# playdock_link_resources(<source> <destination>): a folder in the build tree that shows
# every entry of the source resource folder through a symbolic link, except what the build
# generates (proto/all.pb, the counter font coin/din-bold.*). The folders it generates into
# are made here and their other entries linked one by one, so nothing is written into the
# source tree.
function(playdock_link_resources source destination)
  set(filled proto coin)
  set(patterns ${source}/*)
  foreach(folder ${filled})
    file(MAKE_DIRECTORY ${destination}/${folder})
    list(APPEND patterns ${source}/${folder}/*)
  endforeach()
  file(GLOB entries CONFIGURE_DEPENDS LIST_DIRECTORIES true RELATIVE ${source} ${patterns})
  foreach(entry ${entries})
    if(entry IN_LIST filled OR entry MATCHES "^(proto/all\\.pb|coin/din-bold\\..*)$")
      continue()
    endif()
    file(CREATE_LINK ${source}/${entry} ${destination}/${entry} SYMBOLIC)
  endforeach()
endfunction()

# playdock_add_game_package(<name> SOURCES <file>... [OUTPUT_DIRECTORY <dir>] [NO_PREFIX]):
# a game package plugin linked to libplaydock.so, the same function that the installed
# package gives game authors (cmake/playdockGamePackage.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/playdockGamePackage.cmake)

# playdock_add_program_plugin(<name> SOURCES <file>... [OUTPUT_DIRECTORY <dir>]
# [NO_PREFIX]): a game package plugin for a test program that links the framework
# statically. It holds no framework code and sees only the game-facing headers: the
# program that opens it supplies the framework's symbols.
function(playdock_add_program_plugin name)
  cmake_parse_arguments(PACKAGE "NO_PREFIX" "OUTPUT_DIRECTORY" "SOURCES" ${ARGN})
  add_library(${name} MODULE ${PACKAGE_SOURCES})
  target_include_directories(${name} PRIVATE
    $<TARGET_PROPERTY:playdock_framework,INTERFACE_INCLUDE_DIRECTORIES>
    $<TARGET_PROPERTY:playdock_engine,INTERFACE_INCLUDE_DIRECTORIES>)
  target_link_libraries(${name} PRIVATE nlohmann_json::nlohmann_json)
  if(PACKAGE_OUTPUT_DIRECTORY)
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${PACKAGE_OUTPUT_DIRECTORY})
  endif()
  if(PACKAGE_NO_PREFIX)
    set_target_properties(${name} PROPERTIES PREFIX "")
  endif()
endfunction()

# playdock_add_host(<name> SOURCES <file>... [LIBRARIES <lib>...]): a program linked to
# libplaydock.so as a host app is, the function the installed package gives host teams.
include(${CMAKE_CURRENT_LIST_DIR}/playdockHost.cmake)

# playdock_case_fields(<case> <var>...): the fields of a "a|b|c" test case, in order, into
# the named variables of the caller.
function(playdock_case_fields text)
  string(REPLACE "|" ";" fields "${text}")
  set(index 0)
  foreach(name ${ARGN})
    list(GET fields ${index} value)
    set(${name} "${value}" PARENT_SCOPE)
    math(EXPR index "${index} + 1")
  endforeach()
endfunction()
