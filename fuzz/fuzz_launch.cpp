// libFuzzer target for a launch through the host interface: any launch configuration text
// on any platform route (the first byte picks it), then one frame. Whatever the text, the
// call must return a status: no exception and no crash may cross the interface. A linked
// game package is there for texts that name it ("mainScript": "FuzzManager", "path":
// "<root>/FuzzGame"). Frames are not drawn: the target looks at what a launch does, not at
// its pixels, and a full-view clear per input would cost most of the run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzGame.h"
#include "engine/Director.h"
#include "playdock/playdock.h"

namespace {

int acceptJava(void*, const char*, const char*, const char*, const char* const*, size_t,
               playdock_host_result*) {
    return 1;
}

int acceptObjC(void*, const char*, const char*, const char*, playdock_host_result*) {
    return 1;
}

void dropLine(void*, const char*) {}

// Starts the engine once, with hosts that accept every call and keep nothing.
void startOnce() {
    static const bool started = [] {
        fuzzgame::registerFuzzGame();
        playdock_set_java_static_call(acceptJava, nullptr);
        playdock_set_objc_class_call(acceptObjC, nullptr);
        playdock_set_console_line(dropLine, nullptr);
        if (playdock_start(750, 1334) != PLAYDOCK_OK) {
            return false;
        }
        engine::Director::getInstance()->setRenderingEnabled(false);
        return true;
    }();
    if (!started) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    startOnce();
    if (size == 0) {
        return 0;
    }
    playdock_set_target_platform(data[0] % 5);
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const int status = playdock_load(text.c_str());
    if (status != PLAYDOCK_OK && status != PLAYDOCK_ERROR &&
        status != PLAYDOCK_MALFORMED_CONFIGURATION && status != PLAYDOCK_GAME_MODULE_MISSING &&
        status != PLAYDOCK_GAME_MODULE_FAILED) {
        std::abort();
    }
    playdock_run_frame(1.0 / 30);
    return 0;
}
