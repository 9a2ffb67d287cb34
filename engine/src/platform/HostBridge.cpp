// The Java and Objective-C static-call bridges: argument checks, then the installed
// implementation. A copy of the implementation runs, so it may reinstall itself safely.
// A call that the host fails or throws from, or that is refused for its arguments, leaves
// one warning line naming the call; without an implementation there is no host to fail,
// and calls fail silently.
#include "engine/HostBridge.h"

#include <algorithm>
#include <exception>
#include <unordered_map>

#include "base/EngineLog.h"

namespace engine {

namespace {

constexpr std::string_view kJavaString = "Ljava/lang/String;";
constexpr std::string_view kPrimitiveTypes = "ZBCSIJFD";

// The installed implementations, one per bridge.
JavaBridge::Implementation& javaImplementation() {
    static JavaBridge::Implementation implementation;
    return implementation;
}

ObjCBridge::Implementation& objCImplementation() {
    static ObjCBridge::Implementation implementation;
    return implementation;
}

// Reads one field type descriptor at the front of `rest`, consuming it; nullopt if none.
std::optional<std::string> takeFieldType(std::string_view& rest) {
    std::size_t length = 0;
    while (length < rest.size() && rest[length] == '[') {
        ++length;
    }
    if (length == rest.size()) {
        return std::nullopt;
    }
    const char kind = rest[length];
    if (kind == 'L') {
        const std::size_t end = rest.find(';', length);
        if (end == std::string_view::npos || end == length + 1) {
            return std::nullopt;
        }
        length = end + 1;
    } else if (kPrimitiveTypes.find(kind) != std::string_view::npos) {
        length += 1;
    } else {
        return std::nullopt;
    }
    std::string type(rest.substr(0, length));
    rest.remove_prefix(length);
    return type;
}

// The parsed form of a signature, nullptr when it is malformed. Signatures are parsed once
// and kept; callers use a handful of fixed ones, and past a bound new ones are not kept.
const JniSignature* parsedSignature(const std::string& signature) {
    constexpr std::size_t kMaxKept = 64;
    static std::unordered_map<std::string, std::optional<JniSignature>> kept;
    if (const auto found = kept.find(signature); found != kept.end()) {
        return found->second ? &*found->second : nullptr;
    }
    if (kept.size() == kMaxKept) {
        kept.clear();
    }
    const auto& parsed = kept.emplace(signature, JniSignature::parse(signature)).first->second;
    return parsed ? &*parsed : nullptr;
}

// True when the call's arguments fit the signature: one text per String parameter.
bool argumentsMatch(const JniSignature& signature, const std::vector<std::string>& args) {
    return signature.parameterTypes.size() == args.size() &&
           std::all_of(signature.parameterTypes.begin(), signature.parameterTypes.end(),
                       [](const std::string& type) { return type == kJavaString; });
}

// The text of what an implementation threw.
std::string thrownText(const std::exception_ptr& thrown) {
    try {
        std::rethrow_exception(thrown);
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
        return "an unknown exception";
    }
}

// Warns about a failed call: "<route> call <class>.<method> <what happened>".
void warnFailedCall(std::string_view route, std::string_view className, std::string_view method,
                    std::string_view what) {
    std::string line;
    line.append(route).append(" call ").append(className).append(".").append(method);
    line.append(" ").append(what);
    detail::warn(line);
}

// Runs the implementation on a call; a failure or a throw is warned about and fails the call.
template <typename Result, typename Implementation, typename Call>
Result runImplementation(const Implementation& implementation, const Call& call,
                         std::string_view route) {
    try {
        Result result = implementation(call);
        if (!result.ok) {
            warnFailedCall(route, call.className, call.methodName, "failed in the host");
        }
        return result;
    } catch (...) {
        warnFailedCall(route, call.className, call.methodName,
                       "threw in the host: " + thrownText(std::current_exception()));
        return {};
    }
}

// The reason the bridge refuses a Java call, nullptr when it may go to the host.
const char* javaRefusal(const std::string& className, const std::string& methodName,
                        const JniSignature* parsed, const std::vector<std::string>& args) {
    if (className.empty() || methodName.empty()) {
        return "refused: the class or method name is empty";
    }
    if (parsed == nullptr) {
        return "refused: the signature is malformed";
    }
    if (!argumentsMatch(*parsed, args)) {
        return "refused: the arguments do not fit the signature";
    }
    return nullptr;
}

// Keeps only the part of the result that the return type can carry.
JavaCallResult shapedByReturnType(JavaCallResult result, const std::string& returnType) {
    if (!result.ok) {
        return {};
    }
    const bool returnsText = returnType == kJavaString;
    const bool returnsNumber =
        returnType.size() == 1 && kPrimitiveTypes.find(returnType[0]) != std::string_view::npos;
    if (!returnsText) {
        result.text.reset();
    }
    if (!returnsNumber) {
        result.number.reset();
    }
    return result;
}

}  // namespace

std::optional<JniSignature> JniSignature::parse(std::string_view signature) {
    if (signature.empty() || signature.front() != '(') {
        return std::nullopt;
    }
    signature.remove_prefix(1);
    JniSignature parsed;
    while (!signature.empty() && signature.front() != ')') {
        auto type = takeFieldType(signature);
        if (!type) {
            return std::nullopt;
        }
        parsed.parameterTypes.push_back(std::move(*type));
    }
    if (signature.empty()) {
        return std::nullopt;
    }
    signature.remove_prefix(1);
    if (signature == "V") {
        parsed.returnType = std::string(signature);
        return parsed;
    }
    auto returnType = takeFieldType(signature);
    if (!returnType || !signature.empty()) {
        return std::nullopt;
    }
    parsed.returnType = std::move(*returnType);
    return parsed;
}

std::string JavaCall::jniClassName() const {
    std::string name = className;
    std::replace(name.begin(), name.end(), '.', '/');
    return name;
}

JavaCallResult JavaBridge::callStaticMethod(std::string className, std::string methodName,
                                            std::string signature, std::vector<std::string> args) {
    const JavaCall call{std::move(className), std::move(methodName), std::move(signature),
                        std::move(args)};
    return callStaticMethod(call);
}

JavaCallResult JavaBridge::callStaticMethod(const JavaCall& call) {
    const Implementation implementation = javaImplementation();
    if (!implementation) {
        return {};
    }
    const JniSignature* parsed = parsedSignature(call.signature);
    if (const char* refusal = javaRefusal(call.className, call.methodName, parsed, call.args)) {
        warnFailedCall("Java", call.className, call.methodName + call.signature, refusal);
        return {};
    }
    // The kept signatures may be dropped while the host runs, so the return type is copied.
    const std::string returnType = parsed->returnType;
    return shapedByReturnType(runImplementation<JavaCallResult>(implementation, call, "Java"),
                              returnType);
}

void JavaBridge::setImplementation(Implementation implementation) {
    javaImplementation() = std::move(implementation);
}

const JavaBridge::Implementation& JavaBridge::getImplementation() {
    return javaImplementation();
}

ObjCCallResult ObjCBridge::callStaticMethod(std::string className, std::string methodName,
                                            const nlohmann::json& dictionary) {
    const Implementation implementation = objCImplementation();
    if (!implementation) {
        return {};
    }
    if (className.empty() || methodName.empty()) {
        warnFailedCall("Objective-C", className, methodName,
                       "refused: the class or method name is empty");
        return {};
    }
    if (!(dictionary.is_object() || dictionary.is_null())) {
        warnFailedCall("Objective-C", className, methodName,
                       "refused: the argument is no dictionary");
        return {};
    }
    ObjCCall call{std::move(className), std::move(methodName), dictionary};
    ObjCCallResult result = runImplementation<ObjCCallResult>(implementation, call, "Objective-C");
    if (!result.ok) {
        return {};
    }
    return result;
}

void ObjCBridge::setImplementation(Implementation implementation) {
    objCImplementation() = std::move(implementation);
}

const ObjCBridge::Implementation& ObjCBridge::getImplementation() {
    return objCImplementation();
}

}  // namespace engine
