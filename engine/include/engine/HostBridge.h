// Static-call bridges to the host application: Java static methods (Android, named by a
// JNI signature) and Objective-C class methods (iOS, one dictionary argument). The bridge
// checks each call and hands it to the installed implementation, which the host glue or
// the fake host of the tests provides. Without an implementation every call fails silently,
// as a call to a missing class would. A call the host fails, one whose implementation
// throws (the exception is caught and fails the call) and one refused for its arguments
// each leave one warning line on stderr naming the call.
#pragma once

#include "engine/Export.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

// The parameter and return types of a JNI method signature, e.g. "(Ljava/lang/String;)V".
struct PLAYDOCK_API JniSignature {
    std::vector<std::string> parameterTypes;
    std::string returnType;

    // Parses a signature; nullopt when it is malformed.
    static std::optional<JniSignature> parse(std::string_view signature);
};

// One Java static call as the implementation receives it.
struct PLAYDOCK_API JavaCall {
    std::string className;  // as the caller wrote it: slash ("a/b/C") or dot ("a.b.C") form
    std::string methodName;
    std::string signature;
    std::vector<std::string> args;

    // The class name in the slash form that JNI looks classes up by.
    std::string jniClassName() const;
};

// The outcome of a Java static call: `text` for methods returning a String (absent for a
// Java null), `number` for methods returning a primitive number or boolean (1 or 0).
struct PLAYDOCK_API JavaCallResult {
    bool ok = false;
    std::optional<std::string> text;
    std::optional<double> number;
};

class PLAYDOCK_API JavaBridge {
public:
    using Implementation = std::function<JavaCallResult(const JavaCall& call)>;

    // Calls a static Java method whose parameters are all java.lang.String, one text per
    // parameter. Fails without an implementation, with an empty class or method name, or
    // when the signature is malformed or does not match the arguments. The result keeps
    // only what the signature's return type can carry.
    static JavaCallResult callStaticMethod(std::string className, std::string methodName,
                                           std::string signature,
                                           std::vector<std::string> args = {});
    // The same call, built by the caller (who may keep it and reuse its texts).
    static JavaCallResult callStaticMethod(const JavaCall& call);
    // Installs the implementation; an empty one removes it.
    static void setImplementation(Implementation implementation);
    // The installed implementation; empty when none is.
    static const Implementation& getImplementation();
};

// One Objective-C class-method call as the implementation receives it.
struct PLAYDOCK_API ObjCCall {
    std::string className;
    std::string methodName;    // without the trailing ":" of a one-argument selector
    nlohmann::json arguments;  // the dictionary (a JSON object), or null for no argument
};

// The outcome of an Objective-C call: `value` is what the method returned, if anything.
struct PLAYDOCK_API ObjCCallResult {
    bool ok = false;
    std::optional<nlohmann::json> value;
};

class PLAYDOCK_API ObjCBridge {
public:
    using Implementation = std::function<ObjCCallResult(const ObjCCall& call)>;

    // Calls a class method with one dictionary argument (a JSON object), or with none when
    // `dictionary` is null. Fails without an implementation, with an empty class or method
    // name, or when the argument is neither an object nor null.
    static ObjCCallResult callStaticMethod(std::string className, std::string methodName,
                                           const nlohmann::json& dictionary = nullptr);
    // Installs the implementation; an empty one removes it.
    static void setImplementation(Implementation implementation);
    // The installed implementation; empty when none is.
    static const Implementation& getImplementation();
};

}  // namespace engine
