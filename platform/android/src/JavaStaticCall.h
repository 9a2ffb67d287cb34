// The Java static-call route: the C interface's Java callback implemented with JNI. The
// framework names a class (slash or dot form), a static method, its JNI signature and one
// text per String parameter; the route finds the class and the method, calls it with Java
// strings and hands back what it returned (a String as text, a primitive as a number).
//
// A call fails, and is reported, when the class or the method cannot be found, when the
// signature has a parameter that is not a String or does not match the arguments, and
// when the method throws. A pending Java exception never survives the route: it is
// cleared and handed to the failure reporter. Every local reference the route makes is
// deleted before it returns.
#pragma once

#include <jni.h>

#include <cstddef>

#include "playdock/playdock.h"

namespace playdock::android {

// The JNI signature of the failure reporter: class name, method name, signature and the
// Throwable that ended the call (null when the call could not be made at all).
inline constexpr const char* kFailureReporterSignature =
    "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/Throwable;)V";

// What the route needs: the JVM, and the static Java method that failed calls are
// reported to. Without a reporter a failure is described on standard error.
struct JavaRoute {
    JavaVM* vm = nullptr;
    jclass reporterClass = nullptr;  // a global reference
    jmethodID reporterMethod = nullptr;
};

// The route as a playdock_java_static_call_fn; `route` is a JavaRoute*. Must run on a
// thread attached to the JVM (the thread that called into playdock from Java); returns 1
// when the method was called and returned normally, 0 otherwise.
int callJavaStatic(void* route, const char* className, const char* methodName,
                   const char* signature, const char* const* args, size_t argCount,
                   playdock_host_result* result) noexcept;

}  // namespace playdock::android
