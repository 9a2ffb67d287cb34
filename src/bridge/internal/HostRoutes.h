// The three host routes of outbound calls and the small pieces they share: the route the
// target platform takes now, the command dictionary of the class-method route and the Java
// argument texts and signatures of the Android route.
#pragma once

#ifndef PLAYDOCK_PRIVATE_HEADERS
#error "bridge/internal/HostRoutes.h is private to the framework, its tests, benchmarks and fuzzers"
#endif

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/HostBridge.h"
#include "util/Value.h"

namespace playdock::bridge {

inline constexpr const char* kStringToVoid = "(Ljava/lang/String;)V";
inline constexpr const char* kTwoStringsToVoid = "(Ljava/lang/String;Ljava/lang/String;)V";
inline constexpr const char* kTwoStringsToString =
    "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;";

// The three routes of an outbound call.
enum class Route { Desktop, Android, ClassMethods };

// The route that the target platform takes now.
Route currentRoute();

// The dictionary {"cmd", "params"} of a command; an absent parameter is left out.
Value commandDictionary(const std::string& key, std::optional<std::string_view> params);

// The text a Java parameter carries: the parameter, or "nil" when absent.
std::string_view javaText(std::optional<std::string_view> params);

// The texts of a Java call's String parameters, each copied once.
std::vector<std::string> javaArgs(std::initializer_list<std::string_view> texts);

// Calls a static method of the host's interface class (slash form).
engine::JavaCallResult callInterface(const char* method, const char* signature,
                                     std::vector<std::string> args = {});

}  // namespace playdock::bridge
