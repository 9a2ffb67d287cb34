// The SDL2 audio device behind the audio engine. SDL2 is not linked: its library is opened
// at the first device opening (SDL's header gives only the types), so a process without
// sound never loads it or the dozens of libraries it pulls in. SDL's audio subsystem is
// started with the device and stopped with it.
#include "audio/AudioOutput.h"

#include <fmt/core.h>

#include <cstdio>
#include <utility>

#ifdef PLAYDOCK_HAVE_SDL2
#include <SDL.h>

#include "base/SharedLibrary.h"
#endif

namespace engine::audio {

namespace {

constexpr int kDeviceRate = 44100;
constexpr int kDeviceFrames = 1024;

#ifdef PLAYDOCK_HAVE_SDL2

// The SDL2 functions the device needs, found in the library opened at run time.
struct SdlAudioApi {
    decltype(&SDL_InitSubSystem) initSubSystem = nullptr;
    decltype(&SDL_QuitSubSystem) quitSubSystem = nullptr;
    decltype(&SDL_GetError) getError = nullptr;
    decltype(&SDL_OpenAudioDevice) openAudioDevice = nullptr;
    decltype(&SDL_PauseAudioDevice) pauseAudioDevice = nullptr;
    decltype(&SDL_CloseAudioDevice) closeAudioDevice = nullptr;
};

// Opens SDL2 and binds its audio functions; all of them null when it or one is missing.
SdlAudioApi loadSdlAudio() {
    void* library = detail::openSharedLibrary({"libSDL2-2.0.so.0", "libSDL2.so"});
    SdlAudioApi api;
    if (library == nullptr) {
        return api;
    }
    using detail::bindFunction;
    const bool complete = bindFunction(library, "SDL_InitSubSystem", api.initSubSystem) &&
                          bindFunction(library, "SDL_QuitSubSystem", api.quitSubSystem) &&
                          bindFunction(library, "SDL_GetError", api.getError) &&
                          bindFunction(library, "SDL_OpenAudioDevice", api.openAudioDevice) &&
                          bindFunction(library, "SDL_PauseAudioDevice", api.pauseAudioDevice) &&
                          bindFunction(library, "SDL_CloseAudioDevice", api.closeAudioDevice);
    return complete ? api : SdlAudioApi{};
}

// SDL2's audio functions, loaded at the first call (the library stays loaded); nullptr
// when SDL2 is not installed.
const SdlAudioApi* sdlAudio() {
    static const SdlAudioApi api = loadSdlAudio();
    return api.initSubSystem != nullptr ? &api : nullptr;
}

#endif

}  // namespace

AudioOutput::~AudioOutput() {
    close();
}

bool AudioOutput::isOpen() const {
    return device_ != 0;
}

#ifdef PLAYDOCK_HAVE_SDL2

bool AudioOutput::open(Render render, std::string& error) {
    if (isOpen()) {
        return true;
    }
    const SdlAudioApi* sdl = sdlAudio();
    if (sdl == nullptr) {
        error = "no audio output (SDL2 is not installed)";
        return false;
    }
    if (sdl->initSubSystem(SDL_INIT_AUDIO) != 0) {
        error = fmt::format("no audio output ({})", sdl->getError());
        return false;
    }
    render_ = std::move(render);
    SDL_AudioSpec wanted{};
    wanted.freq = kDeviceRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = kDeviceFrames;
    wanted.callback = &AudioOutput::onDevice;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    device_ = sdl->openAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device_ == 0) {
        error = fmt::format("no audio device ({})", sdl->getError());
        sdl->quitSubSystem(SDL_INIT_AUDIO);
        render_ = nullptr;
        return false;
    }
    sampleRate_ = obtained.freq;
    sdl->pauseAudioDevice(device_, 0);
    return true;
}

void AudioOutput::close() {
    if (!isOpen()) {
        return;
    }
    const SdlAudioApi* sdl = sdlAudio();
    sdl->closeAudioDevice(device_);
    sdl->quitSubSystem(SDL_INIT_AUDIO);
    device_ = 0;
    render_ = nullptr;
}

#else

bool AudioOutput::open(Render, std::string& error) {
    error = "no audio output (built without SDL2)";
    return false;
}

void AudioOutput::close() {}

#endif

void AudioOutput::onDevice(void* self, unsigned char* stream, int length) {
    auto* output = static_cast<AudioOutput*>(self);
    const int frames = length / static_cast<int>(2 * sizeof(float));
    output->render_(reinterpret_cast<float*>(stream), frames, output->sampleRate_);
}

}  // namespace engine::audio
