# The installed package from outside: installs the build tree into a fresh prefix, builds
# the tiny host and the tiny game package against it with their own CMake projects, a host
# that links its game package (the iOS way) and a parent project that finds the package,
# and runs a launch with each and with the installed runner. Arguments: -DBUILD_DIR=
# -DWORK_DIR= -DSOURCE_DIR= [-DEXTRA_FLAGS=] [-DHOST_GLUE=<targets the build made>]
# [-DTOOLCHAIN_FILE= -DEMULATOR=] (a cross build: the projects use its toolchain and their
# programs run through the emulator).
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
  ${prefix}/include/playdock/cxx/launch/LaunchOutcome.h
  ${prefix}/include/playdock/cxx/launch/LaunchSequence.h)
if(private_headers)
  message(FATAL_ERROR "private headers installed: ${private_headers}")
endif()
# The coin reward's counter font and its licence are installed with the other resources.
foreach(file din-bold.ttf din-bold.LICENSE)
  if(NOT EXISTS ${prefix}/share/playdock/res/coin/${file})
    message(FATAL_ERROR "share/playdock/res/coin/${file} is not installed")
  endif()
endforeach()
set(cross_options)
if(TOOLCHAIN_FILE)
  set(cross_options -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE})
endif()
foreach(project host game linked parent)
  set(expected)
  if(project STREQUAL "parent")
    set(expected "-DPLAYDOCK_EXPECTED_TARGETS=${HOST_GLUE}")
  endif()
  step(${CMAKE_COMMAND} -S ${SOURCE_DIR}/${project} -B ${WORK_DIR}/${project} -G Ninja
    ${cross_options} -DCMAKE_PREFIX_PATH=${prefix} "-DCMAKE_C_FLAGS=${EXTRA_FLAGS}"
    "-DCMAKE_CXX_FLAGS=${EXTRA_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${EXTRA_FLAGS}"
    "-DCMAKE_MODULE_LINKER_FLAGS=${EXTRA_FLAGS}" ${expected})
  step(${CMAKE_COMMAND} --build ${WORK_DIR}/${project})
endforeach()
step(${EMULATOR} ${WORK_DIR}/host/tiny_host ${WORK_DIR}/game ${prefix}/share/playdock)
# The GNU Objective-C runtime keeps its class tables for the life of the process; the
# leak checker of a sanitizer build leaves them out, as the iOS glue's own tests do.
file(MAKE_DIRECTORY ${WORK_DIR}/no-plugins)
file(WRITE ${WORK_DIR}/objc-runtime.supp "leak:libobjc.so\n")
step(${CMAKE_COMMAND} -E env "LSAN_OPTIONS=suppressions=${WORK_DIR}/objc-runtime.supp"
  ${EMULATOR} ${WORK_DIR}/linked/linked_host ${WORK_DIR}/no-plugins)
step(${EMULATOR} ${WORK_DIR}/parent/parent_host ${prefix}/share/playdock/DemoIP)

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

# A first game from `playdock new`: written by the installed runner, built against the
# installed package with its own CMakeLists.txt, and run from its config.json: its scene
# enters the stage, and no warning about the package's own files or configuration shows.
step(${EMULATOR} ${prefix}/bin/playdock new FirstGame --dir ${WORK_DIR})
step(${CMAKE_COMMAND} -S ${WORK_DIR}/FirstGame -B ${WORK_DIR}/FirstGame/build -G Ninja
  ${cross_options} -DCMAKE_PREFIX_PATH=${prefix} "-DCMAKE_CXX_FLAGS=${EXTRA_FLAGS}"
  "-DCMAKE_MODULE_LINKER_FLAGS=${EXTRA_FLAGS}")
step(${CMAKE_COMMAND} --build ${WORK_DIR}/FirstGame/build)
execute_process(COMMAND ${EMULATOR} ${prefix}/bin/playdock run --config ${WORK_DIR}/FirstGame/config.json
  --seconds 0.5 --screenshot ${WORK_DIR}/FirstGame/shot.png
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0 OR NOT out MATCHES "\"cmd\":\"load_success\"" OR
   err MATCHES "launch configuration:|scene description" OR
   NOT EXISTS ${WORK_DIR}/FirstGame/shot.png)
  message(FATAL_ERROR "the new package did not run (${result}):\n${out}\n${err}")
endif()
