// The adapters between the engine's host bridges and the host's C callbacks: the Java
// static call, the Objective-C class call, the console line and the end of a sound the
// host played. Each hands the host valid UTF-8 and counts the callback while it runs, so
// the entries that would pull the scene out from under the callback's caller refuse to
// run inside it.
#include <optional>
#include <string>
#include <vector>

#include "capi/internal/EntryState.h"
#include "engine/Console.h"
#include "engine/HostBridge.h"
#include "util/Value.h"
#include "util/internal/HostText.h"

struct playdock_host_result {
    std::optional<std::string> text;
    std::optional<double> number;
    std::optional<nlohmann::json> value;
};

namespace playdock::capi {

namespace {

// The C string of a text for the host: the text's own when it is valid UTF-8, else a
// repaired copy kept in `repaired`.
const char* hostText(const std::string& text, std::string& repaired) {
    if (playdock::isValidUtf8(text)) {
        return text.c_str();
    }
    repaired = playdock::validUtf8(text);
    return repaired.c_str();
}

// The Java bridge's implementation: the call handed to the host's callback, every text
// valid UTF-8.
engine::JavaCallResult callJava(const engine::JavaCall& call) {
    std::vector<std::string> repaired(call.args.size() + 2);
    std::vector<const char*> args;
    args.reserve(call.args.size());
    for (std::size_t index = 0; index < call.args.size(); ++index) {
        args.push_back(hostText(call.args[index], repaired[index]));
    }
    const char* className = hostText(call.className, repaired[call.args.size()]);
    const char* methodName = hostText(call.methodName, repaired[call.args.size() + 1]);
    playdock_host_result result;
    const HostCallbacks host = state().callbacks;
    const CallbackScope scope;
    const int ok = host.java(host.javaUserData, className, methodName, call.signature.c_str(),
                             args.data(), args.size(), &result);
    return {ok != 0, std::move(result.text), result.number};
}

// The Objective-C bridge's implementation: the call handed to the host's callback, the
// dictionary as JSON text.
engine::ObjCCallResult callObjC(const engine::ObjCCall& call) {
    const std::optional<std::string> dictionary =
        call.arguments.is_null() ? std::nullopt
                                 : std::optional<std::string>(playdock::writeJson(call.arguments));
    std::string repairedClass;
    std::string repairedMethod;
    playdock_host_result result;
    const HostCallbacks host = state().callbacks;
    int ok = 0;
    {
        const CallbackScope scope;
        ok = host.objc(host.objcUserData, hostText(call.className, repairedClass),
                       hostText(call.methodName, repairedMethod),
                       dictionary ? dictionary->c_str() : nullptr, &result);
    }
    std::optional<nlohmann::json> value = std::move(result.value);
    if (!value && result.text) {
        value = nlohmann::json(*result.text);
    } else if (!value && result.number) {
        value = nlohmann::json(*result.number);
    }
    return {ok != 0, std::move(value)};
}

// The console sink: each line handed to the host's callback as a C string of valid UTF-8.
void printToHost(std::string_view line) {
    const std::string text = playdock::validUtf8(line);
    const HostCallbacks host = state().callbacks;
    const CallbackScope scope;
    host.console(host.consoleUserData, text.c_str());
}

// The host's value as a plain text; no value at all when even that cannot be made.
void setPlainTextValue(playdock_host_result& result, const char* text) noexcept {
    try {
        result.value = nlohmann::json(std::string(text));
    } catch (...) {
        result.value.reset();
    }
}

}  // namespace

void announceAudioEnd(int audioId, const std::string& path) {
    const HostCallbacks host = state().callbacks;
    if (host.audioFinished != nullptr) {
        const CallbackScope scope;
        host.audioFinished(host.audioFinishedUserData, audioId, path.c_str());
    }
}

}  // namespace playdock::capi

using namespace playdock::capi;

extern "C" {

void playdock_host_result_set_text(playdock_host_result* result, const char* text) {
    if (result == nullptr) {
        return;
    }
    try {
        result->text = text != nullptr ? std::optional<std::string>(text) : std::nullopt;
    } catch (...) {
        result->text.reset();
    }
}

void playdock_host_result_set_number(playdock_host_result* result, double number) {
    if (result != nullptr) {
        result->number = number;
    }
}

void playdock_host_result_set_json(playdock_host_result* result, const char* json) {
    if (result == nullptr || json == nullptr) {
        return;
    }
    try {
        nlohmann::json value = playdock::readJsonOrDiscarded(json);
        result->value = value.is_discarded() ? nlohmann::json(std::string(json)) : std::move(value);
    } catch (...) {
        setPlainTextValue(*result, json);
    }
}

playdock_status playdock_set_java_static_call(playdock_java_static_call_fn call, void* user_data) {
    const ThreadClaim claim("playdock_set_java_static_call");
    if (!claim) {
        return claim.refusal();
    }
    return runEntry([&] {
        state().callbacks.java = call;
        state().callbacks.javaUserData = user_data;
        engine::JavaBridge::setImplementation(
            call != nullptr ? callJava : engine::JavaBridge::Implementation());
    });
}

playdock_status playdock_set_objc_class_call(playdock_objc_class_call_fn call, void* user_data) {
    const ThreadClaim claim("playdock_set_objc_class_call");
    if (!claim) {
        return claim.refusal();
    }
    return runEntry([&] {
        state().callbacks.objc = call;
        state().callbacks.objcUserData = user_data;
        engine::ObjCBridge::setImplementation(
            call != nullptr ? callObjC : engine::ObjCBridge::Implementation());
    });
}

playdock_status playdock_set_console_line(playdock_console_line_fn line, void* user_data) {
    const ThreadClaim claim("playdock_set_console_line");
    if (!claim) {
        return claim.refusal();
    }
    return runEntry([&] {
        state().callbacks.console = line;
        state().callbacks.consoleUserData = user_data;
        if (line != nullptr) {
            engine::Console::setSink(printToHost);
        } else {
            engine::Console::resetSink();
        }
    });
}

}  // extern "C"
