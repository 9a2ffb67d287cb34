# `playdock skeleton` on the hand-made IK leg (thigh and shin of 50 reaching a goal 60
# below the hip): after the animation keys the IK mix up to 1, the knee lies at (-40, -30)
# and the step event has fired; in the setup pose the leg hangs straight. A picture of the
# pose, a load failure with the reader's reason, and a usage error.
set(SKELETON_DATA ${PROJECT_SOURCE_DIR}/tests/data/skeleton)
set(SKELETON_LEG "${SKELETON_DATA}/leg-ik.json ${SKELETON_DATA}/arm.atlas")
add_test(NAME playdock_skeleton_info_posed
  COMMAND sh -c "${PLAYDOCK_TARGET_RUN}$<TARGET_FILE:playdock> skeleton info ${SKELETON_LEG} --animation reach --time 1 | tr -d ' \\n' | grep -Eq '\"name\":\"shin\",\"parent\":\"thigh\",\"worldX\":-(40\\.0|39\\.99)[0-9e-]*,\"worldY\":-(30\\.0|29\\.99)[0-9e-]*\\}.*\"events\":\\[\\{\"name\":\"step\",\"time\":0\\.25\\}\\]'"
  WORKING_DIRECTORY /)
add_test(NAME playdock_skeleton_info_setup
  COMMAND sh -c "${PLAYDOCK_TARGET_RUN}$<TARGET_FILE:playdock> skeleton info ${SKELETON_LEG} | tr -d ' \\n' | grep -Eq '\"name\":\"shin\",\"parent\":\"thigh\",\"worldX\":[0-9.e-]*,\"worldY\":-50\\.0'"
  WORKING_DIRECTORY /)
set(SKELETON_SHOT ${RUNNER_DATA}/skeleton.png)
add_test(NAME playdock_skeleton_render
  COMMAND sh -c "rm -f ${SKELETON_SHOT} && ${PLAYDOCK_TARGET_RUN}$<TARGET_FILE:playdock> skeleton render ${SKELETON_DATA}/arm.skel ${SKELETON_DATA}/arm.atlas --size 200x150 --at 50,50 --out ${SKELETON_SHOT} && test -s ${SKELETON_SHOT}"
  WORKING_DIRECTORY /)
file(WRITE ${RUNNER_DATA}/bad-ik.json
  "{\"bones\": [{\"name\": \"root\"}], \"ik\": [{\"name\": \"leg\", \"bones\": [\"knee\"], \"target\": \"root\"}]}")
add_test(NAME playdock_skeleton_invalid
  COMMAND sh -c "${PLAYDOCK_TARGET_RUN}$<TARGET_FILE:playdock> skeleton info ${RUNNER_DATA}/bad-ik.json ${SKELETON_DATA}/arm.atlas 2>&1 >/dev/null | grep -q 'IK constraint \"leg\": unknown bone \"knee\"'; test $? -eq 0 && { ${PLAYDOCK_TARGET_RUN}$<TARGET_FILE:playdock> skeleton info ${RUNNER_DATA}/bad-ik.json ${SKELETON_DATA}/arm.atlas >/dev/null 2>&1; test $? -eq 8; }"
  WORKING_DIRECTORY /)
add_test(NAME playdock_skeleton_usage
  COMMAND sh -c "${PLAYDOCK_TARGET_RUN}$<TARGET_FILE:playdock> skeleton render ${SKELETON_LEG} 2>/dev/null; test $? -eq 2"
  WORKING_DIRECTORY /)
