// Mixing for the audio engine's output: each voice reads its decoded sound from its own
// cursor, resampled by linear interpolation to the output rate, and adds it to a stereo
// buffer. Voices are shared with the device thread, so callers hold the engine's lock.
#pragma once

#include <memory>

#include "audio/AudioDecoder.h"

namespace engine::audio {

// What the output needs to know of one playing sound.
struct Voice {
    std::shared_ptr<const PcmData> pcm;
    float volume = 1.0f;
    bool loop = false;
    bool paused = false;
    // The next frame to output, in frames of the sound (fractional between two frames).
    double cursor = 0.0;
};

// Adds frames of the voice to out (interleaved stereo) and moves its cursor. A paused voice
// adds nothing; a non-looping voice past its end adds nothing; a looping one wraps.
void mixVoice(Voice& voice, float* out, int frames, int sampleRate);

// Clamps every value of out (frames * 2 values) to -1..1.
void clampMix(float* out, int frames);

}  // namespace engine::audio
