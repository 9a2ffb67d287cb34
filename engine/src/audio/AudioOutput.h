// The audio engine's speaker output: an SDL2 audio device that pulls interleaved stereo
// floats from a render function on SDL's audio thread. Without SDL2 in the build, or when
// no device opens, open() fails with the reason and nothing else happens.
#pragma once

#include <functional>
#include <string>

namespace engine::audio {

class AudioOutput {
public:
    // Fills out with frames of interleaved stereo at sampleRate; runs on the audio thread.
    using Render = std::function<void(float* out, int frames, int sampleRate)>;

    AudioOutput() = default;
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;
    ~AudioOutput();

    // Opens the default device and starts pulling from render; false, with the reason in
    // error ("no audio device (...)", "no audio output (...)"), when none opens.
    bool open(Render render, std::string& error);
    // Stops the device and waits until the audio thread has left render.
    void close();
    // True while a device is open.
    bool isOpen() const;

private:
    // SDL's callback: forwards to render_.
    static void onDevice(void* self, unsigned char* stream, int length);

    Render render_;
    unsigned device_ = 0;
    int sampleRate_ = 0;
};

}  // namespace engine::audio
