# libplaydock.so: the framework and the engine as one shared library, the form in which
# hosts and game packages use playdock, and its installed CMake package:
#
#   find_package(playdock 1 REQUIRED)
#   target_link_libraries(my_host PRIVATE playdock::playdock)      # a host
#   playdock_add_host(my_host SOURCES main.c)                      # the same, in one line
#   playdock_add_game_package(MyGame SOURCES src/MyGame.cpp)       # a game package
#   ${playdock_RESOURCE_DIR}                                       # share/playdock/res
#
# The host glue joins the same export set where it is built: playdock::playdock_android
# (platform/android) and playdock::playdock_ios (platform/ios).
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
  protobuf::libprotobuf simdjson::simdjson PkgConfig::LUA Threads::Threads ${CMAKE_DL_LIBS})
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

# The framework's resources and the common package a launch's "common" names: the files of
# res/, the compiled descriptor set and the counter font with its licence, which the build
# generates, under share/playdock/res; an empty share/playdock/src beside them.
set(PLAYDOCK_INSTALL_COMMON_DIR ${CMAKE_INSTALL_DATADIR}/playdock)
set(PLAYDOCK_INSTALL_RESOURCE_DIR ${PLAYDOCK_INSTALL_COMMON_DIR}/res)
install(DIRECTORY DESTINATION ${PLAYDOCK_INSTALL_COMMON_DIR}/src)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/res/ DESTINATION ${PLAYDOCK_INSTALL_RESOURCE_DIR})
install(FILES ${PLAYDOCK_RESOURCE_DIR}/coin/din-bold.ttf ${PLAYDOCK_RESOURCE_DIR}/coin/din-bold.LICENSE
  DESTINATION ${PLAYDOCK_INSTALL_RESOURCE_DIR}/coin)
if(PLAYDOCK_DESCRIPTOR_SET)
  install(FILES ${PLAYDOCK_DESCRIPTOR_SET} DESTINATION ${PLAYDOCK_INSTALL_RESOURCE_DIR}/proto)
endif()

# Built inside a host's build (add_subdirectory), the host sees the same variable that the
# installed package sets: the build tree's resource folder.
if(NOT PROJECT_IS_TOP_LEVEL)
  set(playdock_RESOURCE_DIR ${PLAYDOCK_RESOURCE_DIR} PARENT_SCOPE)
endif()

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/playdockConfig.cmake.in
  ${PROJECT_BINARY_DIR}/playdockConfig.cmake INSTALL_DESTINATION ${PLAYDOCK_CMAKE_DIR}
  PATH_VARS PLAYDOCK_INSTALL_RESOURCE_DIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/playdockConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/playdockConfig.cmake
  ${PROJECT_BINARY_DIR}/playdockConfigVersion.cmake
  ${PROJECT_SOURCE_DIR}/cmake/playdockGamePackage.cmake
  ${PROJECT_SOURCE_DIR}/cmake/playdockHost.cmake
  DESTINATION ${PLAYDOCK_CMAKE_DIR})
