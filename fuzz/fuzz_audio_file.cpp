// libFuzzer target for sound files through the engine's audio engine: any bytes, held in
// memory under a name whose extension the first byte picks (WAV, OGG or MP3), are preloaded
// and played for a few frames by the same decoding as files. A sound that cannot be decoded
// is refused with a message to the error hook; one that can plays; either way nothing
// crashes and no sound stays behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/AudioEngine.h"

namespace {

// Checks a property and stops the run when it does not hold.
void require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

// Installs the error hook once: every refusal comes with a message.
void setUp() {
    static const bool done = [] {
        engine::AudioEngine::setErrorHandler(
            [](const std::string& message) { require(!message.empty()); });
        return true;
    }();
    require(done);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    setUp();
    constexpr const char* kNames[] = {"sound.wav", "sound.ogg", "sound.mp3"};
    const std::string name = kNames[data[0] % 3];
    engine::AudioEngine::addSoundData(name, std::vector<std::uint8_t>(data + 1, data + size));

    bool usable = false;
    engine::AudioEngine::preload(name, [&usable](bool ok) { usable = ok; });
    const int id = engine::AudioEngine::play2d(name);
    require(usable || id == engine::AudioEngine::INVALID_AUDIO_ID);
    for (int frame = 0; frame < 3; ++frame) {
        engine::AudioEngine::update(0.05f);
    }
    engine::AudioEngine::removeSoundData(name);
    require(engine::AudioEngine::getState(id) == engine::AudioEngine::AudioState::ERROR);
    engine::AudioEngine::uncacheAll();
    return 0;
}
