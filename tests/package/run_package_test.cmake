# The installed package from outside: installs the build tree into a fresh prefix, builds
# the tiny host and the tiny game package against it with their own CMake projects, and
# runs a launch with it and with the installed runner. Arguments: -DBUILD_DIR= -DWORK_DIR=
# -DSOURCE_DIR= [-DEXTRA_FLAGS=] [-DTOOLCHAIN_FILE= -DEMULATOR=] (a cross build: the tiny
# projects use its toolchain and its programs run through the emulator).
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

# Runs a command; stops the test with its output when it fails.
function(step)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): ${ARGN}\n${out}")
  endif()
  message(STATUS "${out}")
endfunction()

step(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
# The framework's private headers stay out of the installed tree.
file(GLOB_RECURSE private_headers ${prefix}/include/playdock/cxx/*/internal/*.h
  ${prefix}/include/playdock/cxx/LaunchOutcome.h)
if(private_headers)
  message(FATAL_ERROR "private headers installed: ${private_headers}")
endif()
set(cross_options)
if(TOOLCHAIN_FILE)
  set(cross_options -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE})
endif()
foreach(project host game)
  step(${CMAKE_COMMAND} -S ${SOURCE_DIR}/${project} -B ${WORK_DIR}/${project} -G Ninja
    ${cross_options} -DCMAKE_PREFIX_PATH=${prefix} "-DCMAKE_C_FLAGS=${EXTRA_FLAGS}"
    "-DCMAKE_CXX_FLAGS=${EXTRA_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${EXTRA_FLAGS}"
    "-DCMAKE_MODULE_LINKER_FLAGS=${EXTRA_FLAGS}")
  step(${CMAKE_COMMAND} --build ${WORK_DIR}/${project})
endforeach()
step(${EMULATOR} ${WORK_DIR}/host/tiny_host ${WORK_DIR}/game ${prefix}/share/playdock)

# The installed runner: the launcher prints its usage alone and finds the runner module in
# <prefix>/lib, whose run of the tiny game from the installed workspace enters its scene.
step(${EMULATOR} ${prefix}/bin/playdock --help)
file(WRITE ${WORK_DIR}/tiny.json
  "{\"mainScript\": \"TinyManager\", \"path\": \"${WORK_DIR}/game/TinyGame\"}")
execute_process(COMMAND ${EMULATOR} ${prefix}/bin/playdock run --config ${WORK_DIR}/tiny.json --seconds 0.1
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT result EQUAL 0 OR NOT out MATCHES "\"cmd\":\"load_success\"")
  message(FATAL_ERROR "the installed runner failed (${result}):\n${out}")
endif()
