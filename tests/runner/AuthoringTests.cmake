# The author's side of the runner: its command line (help per command, --version, the
# reason and the nearest name of a usage error, --opt=value), a game that raises an error
# during a frame (exit status 12, or 0 with --keep-going), the launch configuration's key
# warnings, the game's own warnings on stderr, pictures at chosen moments, the frame
# summary, `playdock new`, and `run --watch` relaunching on a change.
#
# FailingGame lives in a workspace of its own, beside the framework's resources.
set(AUTHOR_WORKSPACE ${RUNNER_DATA}/workspace)
file(MAKE_DIRECTORY ${AUTHOR_WORKSPACE}/src)
file(CREATE_LINK ${PLAYDOCK_RESOURCE_DIR} ${AUTHOR_WORKSPACE}/res SYMBOLIC)
playdock_add_game_package(FailingGame SOURCES plugins/FailingGame.cpp
  OUTPUT_DIRECTORY ${AUTHOR_WORKSPACE}/FailingGame)
configure_file(data/runner/FailingGame.json ${AUTHOR_WORKSPACE}/FailingGame/config.json COPYONLY)
add_dependencies(playdock FailingGame)

# Case fields: name | arguments | exit status | text expected on stdout or stderr
set(P "${PLAYDOCK_TARGET_RUN}$<TARGET_FILE:playdock>")
set(FAILING "env PLAYDOCK_WORKSPACE=${AUTHOR_WORKSPACE} ${P} run --module FailingGame")
set(SHOT_AT ${RUNNER_DATA}/shot-at.png)
set(NEW_SCRIPT ${RUNNER_DATA}/new-script)
set(AUTHOR_CASES
  "run-help|${P} run --help|0|--screenshot-at"
  "decode-help|${P} decode --help|0|Usage: playdock decode"
  "scene-help|${P} scene render --help|0|--out"
  "skeleton-help|${P} skeleton render --help|0|--scale"
  "version|${P} --version|0|(libplaydock [0-9.]*, build [0-9a-f]"
  "mistyped-option|${P} run --secnds 2|2|unknown option '--secnds' for 'run' (did you mean '--seconds'?)"
  "mistyped-command|${P} rnu|2|unknown command 'rnu' (did you mean 'run'?)"
  "bad-value|${P} run --seconds=-1|2|--seconds: expected a number of seconds, 0 or more, got '-1'"
  "option-equals|${P} run --seconds=0.5 --log-level=ERROR|0|executeCommand"
  "zoom-without-window|${P} run --zoom 2|2|--zoom requires --window"
  "watch-in-simulated-time|${P} run --watch --seconds 1|2|--seconds excludes --watch"
  "game-error|${FAILING} --seconds 1 --quiet|12|the game raised an error 1 time during the run, first: the ball fell off the table"
  "keep-going|${FAILING} --seconds 1 --quiet --keep-going|0|the ball fell off the table"
  "unknown-key|${FAILING} --seconds 0 --keep-going|0|unknown key \"ai_entry_visibel\" (did you mean 'ai_entry_visible'?)"
  "key-type|${FAILING} --seconds 0 --keep-going|0|\"width\" should be a number, not \"640\""
  "module-hint|${P} run --module DemoI --seconds 0|3|has the packages CountingGame, DemoIP, HelloMessages, HelloNetwork, HelloSound (did you mean 'DemoIP'?)"
  "frame-summary|${P} run --seconds 1|0|30 frames, mean "
  "game-warning|${P} run --seconds 0.1 --quiet|0|playdock: WARN: ProtoManager:initData:protoCodec not exist"
  "screenshot-at|rm -f ${SHOT_AT} && ${P} run --seconds 1 --quiet --screenshot-at 0.5:${SHOT_AT} && test -s ${SHOT_AT} && echo saved|0|saved"
  "new-script|rm -rf ${NEW_SCRIPT} && ${P} new Starry --script --dir ${NEW_SCRIPT} >/dev/null && ${P} run --config ${NEW_SCRIPT}/Starry/config.json --seconds 1|0|load_success"
  "new-kinds|${P} new Starry --script --native|2|--native excludes --script")
# The expected text is matched with its single quotes as any character, since the shell
# line quotes it.
foreach(author_case ${AUTHOR_CASES})
  playdock_case_fields("${author_case}" name arguments status expected)
  string(REPLACE "'" "." expected "${expected}")
  add_test(NAME playdock_author_${name}
    COMMAND sh -c "out=$(${arguments} 2>&1); status=$?; printf '%s\\n' \"$out\" | tail -5; test $status -eq ${status} && printf '%s' \"$out\" | grep -q -- '${expected}'"
    WORKING_DIRECTORY /)
endforeach()

# --quiet leaves stdout without host calls.
add_test(NAME playdock_author_quiet
  COMMAND sh -c "test -z \"$(${P} run --seconds 1 --quiet 2>/dev/null)\""
  WORKING_DIRECTORY /)

# `run --watch`: a description saved broken fails the relaunch and the runner waits; saved
# whole again, the game relaunches (tests/runner/watch-reload.sh).
add_test(NAME playdock_author_watch_reload
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/runner/watch-reload.sh ${RUNNER_DATA}/watch
  WORKING_DIRECTORY /)
set_tests_properties(playdock_author_watch_reload PROPERTIES TIMEOUT 60 ENVIRONMENT
  "PLAYDOCK=$<TARGET_FILE:playdock>;PLAYDOCK_TARGET_RUN=${PLAYDOCK_TARGET_RUN};PLAYDOCK_RESOURCES=${PLAYDOCK_RESOURCE_DIR};PLAYDOCK_EXAMPLES=${PROJECT_BINARY_DIR}/examples")

# `playdock scene` takes the visible size of the canvas the loader keeps: of two canvases
# before the camera node, the second (1000 x 500, read from the PNG's header), not the
# first nor one after the camera.
set(TWO_CANVASES_SHOT ${RUNNER_DATA}/two-canvases.png)
add_test(NAME playdock_author_scene_loader_canvas
  COMMAND sh -c "rm -f ${TWO_CANVASES_SHOT} && ${P} scene render ${PROJECT_SOURCE_DIR}/tests/data/runner/two-canvases.json --out ${TWO_CANVASES_SHOT} 2>/dev/null && test \"$(od -An -tu1 -j16 -N8 ${TWO_CANVASES_SHOT} | tr -s ' ')\" = ' 0 0 3 232 0 0 1 244'"
  WORKING_DIRECTORY /)

# The window's own keys under Xvfb: F12 saves what it shows into the working folder, F5
# relaunches the game by hand (tests/runner/window-keys.sh).
set(KEYS_FOLDER ${RUNNER_DATA}/window-keys)
add_test(NAME playdock_author_window_keys
  COMMAND sh -c "PLAYDOCK=$<TARGET_FILE:playdock> PLAYDOCK_TARGET_RUN='${PLAYDOCK_TARGET_RUN}' PLAYDOCK_AUDIO=off ${XVFB} ${CMAKE_CURRENT_SOURCE_DIR}/runner/window-keys.sh ${KEYS_FOLDER} && test -s ${KEYS_FOLDER}/playdock-1.png && grep -q 'the relaunch key: relaunching' ${KEYS_FOLDER}/out")
set_tests_properties(playdock_author_window_keys PROPERTIES
  RESOURCE_LOCK xvfb TIMEOUT 120 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
