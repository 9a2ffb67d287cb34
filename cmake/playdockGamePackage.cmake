# playdock_add_game_package(<name> SOURCES <file>... [OUTPUT_DIRECTORY <dir>] [NO_PREFIX]
# [LINKED]): a game package built as a plugin that playdock opens at run time: the shared
# module lib<name>.so (<name>.so with NO_PREFIX) in OUTPUT_DIRECTORY (default: the current
# binary folder). A launch finds it as <search path>/<name>/lib<name>.so, so install or copy
# it into a folder named after the game, next to its resources. It compiles against the
# game-facing headers and takes the framework from libplaydock.so.
#
# With LINKED it is a static library instead, for a host program that links it (iOS, where
# an app opens no plugin): its sources announce the package with
# PLAYDOCK_LINKED_GAME_PACKAGE (game/GamePackages.h) instead of PLAYDOCK_GAME_PLUGIN, and
# the host calls that function before the first launch.
function(playdock_add_game_package name)
  cmake_parse_arguments(PARSE_ARGV 1 GAME "NO_PREFIX;LINKED" "OUTPUT_DIRECTORY" "SOURCES")
  if(NOT GAME_SOURCES)
    message(FATAL_ERROR "playdock_add_game_package(${name}): no SOURCES given")
  endif()
  if(GAME_LINKED)
    add_library(${name} STATIC ${GAME_SOURCES})
    target_link_libraries(${name} PUBLIC playdock::playdock)
  else()
    add_library(${name} MODULE ${GAME_SOURCES})
    target_link_libraries(${name} PRIVATE playdock::playdock)
    # The package exports its entry alone (declared visible): the loader binds none of
    # the package's own symbols when it opens it.
    set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden
      VISIBILITY_INLINES_HIDDEN ON)
  endif()
  set_target_properties(${name} PROPERTIES CXX_STANDARD 20 CXX_STANDARD_REQUIRED ON)
  if(GAME_OUTPUT_DIRECTORY)
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${GAME_OUTPUT_DIRECTORY}
      ARCHIVE_OUTPUT_DIRECTORY ${GAME_OUTPUT_DIRECTORY})
  endif()
  if(GAME_NO_PREFIX)
    set_target_properties(${name} PROPERTIES PREFIX "")
  endif()
endfunction()
