# Golden transcripts of the scripted host: each case runs `playdock run` with a host, a
# script and a configuration, and compares every host call with the stored transcript in
# tests/runner/transcripts/<name>.jsonl (the first difference is printed on failure). To
# write a golden file anew after a deliberate change, run the case's command with
# `--transcript <file>` in place of `--expect <file>` and review the difference.
#
# Case fields: name | launch configuration ("-" for DemoIP's own) | host | seconds | script
set(TRANSCRIPT_DIR ${CMAKE_CURRENT_SOURCE_DIR}/runner/transcripts)
set(HOST_SCRIPT_DIR ${CMAKE_CURRENT_SOURCE_DIR}/runner/hosts)
set(TRANSCRIPT_WORKSPACE ${CMAKE_BINARY_DIR}/examples)
set(TRANSCRIPT_CASES
  "demoip-android|-|android|1|-"
  "demoip-ios|-|ios|1|-"
  "pause-resume|${CMAKE_BINARY_DIR}/tests/runner/ai-entry.json|android|8|pause-resume.jsonl"
  "report-in-time|-|ios|2|report-in-time.jsonl"
  "report-late|-|android|4|report-late.jsonl"
  "memory|-|android|3|memory.jsonl"
  "relaunch-back|-|android|3.5|relaunch-back.jsonl")
# The same cases run a second time in a workspace whose DemoIP is its Lua twin
# (tests/scripted/DemoIP: the same scenes and calls as scripts): the native and the script
# package must give the same transcripts, host call for host call. The feature examples
# HelloMessages and HelloSound have twins there too (see the example cases below).
set(SCRIPTED_WORKSPACE ${CMAKE_BINARY_DIR}/tests/scripted-workspace)
file(MAKE_DIRECTORY ${SCRIPTED_WORKSPACE}/src)
file(CREATE_LINK ${PLAYDOCK_RESOURCE_DIR} ${SCRIPTED_WORKSPACE}/res SYMBOLIC)
file(GLOB_RECURSE SCRIPTED_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/scripted/*)
foreach(script_file ${SCRIPTED_SOURCES})
  file(RELATIVE_PATH relative ${CMAKE_CURRENT_SOURCE_DIR}/scripted ${script_file})
  configure_file(${script_file} ${SCRIPTED_WORKSPACE}/${relative} COPYONLY)
endforeach()
foreach(package DemoIP HelloSound)
  file(CREATE_LINK ${CMAKE_BINARY_DIR}/examples/${package}/res ${SCRIPTED_WORKSPACE}/${package}/res
    SYMBOLIC)
endforeach()
foreach(transcript_case ${TRANSCRIPT_CASES})
  playdock_case_fields("${transcript_case}" name config host seconds script)
  set(arguments "--host ${host} --seconds ${seconds}")
  if(NOT config STREQUAL "-")
    string(APPEND arguments " --config ${config}")
  endif()
  if(NOT script STREQUAL "-")
    string(APPEND arguments " --host-script ${HOST_SCRIPT_DIR}/${script}")
  endif()
  # The writable folder lies in the workspace, so that its paths are written the same on
  # every machine.
  set(data ${TRANSCRIPT_WORKSPACE}/.transcript-${name})
  add_test(NAME playdock_transcript_${name}
    COMMAND sh -c "rm -rf ${data} && XDG_DATA_HOME=${data} PLAYDOCK_AUDIO=off ${PLAYDOCK_TARGET_RUN}$<TARGET_FILE:playdock> run ${arguments} --expect ${TRANSCRIPT_DIR}/${name}.jsonl >/dev/null"
    WORKING_DIRECTORY /)
  set(data ${SCRIPTED_WORKSPACE}/.transcript-${name})
  add_test(NAME playdock_transcript_script_${name}
    COMMAND sh -c "rm -rf ${data} && XDG_DATA_HOME=${data} PLAYDOCK_WORKSPACE=${SCRIPTED_WORKSPACE} PLAYDOCK_AUDIO=off ${PLAYDOCK_TARGET_RUN}$<TARGET_FILE:playdock> run ${arguments} --expect ${TRANSCRIPT_DIR}/${name}.jsonl >/dev/null"
    WORKING_DIRECTORY /)
endforeach()

# A run that differs from its transcript exits with 9 and names the first difference; a
# malformed host script exits with 10 and names its line.
set(RUNNER_DATA ${CMAKE_BINARY_DIR}/tests/runner)
file(WRITE ${RUNNER_DATA}/other-transcript.jsonl "{\"t\": 0, \"dir\": \"out\"}\n")
file(WRITE ${RUNNER_DATA}/malformed-host.jsonl "# a comment\n{\"at\": 1, \"tap\": [1]}\n")
add_test(NAME playdock_transcript_difference
  COMMAND sh -c "PLAYDOCK_AUDIO=off ${PLAYDOCK_TARGET_RUN}$<TARGET_FILE:playdock> run --host android --seconds 0.5 --expect ${RUNNER_DATA}/other-transcript.jsonl 2>&1 >/dev/null | grep -q 'differs at record 1, at /answer'; test $? -eq 0 && PLAYDOCK_AUDIO=off ${PLAYDOCK_TARGET_RUN}$<TARGET_FILE:playdock> run --host android --seconds 0.5 --expect ${RUNNER_DATA}/other-transcript.jsonl >/dev/null 2>&1; test $? -eq 9"
  WORKING_DIRECTORY /)
add_test(NAME playdock_host_script_malformed
  COMMAND sh -c "${PLAYDOCK_TARGET_RUN}$<TARGET_FILE:playdock> run --seconds 1 --host-script ${RUNNER_DATA}/malformed-host.jsonl 2>&1 >/dev/null | grep -q 'line 2: \"tap\" must be' && { ${PLAYDOCK_TARGET_RUN}$<TARGET_FILE:playdock> run --seconds 1 --host-script ${RUNNER_DATA}/malformed-host.jsonl >/dev/null 2>&1; test $? -eq 10; }"
  WORKING_DIRECTORY /)

# The typed-message inspector: an envelope made by `encode` decodes to the same message;
# a "receive_message" parameter and a desktop console line of "send_message" name their
# party; a target's inner message is decoded by the name given; what does not fit exits
# with 8 and names the field or the byte; options that make no sense exit with 2.
# Case fields: name | arguments | exit status | text expected on stdout or stderr
set(ROLE_ACTION nimbra.h5.send.tdx.H5To2dxRoleActionMessage)
set(GAME_STATE_ENVELOPE CAESAwoBZw==)
set(INSPECTOR_CASES
  "round-trip|decode --source h5 $(${PLAYDOCK_TARGET_RUN}$<TARGET_FILE:playdock> encode ${ROLE_ACTION} '{\"role_id\":\"ann\",\"action\":2}')|0|\"message\":{\"action\":2,\"role_id\":\"ann\"}"
  "typed-names|encode ${ROLE_ACTION} '{}'|0|CAY="
  "receive-parameter|decode '{\"type\":2,\"payload\":\"CAYSBwoDYW5uEAI=\",\"messageId\":\"m1\"}'|0|\"messageId\":\"m1\",\"party\":\"h5\",\"type\":6,\"typeName\":\"H5_TO_2DX_ROLE_ACTION\""
  "send-line|decode 'executeCommand\t{\"cmd\":\"send_message\",\"params\":\"{\\\"type\\\":1,\\\"subType\\\":1,\\\"payload\\\":\\\"${GAME_STATE_ENVELOPE}\\\"}\"}'|0|\"direction\":\"target\",\"envelopeType\":\"nimbra.tdx.send.native.Nimbra2dxToNativeMessage\",\"party\":\"native\",\"payloadBytes\":3"
  "target-inner|decode --target native --inner Nimbra2dxToNativeGameStateMessage ${GAME_STATE_ENVELOPE}|0|\"message\":{\"game_id\":\"g\"}"
  "parameter|encode --parameter nimbra.common.NimbraStartPhonemesMessage '{}'|0|{\"payload\":\"CAU=\",\"type\":1}"
  "truncated|decode --source h5 CAYSA2Fubh|8|first fault at byte 0, undeclared field 12"
  "not-base64|decode --source h5 'C{Y='|8|the data is not Base64 text"
  "wrong-field|encode ${ROLE_ACTION} '{\"role_id\":5}'|8|expects string, got the number 5"
  "no-source|encode nimbra.h5.send.tdx.Nope '{}'|8|no source has the message type"
  "unknown-party|decode --target mars x|2|--target: expected native, h5, creator or server, got"
  "two-directions|decode --source h5 --target h5 x|2|--source excludes --target")
foreach(inspector_case ${INSPECTOR_CASES})
  playdock_case_fields("${inspector_case}" name arguments status expected)
  add_test(NAME playdock_message_${name}
    COMMAND sh -c "out=$(${PLAYDOCK_TARGET_RUN}$<TARGET_FILE:playdock> ${arguments} 2>&1); status=$?; printf '%s\\n' \"$out\"; test $status -eq ${status} && printf '%s' \"$out\" | grep -qF -- '${expected}'"
    WORKING_DIRECTORY /)
endforeach()

# The window under Xvfb: what the real window shows after 2 s equals the headless frame
# of the same moment (both saved by the same PNG writer); a real pointer click on the
# start button of the half-size window reaches its handler (the night scene enters: a
# second "load_success"); without a display the window fails with its own status.
set(XVFB "xvfb-run -a -s '-screen 0 1600x1000x24'")
set(WINDOW_SHOT ${RUNNER_DATA}/window.png)
set(HEADLESS_SHOT ${RUNNER_DATA}/headless.png)
add_test(NAME playdock_window_screenshot
  COMMAND sh -c "rm -f ${WINDOW_SHOT} ${HEADLESS_SHOT} && PLAYDOCK_AUDIO=off ${PLAYDOCK_TARGET_RUN}$<TARGET_FILE:playdock> run --seconds 2 --screenshot ${HEADLESS_SHOT} >/dev/null && PLAYDOCK_AUDIO=off ${XVFB} ${PLAYDOCK_TARGET_RUN}$<TARGET_FILE:playdock> run --window --seconds 2 --screenshot ${WINDOW_SHOT} >/dev/null 2>&1 && cmp ${HEADLESS_SHOT} ${WINDOW_SHOT}"
  WORKING_DIRECTORY /)
set(CLICK_OUTPUT ${RUNNER_DATA}/window-click.txt)
add_test(NAME playdock_window_click
  COMMAND sh -c "rm -f ${CLICK_OUTPUT} && PLAYDOCK=$<TARGET_FILE:playdock> PLAYDOCK_TARGET_RUN='${PLAYDOCK_TARGET_RUN}' PLAYDOCK_AUDIO=off ${XVFB} ${CMAKE_CURRENT_SOURCE_DIR}/runner/window-click.sh ${CLICK_OUTPUT} && test $(grep -c '\"cmd\":\"load_success\"' ${CLICK_OUTPUT}) -eq 2"
  WORKING_DIRECTORY /)
# The window drawn through GL ES (Mesa's GL ES on Xvfb): what it shows after 2 s is near
# the headless frame (within the GL tolerance), and a click in the half-size GL window
# reaches the start button, the view having taken the window's size.
set(GLES_WINDOW_SHOT ${RUNNER_DATA}/window-gles.png)
add_test(NAME playdock_window_gles_screenshot
  COMMAND sh -c "rm -f ${GLES_WINDOW_SHOT} ${HEADLESS_SHOT}.gles && PLAYDOCK_AUDIO=off ${PLAYDOCK_TARGET_RUN}$<TARGET_FILE:playdock> run --seconds 2 --screenshot ${HEADLESS_SHOT}.gles >/dev/null && PLAYDOCK_AUDIO=off ${XVFB} ${PLAYDOCK_TARGET_RUN}$<TARGET_FILE:playdock> run --window --gles --seconds 2 --screenshot ${GLES_WINDOW_SHOT} >/dev/null 2>&1 && ${PLAYDOCK_TARGET_RUN}$<TARGET_FILE:png_near> ${HEADLESS_SHOT}.gles ${GLES_WINDOW_SHOT}"
  WORKING_DIRECTORY /)
set(GLES_CLICK_OUTPUT ${RUNNER_DATA}/window-gles-click.txt)
add_test(NAME playdock_window_gles_click
  COMMAND sh -c "rm -f ${GLES_CLICK_OUTPUT} && PLAYDOCK=$<TARGET_FILE:playdock> PLAYDOCK_TARGET_RUN='${PLAYDOCK_TARGET_RUN}' PLAYDOCK_WINDOW_OPTIONS=--gles PLAYDOCK_AUDIO=off ${XVFB} ${CMAKE_CURRENT_SOURCE_DIR}/runner/window-click.sh ${GLES_CLICK_OUTPUT} && test $(grep -c '\"cmd\":\"load_success\"' ${GLES_CLICK_OUTPUT}) -eq 2"
  WORKING_DIRECTORY /)
set_tests_properties(playdock_window_gles_screenshot playdock_window_gles_click PROPERTIES
  RESOURCE_LOCK xvfb TIMEOUT 120 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
# SDL's X11 video driver leaves allocations of D-Bus and the X libraries behind at exit,
# in libraries it has unloaded by then; the sanitizer build does not count leaks in these
# two runs (every other run of the runner goes through the same code but the window's).
set_tests_properties(playdock_window_screenshot playdock_window_click PROPERTIES
  RESOURCE_LOCK xvfb TIMEOUT 120 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
add_test(NAME playdock_window_no_display
  COMMAND sh -c "out=$(env -u DISPLAY -u WAYLAND_DISPLAY ${PLAYDOCK_TARGET_RUN}$<TARGET_FILE:playdock> run --window --seconds 1 2>&1 >/dev/null); status=$?; test $status -eq 11 && printf '%s' \"$out\" | grep -q 'cannot open the window: no display'"
  WORKING_DIRECTORY /)

# The feature examples, each run by its golden transcript (examples/<name>/transcript.jsonl)
# with its host script (examples/<name>/host.jsonl).
# Case fields: name | host | seconds
set(EXAMPLE_CASES "HelloMessages|ios|2" "HelloNetwork|android|2" "HelloSound|desktop|3"
  "CountingGame|android|10")
foreach(example_case ${EXAMPLE_CASES})
  playdock_case_fields("${example_case}" name host seconds)
  set(example ${PROJECT_SOURCE_DIR}/examples/${name})
  add_test(NAME playdock_example_${name}
    COMMAND sh -c "PLAYDOCK_AUDIO=off ${PLAYDOCK_TARGET_RUN}$<TARGET_FILE:playdock> run --module ${name} --host ${host} --seconds ${seconds} --host-script ${example}/host.jsonl --expect ${example}/transcript.jsonl >/dev/null"
    WORKING_DIRECTORY /)
endforeach()
# The Lua twins of two examples give the examples' own golden transcripts.
foreach(example_case "HelloMessages|ios|2" "HelloSound|desktop|3")
  playdock_case_fields("${example_case}" name host seconds)
  set(example ${PROJECT_SOURCE_DIR}/examples/${name})
  add_test(NAME playdock_example_script_${name}
    COMMAND sh -c "PLAYDOCK_WORKSPACE=${SCRIPTED_WORKSPACE} PLAYDOCK_AUDIO=off ${PLAYDOCK_TARGET_RUN}$<TARGET_FILE:playdock> run --module ${name} --host ${host} --seconds ${seconds} --host-script ${example}/host.jsonl --expect ${example}/transcript.jsonl >/dev/null"
    WORKING_DIRECTORY /)
endforeach()

# A rule whose reply brings about the command it answers (the host asks "frame_rate", the
# game answers "frame_rate", the rule asks again) goes round once a frame instead of
# holding the frame up: 1 s from 0.5 s on gives about 15 rounds, and the run ends.
file(WRITE ${RUNNER_DATA}/echo-host.jsonl
  "{\"at\": 0.5, \"command\": \"frame_rate\"}\n{\"on\": \"frame_rate\", \"reply\": {\"command\": \"frame_rate\"}}\n")
add_test(NAME playdock_host_reply_loop
  COMMAND sh -c "n=$(${PLAYDOCK_TARGET_RUN}$<TARGET_FILE:playdock> run --seconds 1 --host-script ${RUNNER_DATA}/echo-host.jsonl | grep -c '\"cmd\":\"frame_rate\"'); test $n -ge 14 && test $n -le 16"
  WORKING_DIRECTORY /)
set_tests_properties(playdock_host_reply_loop PROPERTIES TIMEOUT 30)
