# playdock_add_host(<name> SOURCES <file>... [LIBRARIES <lib>...]): a program that hosts
# game packages through the C interface, linked to libplaydock.so as a host app is (the
# same function in the build tree, after add_subdirectory and in the installed package).
function(playdock_add_host name)
  cmake_parse_arguments(HOST "" "" "SOURCES;LIBRARIES" ${ARGN})
  if(NOT HOST_SOURCES)
    message(FATAL_ERROR "playdock_add_host(${name}): no SOURCES given")
  endif()
  add_executable(${name} ${HOST_SOURCES})
  target_link_libraries(${name} PRIVATE playdock::playdock ${HOST_LIBRARIES})
endfunction()
