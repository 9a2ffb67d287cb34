// The native side of org.playdock.test.RouteProbe: calls the Java static-call route
// directly, the way the framework's callback would, and hands the texts of the UTF-8
// conversions back to Java. The probe holds its own host result, so it needs no framework.
#include <jni.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "JavaStaticCall.h"
#include "JniRefs.h"
#include "JniStrings.h"
#include "playdock/playdock.h"

// What the route handed back, as the setters of the C interface record it.
struct playdock_host_result {
    std::optional<std::string> text;
    std::optional<double> number;
};

extern "C" {

void playdock_host_result_set_text(playdock_host_result* result, const char* text) {
    result->text = text != nullptr ? std::optional<std::string>(text) : std::nullopt;
}

void playdock_host_result_set_number(playdock_host_result* result, double number) {
    result->number = number;
}

void playdock_host_result_set_json(playdock_host_result* result, const char* json) {
    playdock_host_result_set_text(result, json);
}

}  // extern "C"

namespace {

using playdock::android::JavaRoute;
using playdock::android::javaStringText;
using playdock::android::LocalRef;
using playdock::android::newJavaString;

// The probe's route, reporting to RouteProbe.reportJavaCallFailure.
JavaRoute* probeRoute(JNIEnv* env, jclass probeClass) {
    static JavaRoute route;
    if (route.vm == nullptr) {
        env->GetJavaVM(&route.vm);
        route.reporterClass = static_cast<jclass>(env->NewGlobalRef(probeClass));
        route.reporterMethod = env->GetStaticMethodID(probeClass, "reportJavaCallFailure",
                                                      playdock::android::kFailureReporterSignature);
    }
    return &route;
}

// The texts of a Java String[] (a null element stays NULL).
std::vector<std::optional<std::string>> arrayTexts(JNIEnv* env, jobjectArray array) {
    std::vector<std::optional<std::string>> texts;
    const jsize count = array != nullptr ? env->GetArrayLength(array) : 0;
    for (jsize i = 0; i < count; ++i) {
        const LocalRef<jstring> element(env,
                                        static_cast<jstring>(env->GetObjectArrayElement(array, i)));
        texts.push_back(javaStringText(env, element.get()));
    }
    return texts;
}

// What one call gave: "failed", "void", "text:<text>" or "number:<number>".
std::string outcome(int ok, const playdock_host_result& result) {
    if (ok == 0) {
        return "failed";
    }
    if (result.text) {
        return "text:" + *result.text;
    }
    if (result.number) {
        char number[64];
        std::snprintf(number, sizeof number, "%.17g", *result.number);
        return std::string("number:") + number;
    }
    return "void";
}

// The outcome of the last of `times` route calls made in the current native frame.
std::string repeatedCall(JNIEnv* env, JavaRoute* route, jstring className, jstring methodName,
                         jstring signature, jobjectArray args, jint times) {
    const std::optional<std::string> name = javaStringText(env, className);
    const std::optional<std::string> method = javaStringText(env, methodName);
    const std::optional<std::string> shape = javaStringText(env, signature);
    const std::vector<std::optional<std::string>> texts = arrayTexts(env, args);
    std::vector<const char*> pointers;
    for (const std::optional<std::string>& text : texts) {
        pointers.push_back(text ? text->c_str() : nullptr);
    }
    std::string last;
    for (jint i = 0; i < times; ++i) {
        playdock_host_result result;
        const int ok = playdock::android::callJavaStatic(
            route, name ? name->c_str() : nullptr, method ? method->c_str() : nullptr,
            shape ? shape->c_str() : nullptr, pointers.data(), pointers.size(), &result);
        last = outcome(ok, result);
    }
    return last;
}

}  // namespace

// RouteProbe.call: `times` route calls in one native frame; the outcome of the last.
extern "C" JNIEXPORT jstring JNICALL Java_org_playdock_test_RouteProbe_call(
    JNIEnv* env, jclass probeClass, jstring className, jstring methodName, jstring signature,
    jobjectArray args, jint times) {
    JavaRoute* route = probeRoute(env, probeClass);
    return newJavaString(env,
                         repeatedCall(env, route, className, methodName, signature, args, times));
}

// RouteProbe.callThenCollect: the calls, then RouteTargets.allCollected in the same frame.
extern "C" JNIEXPORT jstring JNICALL Java_org_playdock_test_RouteProbe_callThenCollect(
    JNIEnv* env, jclass probeClass, jstring className, jstring methodName, jstring signature,
    jobjectArray args, jint times) {
    JavaRoute* route = probeRoute(env, probeClass);
    const std::string calls =
        repeatedCall(env, route, className, methodName, signature, args, times);
    playdock_host_result result;
    const int ok = playdock::android::callJavaStatic(route, "org/playdock/test/RouteTargets",
                                                     "allCollected", "()Z", nullptr, 0, &result);
    return newJavaString(env, calls + ";" + outcome(ok, result));
}

// RouteProbe.fromUtf8: the Java string of a byte sequence taken as UTF-8.
extern "C" JNIEXPORT jstring JNICALL Java_org_playdock_test_RouteProbe_fromUtf8(JNIEnv* env, jclass,
                                                                                jbyteArray bytes) {
    std::string text(static_cast<size_t>(env->GetArrayLength(bytes)), '\0');
    env->GetByteArrayRegion(bytes, 0, static_cast<jsize>(text.size()),
                            reinterpret_cast<jbyte*>(text.data()));
    return newJavaString(env, text);
}

// RouteProbe.toUtf8: the UTF-8 bytes of a Java string.
extern "C" JNIEXPORT jbyteArray JNICALL Java_org_playdock_test_RouteProbe_toUtf8(JNIEnv* env,
                                                                                 jclass,
                                                                                 jstring text) {
    const std::string bytes = javaStringText(env, text).value_or("");
    jbyteArray array = env->NewByteArray(static_cast<jsize>(bytes.size()));
    if (array != nullptr) {
        env->SetByteArrayRegion(array, 0, static_cast<jsize>(bytes.size()),
                                reinterpret_cast<const jbyte*>(bytes.data()));
    }
    return array;
}
