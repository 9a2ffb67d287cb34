// The native side of org.playdock.PlaydockNative: JNI_OnLoad registers the class's native
// methods and prepares the Java static-call route; each native method turns its Java
// arguments into UTF-8 texts and calls the C interface. start() puts the framework on the
// Android route with this library's JNI route as its Java callback.
#include <dlfcn.h>
#include <jni.h>

#include <optional>
#include <string>

#include "JavaStaticCall.h"
#include "JniStrings.h"
#include "playdock/playdock.h"

namespace playdock::android {

namespace {

constexpr const char* kNativeClass = "org/playdock/PlaydockNative";
constexpr const char* kReporterMethod = "reportJavaCallFailure";

// The one route of this library, filled by JNI_OnLoad.
JavaRoute& route() {
    static JavaRoute installed;
    return installed;
}

// A Java string argument as the C interface takes it: NULL for a Java null.
class TextArgument {
public:
    TextArgument(JNIEnv* env, jstring text) : text_(javaStringText(env, text)) {}
    const char* get() const { return text_ ? text_->c_str() : nullptr; }

private:
    std::optional<std::string> text_;
};

// Runs a native method's body; PLAYDOCK_ERROR when the glue itself runs out of memory.
template <typename Body>
jint guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return PLAYDOCK_ERROR;
    }
}

jint setWritablePath(JNIEnv* env, jclass, jstring path) {
    return guarded([&] { return playdock_set_writable_path(TextArgument(env, path).get()); });
}

jint start(JNIEnv*, jclass, jint width, jint height) {
    if (const int status = playdock_set_target_platform(PLAYDOCK_PLATFORM_ANDROID);
        status != PLAYDOCK_OK) {
        return status;
    }
    if (const int status = playdock_set_java_static_call(callJavaStatic, &route());
        status != PLAYDOCK_OK) {
        return status;
    }
    return playdock_start(width, height);
}

jint load(JNIEnv* env, jclass, jstring config) {
    return guarded([&] { return playdock_load(TextArgument(env, config).get()); });
}

jint clean(JNIEnv*, jclass) {
    return playdock_clean();
}

jint reload(JNIEnv*, jclass) {
    return playdock_reload();
}

jint message(JNIEnv* env, jclass, jstring json) {
    return guarded([&] { return playdock_ncl_message(TextArgument(env, json).get()); });
}

jint handleCommand(JNIEnv* env, jclass, jstring key, jstring params) {
    return guarded([&] {
        return playdock_handle_command(TextArgument(env, key).get(),
                                       TextArgument(env, params).get());
    });
}

jint enterBackground(JNIEnv*, jclass) {
    return playdock_ncl_enter_background();
}

jint enterForeground(JNIEnv*, jclass) {
    return playdock_ncl_enter_foreground();
}

jint exitCocos(JNIEnv*, jclass) {
    return playdock_ncl_exit_cocos();
}

jint mainLoop(JNIEnv*, jclass, jdouble dt) {
    return playdock_main_loop(dt);
}

jint touch(JNIEnv*, jclass, jint phase, jint touchId, jfloat x, jfloat y) {
    return playdock_touch(phase, touchId, x, y);
}

jstring lastError(JNIEnv* env, jclass) {
    try {
        return newJavaString(env, playdock_last_error());
    } catch (...) {
        return nullptr;
    }
}

// The native methods of PlaydockNative with their JNI signatures.
const JNINativeMethod kNativeMethods[] = {
    {const_cast<char*>("setWritablePath"), const_cast<char*>("(Ljava/lang/String;)I"),
     reinterpret_cast<void*>(setWritablePath)},
    {const_cast<char*>("start"), const_cast<char*>("(II)I"), reinterpret_cast<void*>(start)},
    {const_cast<char*>("load"), const_cast<char*>("(Ljava/lang/String;)I"),
     reinterpret_cast<void*>(load)},
    {const_cast<char*>("clean"), const_cast<char*>("()I"), reinterpret_cast<void*>(clean)},
    {const_cast<char*>("reload"), const_cast<char*>("()I"), reinterpret_cast<void*>(reload)},
    {const_cast<char*>("message"), const_cast<char*>("(Ljava/lang/String;)I"),
     reinterpret_cast<void*>(message)},
    {const_cast<char*>("handleCommand"),
     const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;)I"),
     reinterpret_cast<void*>(handleCommand)},
    {const_cast<char*>("enterBackground"), const_cast<char*>("()I"),
     reinterpret_cast<void*>(enterBackground)},
    {const_cast<char*>("enterForeground"), const_cast<char*>("()I"),
     reinterpret_cast<void*>(enterForeground)},
    {const_cast<char*>("exitCocos"), const_cast<char*>("()I"), reinterpret_cast<void*>(exitCocos)},
    {const_cast<char*>("mainLoop"), const_cast<char*>("(D)I"), reinterpret_cast<void*>(mainLoop)},
    {const_cast<char*>("touch"), const_cast<char*>("(IIFF)I"), reinterpret_cast<void*>(touch)},
    {const_cast<char*>("lastError"), const_cast<char*>("()Ljava/lang/String;"),
     reinterpret_cast<void*>(lastError)},
};

// Makes the framework's symbols visible to the game package plugins it opens: the JVM
// opens native libraries with local scope, and a plugin takes the framework's symbols
// from the global one.
bool shareFrameworkSymbols() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&playdock_load), &info) == 0 || info.dli_fname == nullptr) {
        return false;
    }
    return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_GLOBAL) != nullptr;
}

// Registers the native methods and finds the failure reporter; false when the class or a
// method is missing (a pending exception then says which).
bool bindNativeClass(JNIEnv* env) {
    jclass nativeClass = env->FindClass(kNativeClass);
    if (nativeClass == nullptr) {
        return false;
    }
    const jint count = static_cast<jint>(sizeof kNativeMethods / sizeof kNativeMethods[0]);
    const jmethodID reporter =
        env->RegisterNatives(nativeClass, kNativeMethods, count) == JNI_OK
            ? env->GetStaticMethodID(nativeClass, kReporterMethod, kFailureReporterSignature)
            : nullptr;
    if (reporter != nullptr) {
        route().reporterClass = static_cast<jclass>(env->NewGlobalRef(nativeClass));
        route().reporterMethod = reporter;
    }
    env->DeleteLocalRef(nativeClass);
    return reporter != nullptr && route().reporterClass != nullptr;
}

}  // namespace

}  // namespace playdock::android

// Called by the JVM when it loads this library: binds PlaydockNative and the route.
extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) {
        return JNI_ERR;
    }
    playdock::android::route().vm = vm;
    if (!playdock::android::shareFrameworkSymbols() || !playdock::android::bindNativeClass(env)) {
        return JNI_ERR;
    }
    return JNI_VERSION_1_6;
}

// Called by the JVM when it unloads this library: the route goes away with it.
extern "C" JNIEXPORT void JNICALL JNI_OnUnload(JavaVM* vm, void*) {
    playdock_set_java_static_call(nullptr, nullptr);
    JNIEnv* env = nullptr;
    playdock::android::JavaRoute& route = playdock::android::route();
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) == JNI_OK &&
        route.reporterClass != nullptr) {
        env->DeleteGlobalRef(route.reporterClass);
    }
    route = playdock::android::JavaRoute{};
}
