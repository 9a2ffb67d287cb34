// libFuzzer target for the inbound host entries: NCLMessage with any text, and
// handleCommand with any key and parameter. The first byte picks the target platform, so
// every route of the console lines is exercised. Listeners on a few keys read the data.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bridge/NativeInterFace.h"
#include "core/CocosManager.h"
#include "engine/Console.h"
#include "engine/HostBridge.h"
#include "engine/Platform.h"
#include "launch/main.h"

namespace {

// Starts the core once, with hosts that accept every call and keep nothing.
void startOnce() {
    static bool started = false;
    if (started) {
        return;
    }
    started = true;
    engine::Console::setSink([](std::string_view) {});
    engine::JavaBridge::setImplementation([](const engine::JavaCall& call) {
        return engine::JavaCallResult{
            true, call.args.empty() ? std::nullopt : std::optional(call.args[0]), std::nullopt};
    });
    engine::ObjCBridge::setImplementation([](const engine::ObjCCall& call) {
        return engine::ObjCCallResult{true, call.arguments};
    });
    playdock::startCore();
    auto events = playdock::CocosManager::getInstance()->getEventManager();
    for (const char* key : {"k", "scene_transition", "frame_rate", ""}) {
        events->registerEvent(key, [](const playdock::Value* data) {
            if (data != nullptr) {
                (void)playdock::textOf(*data);
                (void)playdock::member(data, "when");
            }
        });
    }
}

constexpr engine::TargetPlatform kPlatforms[] = {
    engine::TargetPlatform::Desktop, engine::TargetPlatform::Android,
    engine::TargetPlatform::IPhone, engine::TargetPlatform::Other};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    startOnce();
    if (size == 0) {
        return 0;
    }
    engine::Platform::setTargetPlatform(kPlatforms[data[0] % std::size(kPlatforms)]);
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    playdock::NCLMessage(text);

    const std::size_t split = text.find('\n');
    const std::string key(text.substr(0, split));
    const playdock::Value parameter =
        std::string(split == std::string_view::npos ? std::string_view() : text.substr(split + 1));
    playdock::handleCommand(key, &parameter);
    return 0;
}
