# libplaydock.so: the framework and the engine as one shared library, the form in which
# hosts and game packages use playdock, and its installed CMake package:
#
#   find_package(playdock 1 REQUIRED)
#   target_link_libraries(my_host PRIVATE playdock::playdock)      # a host
#   playdock_add_game_package(MyGame SOURCES src/MyGame.cpp)       # a game package
#
# The library exports the C host interface and the game-facing C++ API (see
# cmake/libplaydock.map); its SONAME carries the interface's major version.
set(PLAYDOCK_MAP ${PROJECT_SOURCE_DIR}/cmake/libplaydock.map)
add_library(playdock_shared SHARED
  $<TARGET_OBJECTS:playdock_framework> $<TARGET_OBJECTS:playdock_engine>)
add_library(playdock::playdock ALIAS playdock_shared)
# The dependencies of the two static libraries, as shared libraries: Debian's static
# archives of protobuf and pugixml are not position-independent.
target_link_libraries(playdock_shared PRIVATE fmt::fmt PNG::PNG pugixml::pugixml
  protobuf::libprotobuf simdjson::simdjson Threads::Threads ${CMAKE_DL_LIBS})
target_link_libraries(playdock_shared INTERFACE nlohmann_json::nlohmann_json)
target_link_options(playdock_shared PRIVATE "LINKER:--version-script=${PLAYDOCK_MAP}")
# Calls inside the library to its own exported functions bind at link time, not through
# the symbol lookup of every start (data, type information and virtual tables stay
# interposable, so they remain one copy across the library and game plugins).
target_link_options(playdock_shared PRIVATE "LINKER:-Bsymbolic-functions")
# Every symbol resolved at link time, except in the fuzzing build: clang's sanitizer and
# fuzzer runtimes live in the executable that loads the library.
if(NOT PLAYDOCK_FUZZ)
  target_link_options(playdock_shared PRIVATE "LINKER:--no-undefined")
endif()
target_include_directories(playdock_shared INTERFACE
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/src>
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/engine/include>
  $<INSTALL_INTERFACE:include>
  $<INSTALL_INTERFACE:include/playdock/cxx>)
set_target_properties(playdock_shared PROPERTIES
  OUTPUT_NAME playdock
  VERSION ${PROJECT_VERSION}
  SOVERSION ${PROJECT_VERSION_MAJOR}
  EXPORT_NAME playdock
  LINK_DEPENDS ${PLAYDOCK_MAP})

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
set(PLAYDOCK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/playdock)

install(TARGETS playdock_shared EXPORT playdockTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT playdockTargets NAMESPACE playdock:: DESTINATION ${PLAYDOCK_CMAKE_DIR})
# Headers: the C interface as <playdock/playdock.h>; the game-facing C++ headers of the
# framework (every area's headers but its internal/ ones and the launch outcome, which only
# the C interface reads) and of the engine under include/playdock/cxx, so that
# "game/GameManager.h" and "engine/Node.h" resolve there.
install(FILES ${PROJECT_SOURCE_DIR}/include/playdock/playdock.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/playdock)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/playdock/cxx
  FILES_MATCHING PATTERN "*.h" PATTERN "internal" EXCLUDE PATTERN "capi" EXCLUDE
  PATTERN "LaunchOutcome.h" EXCLUDE PATTERN "LaunchSequence.h" EXCLUDE)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/engine/include/engine
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/playdock/cxx)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/playdockConfig.cmake.in
  ${PROJECT_BINARY_DIR}/playdockConfig.cmake INSTALL_DESTINATION ${PLAYDOCK_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/playdockConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/playdockConfig.cmake
  ${PROJECT_BINARY_DIR}/playdockConfigVersion.cmake
  ${PROJECT_SOURCE_DIR}/cmake/playdockGamePackage.cmake
  DESTINATION ${PLAYDOCK_CMAKE_DIR})
