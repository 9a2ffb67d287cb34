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
  "memory|-|android|3|memory.jsonl")
foreach(transcript_case ${TRANSCRIPT_CASES})
  string(REPLACE "|" ";" fields "${transcript_case}")
  list(GET fields 0 name)
  list(GET fields 1 config)
  list(GET fields 2 host)
  list(GET fields 3 seconds)
  list(GET fields 4 script)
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
    COMMAND sh -c "rm -rf ${data} && XDG_DATA_HOME=${data} PLAYDOCK_AUDIO=off $<TARGET_FILE:playdock> run ${arguments} --expect ${TRANSCRIPT_DIR}/${name}.jsonl >/dev/null"
    WORKING_DIRECTORY /)
endforeach()

# A run that differs from its transcript exits with 8 and names the first difference; a
# malformed host script exits with 9 and names its line.
set(RUNNER_DATA ${CMAKE_BINARY_DIR}/tests/runner)
file(WRITE ${RUNNER_DATA}/other-transcript.jsonl "{\"t\": 0, \"dir\": \"out\"}\n")
file(WRITE ${RUNNER_DATA}/malformed-host.jsonl "# a comment\n{\"at\": 1, \"tap\": [1]}\n")
add_test(NAME playdock_transcript_difference
  COMMAND sh -c "PLAYDOCK_AUDIO=off $<TARGET_FILE:playdock> run --host android --seconds 0.5 --expect ${RUNNER_DATA}/other-transcript.jsonl 2>&1 >/dev/null | grep -q 'differs at record 1, at /answer'; test $? -eq 0 && PLAYDOCK_AUDIO=off $<TARGET_FILE:playdock> run --host android --seconds 0.5 --expect ${RUNNER_DATA}/other-transcript.jsonl >/dev/null 2>&1; test $? -eq 8"
  WORKING_DIRECTORY /)
add_test(NAME playdock_host_script_malformed
  COMMAND sh -c "$<TARGET_FILE:playdock> run --seconds 1 --host-script ${RUNNER_DATA}/malformed-host.jsonl 2>&1 >/dev/null | grep -q 'line 2: \"tap\" must be' && { $<TARGET_FILE:playdock> run --seconds 1 --host-script ${RUNNER_DATA}/malformed-host.jsonl >/dev/null 2>&1; test $? -eq 9; }"
  WORKING_DIRECTORY /)
