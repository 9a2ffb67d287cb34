# Third-party libraries, all from Debian's packages (scripts/install-deps installs them).
find_package(PkgConfig REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(fmt REQUIRED)
find_package(Protobuf REQUIRED)
find_package(simdjson REQUIRED)
find_package(PNG REQUIRED)
find_package(Freetype REQUIRED)
find_package(Fontconfig REQUIRED)
find_package(pugixml REQUIRED)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(SDL2 IMPORTED_TARGET sdl2)
# Lua 5.4 built as C++ (Debian's liblua5.4-c++): a script error unwinds native frames as
# an exception, so destructors of the bindings' locals run.
pkg_check_modules(LUA REQUIRED IMPORTED_TARGET lua5.4-c++)
find_package(GTest REQUIRED)
if(PLAYDOCK_BENCH)
  find_package(benchmark REQUIRED)
endif()
find_package(Threads REQUIRED)

# protobuf and pugixml are linked statically when Debian's archives are there: as shared
# libraries they cost every process start their symbol lookups (some 3500 for protobuf
# alone, a third of what `playdock --help` took). libpng stays shared: FreeType loads it.
find_package(ZLIB REQUIRED)
# playdock_static_or_shared(<target> <archive name> <shared target> <extra libraries>...):
# an interface target that links the archive (with the extras) or else the shared target.
# The shared target's include folders are read here, not named in a generator expression:
# an imported target is visible only below the folder that found it, and a host's build
# that adds this project as a subdirectory may evaluate the expression elsewhere.
function(playdock_static_or_shared name archive shared)
  find_library(PLAYDOCK_${name}_ARCHIVE NAMES ${archive})
  add_library(${name} INTERFACE)
  if(PLAYDOCK_${name}_ARCHIVE)
    get_target_property(include_dirs ${shared} INTERFACE_INCLUDE_DIRECTORIES)
    if(include_dirs)
      target_include_directories(${name} INTERFACE ${include_dirs})
    endif()
    target_link_libraries(${name} INTERFACE ${PLAYDOCK_${name}_ARCHIVE} ${ARGN})
  else()
    target_link_libraries(${name} INTERFACE ${shared})
  endif()
endfunction()
playdock_static_or_shared(playdock_protobuf libprotobuf.a protobuf::libprotobuf
  ZLIB::ZLIB Threads::Threads)
playdock_static_or_shared(playdock_pugixml libpugixml.a pugixml::pugixml)
