// libFuzzer target for the typed message channel: "receive_message" through handleCommand
// on Android, with the router's hook installed. The first byte picks the shape of the input:
//   0  the rest is the parameter text, as it is;
//   1  {"type", "payload", "messageId"} around the Base64 text of the rest (any envelope bytes);
//   2  a well-formed envelope whose type number is the second byte and whose payload is the
//      rest, so every mapped inner type sees arbitrary bytes;
//   3  {"type", "payload"} with the rest as the payload text (mostly not Base64).
// Listeners on every typed event read the decoded values. Failures must end in the crash
// handler, never escape or crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bridge/NativeInterFace.h"
#include "core/CocosManager.h"
#include "engine/Console.h"
#include "engine/FileUtils.h"
#include "engine/HostBridge.h"
#include "engine/Platform.h"
#include "launch/main.h"
#include "proto/ProtoManager.h"
#include "proto/internal/Base64.h"

namespace {

constexpr const char* kTypedEvents[] = {
    "nimbra.h5.send.tdx.H5To2dxCountDownShowMessage",
    "nimbra.h5.send.tdx.H5To2dxCountDownCloseMessage",
    "nimbra.h5.send.tdx.H5To2dxIpTeacherDisplayMessage",
    "nimbra.h5.send.tdx.H5To2dxRoleActionMessage",
    "nimbra.h5.send.tdx.H5To2dxThinkResponseMessage",
    "nimbra.common.NimbraStartPhonemesMessage",
    "nimbra.common.NimbraEndPhonemesMessage",
    "nimbra.common.NimbraAudioBufferingChangeMessage",
    "nimbra.tdx.receive.native.NativeTo2dxCocos2dxStartMessage",
    "nimbra.tdx.receive.native.NativeTo2dxForegroundBackgroundSwitchMessage",
    "nimbra.tdx.receive.native.NativeTo2dxCurrentTimestampMessage",
    "nimbra.tdx.receive.native.NativeTo2dxDebugViewMessage",
    "nimbra.tdx.receive.native.NativeTo2dxAIAgentConnectionEventMessage",
    "nimbra.tdx.receive.native.NativeTo2dxThreePanelLayoutMessage",
    "receive_message",
};

// Starts the core and the router once, with hosts that accept every call and keep nothing.
void startOnce() {
    static bool started = false;
    if (started) {
        return;
    }
    started = true;
    engine::Console::setSink([](std::string_view) {});
    engine::JavaBridge::setImplementation([](const engine::JavaCall&) {
        return engine::JavaCallResult{true, {}, {}};
    });
    engine::Platform::setTargetPlatform(engine::TargetPlatform::Android);
    playdock::startCore();
    engine::FileUtils::getInstance()->setSearchPaths({PLAYDOCK_RESOURCE_DIR "/"});
    playdock::ProtoManager::getInstance()->initData();
    auto events = playdock::CocosManager::getInstance()->getEventManager();
    for (const char* name : kTypedEvents) {
        events->registerEvent(name, [](const playdock::Value* data) {
            if (data != nullptr) {
                (void)playdock::writeJson(*data);
            }
        });
    }
}

// The bytes of an envelope {type: number, payload: bytes} in the wire format.
std::string envelopeBytes(std::uint8_t number, std::string_view payload) {
    std::string bytes = {'\x08', static_cast<char>(number & 0x7f), '\x12'};
    std::size_t length = payload.size();
    do {
        const auto low = static_cast<char>(length & 0x7f);
        length >>= 7;
        bytes += static_cast<char>(low | (length != 0 ? 0x80 : 0));
    } while (length != 0);
    return bytes.append(payload);
}

void receive(const playdock::Value& parameter) {
    playdock::handleCommand("receive_message", &parameter);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    startOnce();
    if (size < 2) {
        return 0;
    }
    const std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    const int source = 1 + data[1] % 3;
    switch (data[0] % 4) {
        case 0:
            receive(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
            break;
        case 1:
            receive(playdock::writeJson(
                {{"type", source}, {"payload", playdock::base64Encode(rest)}, {"messageId", "f"}}));
            break;
        case 2:
            receive(playdock::writeJson(
                {{"type", data[1] < 128 ? 2 : 1},
                 {"payload", playdock::base64Encode(envelopeBytes(data[1] % 16, rest))}}));
            break;
        default:
            receive(playdock::writeJson(
                {{"type", source}, {"payload", std::string(rest)}, {"messageId", data[1]}}));
            break;
    }
    return 0;
}
