// The Java static-call route over JNI: signature check, class and method look-up, the
// call by return type, and the failure report.
#include "JavaStaticCall.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "JniRefs.h"
#include "JniStrings.h"

namespace playdock::android {

namespace {

constexpr std::string_view kStringType = "Ljava/lang/String;";

// What a signature asks for: how many String parameters, and the return type's first
// letter ('V', a primitive letter, 'L' or '[').
struct CallShape {
    size_t stringParameters = 0;
    char returnKind = 'V';
    bool returnsString = false;
};

// The length of the field type at the start of `text` ("I", "Lx/Y;", "[[J"...); 0 when
// there is none.
size_t fieldTypeLength(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && text[at] == '[') {
        ++at;
    }
    if (at >= text.size()) {
        return 0;
    }
    if (std::string_view("ZBCSIJFD").find(text[at]) != std::string_view::npos) {
        return at + 1;
    }
    if (text[at] != 'L') {
        return 0;
    }
    const size_t end = text.find(';', at);
    return end == std::string_view::npos || end == at + 1 ? 0 : end + 1;
}

// The shape of a JNI method signature whose parameters are all java.lang.String; nullopt
// for a malformed signature or one with another parameter type.
std::optional<CallShape> parseSignature(std::string_view signature) {
    if (signature.empty() || signature.front() != '(') {
        return std::nullopt;
    }
    CallShape shape;
    std::string_view rest = signature.substr(1);
    while (!rest.empty() && rest.front() != ')') {
        if (!rest.starts_with(kStringType)) {
            return std::nullopt;
        }
        ++shape.stringParameters;
        rest.remove_prefix(kStringType.size());
    }
    if (rest.empty()) {
        return std::nullopt;
    }
    rest.remove_prefix(1);
    if (rest == "V") {
        return shape;
    }
    if (rest.empty() || fieldTypeLength(rest) != rest.size()) {
        return std::nullopt;
    }
    shape.returnKind = rest.front();
    shape.returnsString = rest == kStringType;
    return shape;
}

// The class name in the slash form that FindClass takes.
std::string slashForm(std::string_view className) {
    std::string name(className);
    for (char& c : name) {
        if (c == '.') {
            c = '/';
        }
    }
    return modifiedUtf8(name);
}

// The JNI environment of the calling thread; NULL when it is not attached to the JVM.
JNIEnv* environment(const JavaRoute& route) {
    JNIEnv* env = nullptr;
    if (route.vm == nullptr ||
        route.vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) {
        return nullptr;
    }
    return env;
}

// The names of one call, for its failure report.
struct CallNames {
    const char* className;
    const char* methodName;
    const char* signature;
};

// Describes a failed call on standard error, with the exception's stack when there is one.
void describeFailure(JNIEnv* env, const CallNames& names, jthrowable error) {
    std::fprintf(stderr, "playdock: the Java call %s.%s%s failed\n", names.className,
                 names.methodName, names.signature);
    if (env != nullptr && error != nullptr && env->Throw(error) == JNI_OK) {
        env->ExceptionDescribe();
    }
}

// Hands a failed call to the reporter; whatever the reporter throws is dropped.
void reportFailure(JNIEnv* env, const JavaRoute& route, const CallNames& names, jthrowable error) {
    if (route.reporterClass == nullptr || route.reporterMethod == nullptr) {
        describeFailure(env, names, error);
        return;
    }
    const LocalRef<jstring> className(env, newJavaString(env, names.className));
    const LocalRef<jstring> methodName(env, newJavaString(env, names.methodName));
    const LocalRef<jstring> signature(env, newJavaString(env, names.signature));
    if (!className || !methodName || !signature) {
        env->ExceptionClear();
        describeFailure(env, names, error);
        return;
    }
    env->CallStaticVoidMethod(route.reporterClass, route.reporterMethod, className.get(),
                              methodName.get(), signature.get(), error);
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
    }
}

// Ends a call that left a Java exception pending: clears and reports it; returns 0.
int failWithPendingException(JNIEnv* env, const JavaRoute& route, const CallNames& names) {
    const LocalRef<jthrowable> error(env, env->ExceptionOccurred());
    env->ExceptionClear();
    reportFailure(env, route, names, error.get());
    return 0;
}

// Calls the method by its return type and hands the value to `result`.
void invoke(JNIEnv* env, jclass target, jmethodID method, const CallShape& shape,
            const jvalue* args, playdock_host_result* result) {
    switch (shape.returnKind) {
        case 'V':
            env->CallStaticVoidMethodA(target, method, args);
            return;
        case 'Z':
            playdock_host_result_set_number(
                result, env->CallStaticBooleanMethodA(target, method, args) ? 1 : 0);
            return;
        case 'B':
            playdock_host_result_set_number(result,
                                            env->CallStaticByteMethodA(target, method, args));
            return;
        case 'C':
            playdock_host_result_set_number(result,
                                            env->CallStaticCharMethodA(target, method, args));
            return;
        case 'S':
            playdock_host_result_set_number(result,
                                            env->CallStaticShortMethodA(target, method, args));
            return;
        case 'I':
            playdock_host_result_set_number(result,
                                            env->CallStaticIntMethodA(target, method, args));
            return;
        case 'J':
            playdock_host_result_set_number(
                result, static_cast<double>(env->CallStaticLongMethodA(target, method, args)));
            return;
        case 'F':
            playdock_host_result_set_number(result,
                                            env->CallStaticFloatMethodA(target, method, args));
            return;
        case 'D':
            playdock_host_result_set_number(result,
                                            env->CallStaticDoubleMethodA(target, method, args));
            return;
        default:
            break;
    }
    const LocalRef<jobject> value(env, env->CallStaticObjectMethodA(target, method, args));
    if (shape.returnsString && value && !env->ExceptionCheck()) {
        const std::optional<std::string> text =
            javaStringText(env, static_cast<jstring>(value.get()));
        playdock_host_result_set_text(result, text ? text->c_str() : nullptr);
    }
}

// The call itself, once the environment is known; may throw std::bad_alloc.
int call(JNIEnv* env, const JavaRoute& route, const CallNames& names, const char* const* args,
         size_t argCount, playdock_host_result* result) {
    const std::optional<CallShape> shape = parseSignature(names.signature);
    if (!shape || shape->stringParameters != argCount || (argCount > 0 && args == nullptr)) {
        reportFailure(env, route, names, nullptr);
        return 0;
    }
    const LocalRef<jclass> target(env, env->FindClass(slashForm(names.className).c_str()));
    if (!target) {
        return failWithPendingException(env, route, names);
    }
    const jmethodID method =
        env->GetStaticMethodID(target.get(), modifiedUtf8(names.methodName).c_str(),
                               modifiedUtf8(names.signature).c_str());
    if (method == nullptr) {
        return failWithPendingException(env, route, names);
    }
    std::vector<LocalRef<jstring>> strings;
    std::vector<jvalue> values(argCount);
    strings.reserve(argCount);
    for (size_t i = 0; i < argCount; ++i) {
        if (args[i] != nullptr) {
            strings.emplace_back(env, newJavaString(env, args[i]));
            if (!strings.back()) {
                return failWithPendingException(env, route, names);
            }
            values[i].l = strings.back().get();
        } else {
            values[i].l = nullptr;
        }
    }
    invoke(env, target.get(), method, *shape, values.data(), result);
    if (env->ExceptionCheck()) {
        return failWithPendingException(env, route, names);
    }
    return 1;
}

// A C string argument for the report: "" for NULL.
const char* orEmpty(const char* text) {
    return text != nullptr ? text : "";
}

}  // namespace

int callJavaStatic(void* route, const char* className, const char* methodName,
                   const char* signature, const char* const* args, size_t argCount,
                   playdock_host_result* result) noexcept {
    const CallNames names{orEmpty(className), orEmpty(methodName), orEmpty(signature)};
    const JavaRoute* javaRoute = static_cast<const JavaRoute*>(route);
    JNIEnv* env = javaRoute != nullptr ? environment(*javaRoute) : nullptr;
    if (env == nullptr || env->ExceptionCheck()) {
        describeFailure(nullptr, names, nullptr);
        return 0;
    }
    try {
        return call(env, *javaRoute, names, args, argCount, result);
    } catch (...) {
        if (env->ExceptionCheck()) {
            env->ExceptionClear();
        }
        describeFailure(nullptr, names, nullptr);
        return 0;
    }
}

}  // namespace playdock::android
