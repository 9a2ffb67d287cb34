# Configures the Android device presets (android-arm64-v8a, android-armeabi-v7a,
# android-x86_64) through the NDK's toolchain file when ANDROID_NDK names an NDK; without one
# it says "skipped: no NDK", which ctest counts as skipped. Arguments:
# -DSOURCE_DIR= -DWORK_DIR=.
set(toolchain "$ENV{ANDROID_NDK}/build/cmake/android.toolchain.cmake")
if("$ENV{ANDROID_NDK}" STREQUAL "" OR NOT EXISTS "${toolchain}")
  message("skipped: no NDK (set ANDROID_NDK to an NDK's folder)")
  return()
endif()
foreach(abi arm64-v8a armeabi-v7a x86_64)
  execute_process(COMMAND ${CMAKE_COMMAND} --preset android-${abi} -B ${WORK_DIR}/android-${abi}
    WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the preset android-${abi} does not configure:\n${out}")
  endif()
  message(STATUS "android-${abi} configures")
endforeach()
