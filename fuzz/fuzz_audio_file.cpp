// libFuzzer target for sound files through the engine's audio engine: any bytes, written to
// a file whose extension the first byte picks (WAV, OGG or MP3), are preloaded and played
// for a few frames. A file that cannot be decoded is refused with a message to the error
// hook; one that can plays; either way nothing crashes and no sound stays behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "engine/AudioEngine.h"

namespace {

// Checks a property and stops the run when it does not hold.
void require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

// The folder of the input files: in memory when the system offers one.
std::filesystem::path folder() {
    static const std::filesystem::path made = [] {
        const std::filesystem::path shm = "/dev/shm";
        std::filesystem::path path =
            (std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path()) /
            ("playdock-fuzz-audio-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        engine::AudioEngine::setErrorHandler(
            [](const std::string& message) { require(!message.empty()); });
        return path;
    }();
    return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    constexpr const char* kExtensions[] = {".wav", ".ogg", ".mp3"};
    const std::string path = (folder() / "sound").string() + kExtensions[data[0] % 3];
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data) + 1, static_cast<std::streamsize>(size - 1));

    bool usable = false;
    engine::AudioEngine::preload(path, [&usable](bool ok) { usable = ok; });
    const int id = engine::AudioEngine::play2d(path);
    require(usable || id == engine::AudioEngine::INVALID_AUDIO_ID);
    for (int frame = 0; frame < 3; ++frame) {
        engine::AudioEngine::update(0.05f);
    }
    engine::AudioEngine::uncacheAll();
    require(engine::AudioEngine::getState(id) == engine::AudioEngine::AudioState::ERROR);
    return 0;
}
