// The native side of org.playdock.PlaydockNative: JNI_OnLoad registers the
// class's native methods and prepares the Java static-call route; each native
// method turns its Java arguments into UTF-8 texts and calls the C interface (the
// post methods its playdock_post_* calls, which any thread may make).
// start() puts the framework on the Android route with this library's JNI route
// as its Java callback, so it holds again after a shutdown.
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
// The entries of the long[] that frame() fills: width, height, frame number.
constexpr jsize kFrameInfoLength = 3;

// The one route of this library, filled by JNI_OnLoad.
JavaRoute& route() {
    static JavaRoute installed;
    return installed;
}

// Why the glue itself refused the calling thread's last native call; "" when it did not.
std::string& glueError() {
    thread_local std::string message;
    return message;
}

// Refuses a call for a reason of the glue's own: an argument the C interface
// never sees.
jint refuse(std::string message) {
    glueError() = std::move(message);
    return PLAYDOCK_INVALID_ARGUMENT;
}

// A Java string argument as the C interface takes it: NULL for a Java null.
class TextArgument {
public:
    TextArgument(JNIEnv* env, jstring text) : text_(javaStringText(env, text)) {}
    const char* get() const { return text_ ? text_->c_str() : nullptr; }

private:
    std::optional<std::string> text_;
};

// Runs a native method's body; PLAYDOCK_ERROR when the glue itself runs out of
// memory.
template <typename Body>
jint guarded(Body&& body) noexcept {
    try {
        glueError().clear();
        return body();
    } catch (...) {
        return PLAYDOCK_ERROR;
    }
}

// A new Java string of a C interface text; NULL (an exception pending) when
// none can be made.
jstring javaText(JNIEnv* env, const char* text) noexcept {
    try {
        return newJavaString(env, text != nullptr ? text : "");
    } catch (...) {
        return nullptr;
    }
}

jint setWritablePath(JNIEnv* env, jclass, jstring path) {
    return guarded([&] { return playdock_set_writable_path(TextArgument(env, path).get()); });
}

jint setDrawing(JNIEnv*, jclass, jboolean enabled) {
    return guarded([&] { return playdock_set_drawing(enabled ? 1 : 0); });
}

// PlaydockNative.setDrawingBackend: playdock_set_drawing_backend.
jint setDrawingBackend(JNIEnv*, jclass, jint backend) {
    return guarded([&] { return playdock_set_drawing_backend(backend); });
}

// PlaydockNative.glContextLost: playdock_gl_context_lost.
jint glContextLost(JNIEnv*, jclass) {
    return guarded([] { return playdock_gl_context_lost(); });
}

jint start(JNIEnv*, jclass, jint width, jint height) {
    return guarded([&] {
        if (const int status = playdock_set_target_platform(PLAYDOCK_PLATFORM_ANDROID);
            status != PLAYDOCK_OK) {
            return status;
        }
        if (const int status = playdock_set_java_static_call(callJavaStatic, &route());
            status != PLAYDOCK_OK) {
            return status;
        }
        return static_cast<int>(playdock_start(width, height));
    });
}

jint shutdown(JNIEnv*, jclass) {
    return guarded([] { return playdock_shutdown(); });
}

jint resize(JNIEnv*, jclass, jint width, jint height) {
    return guarded([&] { return playdock_resize(width, height); });
}

jint load(JNIEnv* env, jclass, jstring config) {
    return guarded([&] { return playdock_load(TextArgument(env, config).get()); });
}

jint clean(JNIEnv*, jclass) {
    return guarded([] { return playdock_clean(); });
}

jint reload(JNIEnv*, jclass) {
    return guarded([] { return playdock_reload(); });
}

jint command(JNIEnv* env, jclass, jstring key, jstring params) {
    return guarded([&] {
        return playdock_command(TextArgument(env, key).get(), TextArgument(env, params).get());
    });
}

jint commandJson(JNIEnv* env, jclass, jstring json) {
    return guarded([&] { return playdock_command_json(TextArgument(env, json).get()); });
}

jint enterBackground(JNIEnv*, jclass) {
    return guarded([] { return playdock_enter_background(); });
}

jint enterForeground(JNIEnv*, jclass) {
    return guarded([] { return playdock_enter_foreground(); });
}

jint exitGame(JNIEnv*, jclass) {
    return guarded([] { return playdock_exit(); });
}

jint runFrame(JNIEnv*, jclass, jdouble dt) {
    return guarded([&] { return playdock_run_frame(dt); });
}

// Fills info with the frame's width, height and number; false when info is too short.
bool fillFrameInfo(JNIEnv* env, jlongArray info, const playdock_frame_info& frame) {
    if (info == nullptr || env->GetArrayLength(info) < kFrameInfoLength) {
        return false;
    }
    const jlong values[kFrameInfoLength] = {frame.width, frame.height,
                                            static_cast<jlong>(frame.frame_number)};
    env->SetLongArrayRegion(info, 0, kFrameInfoLength, values);
    return true;
}

// Copies the frame's rows, without their padding, into a Java byte[].
jint copyFrame(JNIEnv* env, const playdock_frame_info& frame, jbyteArray pixels) {
    const size_t row = static_cast<size_t>(frame.width) * 4;
    const size_t needed = row * static_cast<size_t>(frame.height);
    const auto length = static_cast<size_t>(env->GetArrayLength(pixels));
    if (length < needed) {
        return refuse("the pixel array holds " + std::to_string(length) +
                      " bytes; the frame needs " + std::to_string(needed));
    }
    for (int y = 0; y < frame.height; ++y) {
        env->SetByteArrayRegion(pixels, static_cast<jsize>(row * static_cast<size_t>(y)),
                                static_cast<jsize>(row),
                                reinterpret_cast<const jbyte*>(frame.pixels) +
                                    static_cast<ptrdiff_t>(y) * frame.stride);
    }
    return PLAYDOCK_OK;
}

jint frame(JNIEnv* env, jclass, jlongArray info, jbyteArray pixels) {
    return guarded([&]() -> jint {
        if (info == nullptr || env->GetArrayLength(info) < kFrameInfoLength) {
            return refuse("frame() needs a long[3] for width, height and frame number");
        }
        playdock_frame_info frame{};
        const int status = playdock_frame(&frame);
        fillFrameInfo(env, info, frame);
        if (status != PLAYDOCK_OK || pixels == nullptr) {
            return status;
        }
        return copyFrame(env, frame, pixels);
    });
}

// A direct buffer over the last frame's pixels, straight or premultiplied; null (with the
// reason in lastError) when there is none.
jobject framePixels(JNIEnv* env, jclass, jlongArray info, jboolean premultiplied) {
    try {
        glueError().clear();
        playdock_frame_info frame{};
        const int status =
            premultiplied ? playdock_frame_premultiplied(&frame) : playdock_frame(&frame);
        if (!fillFrameInfo(env, info, frame)) {
            refuse("frameBuffer() needs a long[3] for width, height and frame number");
            return nullptr;
        }
        if (status != PLAYDOCK_OK) {
            return nullptr;
        }
        const jlong bytes = static_cast<jlong>(frame.stride) * frame.height;
        return env->NewDirectByteBuffer(const_cast<unsigned char*>(frame.pixels), bytes);
    } catch (...) {
        return nullptr;
    }
}

jint postCommand(JNIEnv* env, jclass, jstring key, jstring params) {
    return guarded([&] {
        return playdock_post_command(TextArgument(env, key).get(), TextArgument(env, params).get());
    });
}

jint postCommandJson(JNIEnv* env, jclass, jstring json) {
    return guarded([&] { return playdock_post_command_json(TextArgument(env, json).get()); });
}

jint postTouch(JNIEnv*, jclass, jint phase, jint touchId, jfloat x, jfloat y) {
    return guarded([&] { return playdock_post_touch(phase, touchId, x, y); });
}

jint postKey(JNIEnv*, jclass, jint code, jboolean pressed) {
    return guarded([&] { return playdock_post_key(code, pressed ? 1 : 0); });
}

jint postNotice(JNIEnv*, jclass, jint notice) {
    return guarded([&] { return playdock_post_notice(notice); });
}

jint touch(JNIEnv*, jclass, jint phase, jint touchId, jfloat x, jfloat y) {
    return guarded([&] { return playdock_touch(phase, touchId, x, y); });
}

jint key(JNIEnv*, jclass, jint code, jboolean pressed) {
    return guarded([&] { return playdock_key(code, pressed ? 1 : 0); });
}

jstring lastError(JNIEnv* env, jclass) {
    return javaText(env, glueError().empty() ? playdock_last_error() : glueError().c_str());
}

jstring statusText(JNIEnv* env, jclass, jint status) {
    return javaText(env, playdock_status_text(status));
}

jstring version(JNIEnv* env, jclass) {
    return javaText(env, playdock_version());
}

jstring buildId(JNIEnv* env, jclass) {
    return javaText(env, playdock_build_id());
}

// One entry of the native method table.
JNINativeMethod nativeMethod(const char* name, const char* signature, void* function) {
    return {const_cast<char*>(name), const_cast<char*>(signature), function};
}

// Registers the native methods of PlaydockNative; JNI_OK when they all are.
jint registerNativeMethods(JNIEnv* env, jclass nativeClass) {
    const JNINativeMethod methods[] = {
        nativeMethod("setWritablePath", "(Ljava/lang/String;)I",
                     reinterpret_cast<void*>(setWritablePath)),
        nativeMethod("setDrawing", "(Z)I", reinterpret_cast<void*>(setDrawing)),
        nativeMethod("setDrawingBackend", "(I)I", reinterpret_cast<void*>(setDrawingBackend)),
        nativeMethod("glContextLost", "()I", reinterpret_cast<void*>(glContextLost)),
        nativeMethod("start", "(II)I", reinterpret_cast<void*>(start)),
        nativeMethod("shutdown", "()I", reinterpret_cast<void*>(shutdown)),
        nativeMethod("resize", "(II)I", reinterpret_cast<void*>(resize)),
        nativeMethod("load", "(Ljava/lang/String;)I", reinterpret_cast<void*>(load)),
        nativeMethod("clean", "()I", reinterpret_cast<void*>(clean)),
        nativeMethod("reload", "()I", reinterpret_cast<void*>(reload)),
        nativeMethod("command", "(Ljava/lang/String;Ljava/lang/String;)I",
                     reinterpret_cast<void*>(command)),
        nativeMethod("commandJson", "(Ljava/lang/String;)I", reinterpret_cast<void*>(commandJson)),
        nativeMethod("enterBackground", "()I", reinterpret_cast<void*>(enterBackground)),
        nativeMethod("enterForeground", "()I", reinterpret_cast<void*>(enterForeground)),
        nativeMethod("exit", "()I", reinterpret_cast<void*>(exitGame)),
        nativeMethod("runFrame", "(D)I", reinterpret_cast<void*>(runFrame)),
        nativeMethod("frame", "([J[B)I", reinterpret_cast<void*>(frame)),
        nativeMethod("touch", "(IIFF)I", reinterpret_cast<void*>(touch)),
        nativeMethod("key", "(IZ)I", reinterpret_cast<void*>(key)),
        nativeMethod("framePixels", "([JZ)Ljava/nio/ByteBuffer;",
                     reinterpret_cast<void*>(framePixels)),
        nativeMethod("postCommand", "(Ljava/lang/String;Ljava/lang/String;)I",
                     reinterpret_cast<void*>(postCommand)),
        nativeMethod("postCommandJson", "(Ljava/lang/String;)I",
                     reinterpret_cast<void*>(postCommandJson)),
        nativeMethod("postTouch", "(IIFF)I", reinterpret_cast<void*>(postTouch)),
        nativeMethod("postKey", "(IZ)I", reinterpret_cast<void*>(postKey)),
        nativeMethod("postNotice", "(I)I", reinterpret_cast<void*>(postNotice)),
        nativeMethod("lastError", "()Ljava/lang/String;", reinterpret_cast<void*>(lastError)),
        nativeMethod("statusText", "(I)Ljava/lang/String;", reinterpret_cast<void*>(statusText)),
        nativeMethod("version", "()Ljava/lang/String;", reinterpret_cast<void*>(version)),
        nativeMethod("buildId", "()Ljava/lang/String;", reinterpret_cast<void*>(buildId)),
    };
    return env->RegisterNatives(nativeClass, methods,
                                static_cast<jint>(sizeof methods / sizeof methods[0]));
}

// Makes the framework's symbols visible to the game package plugins it opens:
// the JVM opens native libraries with local scope, and a plugin takes the
// framework's symbols from the global one.
bool shareFrameworkSymbols() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&playdock_load), &info) == 0 || info.dli_fname == nullptr) {
        return false;
    }
    return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_GLOBAL) != nullptr;
}

// Registers the native methods and finds the failure reporter; false when the
// class or a method is missing (a pending exception then says which).
bool bindNativeClass(JNIEnv* env) {
    jclass nativeClass = env->FindClass(kNativeClass);
    if (nativeClass == nullptr) {
        return false;
    }
    const jmethodID reporter =
        registerNativeMethods(env, nativeClass) == JNI_OK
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

// Called by the JVM when it loads this library: binds PlaydockNative and the
// route.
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
