// The SDL2 audio device behind the audio engine. SDL's audio subsystem is started with the
// device and stopped with it, so a process without sound never touches it.
#include "audio/AudioOutput.h"

#include <fmt/core.h>

#include <cstdio>
#include <utility>

#ifdef PLAYDOCK_HAVE_SDL2
#include <SDL.h>
#endif

namespace engine::audio {

namespace {

constexpr int kDeviceRate = 44100;
constexpr int kDeviceFrames = 1024;

}  // namespace

AudioOutput::~AudioOutput() {
    close();
}

bool AudioOutput::isOpen() const {
    return device_ != 0;
}

#ifdef PLAYDOCK_HAVE_SDL2

bool AudioOutput::open(Render render) {
    if (isOpen()) {
        return true;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        fmt::print(stderr, "AudioEngine: no audio output ({})\n", SDL_GetError());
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
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device_ == 0) {
        fmt::print(stderr, "AudioEngine: no audio device ({})\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        render_ = nullptr;
        return false;
    }
    sampleRate_ = obtained.freq;
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void AudioOutput::close() {
    if (!isOpen()) {
        return;
    }
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device_ = 0;
    render_ = nullptr;
}

#else

bool AudioOutput::open(Render) {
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
