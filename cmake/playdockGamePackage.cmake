# playdock_add_game_package(<name> SOURCES <file>... [OUTPUT_DIRECTORY <dir>] [NO_PREFIX]):
# a game package built as a plugin that playdock opens at run time: the shared module
# lib<name>.so (<name>.so with NO_PREFIX) in OUTPUT_DIRECTORY (default: the current binary
# folder). A launch finds it as <search path>/<name>/lib<name>.so, so install or copy it
# into a folder named after the game, next to its resources. It compiles against the
# game-facing headers and takes the framework from libplaydock.so.
function(playdock_add_game_package name)
  cmake_parse_arguments(PARSE_ARGV 1 GAME "NO_PREFIX" "OUTPUT_DIRECTORY" "SOURCES")
  if(NOT GAME_SOURCES)
    message(FATAL_ERROR "playdock_add_game_package(${name}): no SOURCES given")
  endif()
  add_library(${name} MODULE ${GAME_SOURCES})
  target_link_libraries(${name} PRIVATE playdock::playdock)
  set_target_properties(${name} PROPERTIES CXX_STANDARD 20 CXX_STANDARD_REQUIRED ON)
  if(GAME_OUTPUT_DIRECTORY)
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${GAME_OUTPUT_DIRECTORY})
  endif()
  if(GAME_NO_PREFIX)
    set_target_properties(${name} PROPERTIES PREFIX "")
  endif()
endfunction()
