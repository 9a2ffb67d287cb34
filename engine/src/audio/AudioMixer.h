// Mixing for the audio engine's output: each voice reads its sound, decoded whole or
// streamed, from its own cursor, resampled by linear interpolation to the output rate, and
// adds it to a stereo buffer. Voices are shared with the device thread, so callers hold the
// engine's lock.
#pragma once

#include <memory>

#include "audio/AudioDecoder.h"
#include "audio/SoundStream.h"

namespace engine::audio {

// What the output needs to know of one playing sound: exactly one of pcm and stream is set.
struct Voice {
    std::shared_ptr<const PcmData> pcm;
    std::shared_ptr<SoundStream> stream;
    float volume = 1.0f;
    bool loop = false;
    bool paused = false;
    // The next frame to output of a decoded sound, in its frames (fractional between two
    // frames). A stream keeps its own.
    double cursor = 0.0;

    // The length of the sound in seconds.
    double duration() const { return pcm ? pcm->duration() : stream->duration(); }
    // The sample rate of the sound.
    int sampleRate() const { return pcm ? pcm->sampleRate : stream->sampleRate(); }
    // Where the output is, in frames of the sound.
    double outputFrame() const { return pcm ? cursor : stream->cursor(); }
    // Makes the output continue at a frame of the sound.
    void seekOutput(double frame);
};

// Adds frames of the voice to out (interleaved stereo) and moves its cursor. A paused voice
// adds nothing; a non-looping voice past its end adds nothing; a looping one wraps. A
// stream adds what it has buffered and stops early when it runs short.
void mixVoice(Voice& voice, float* out, int frames, int sampleRate);

// Clamps every value of out (frames * 2 values) to -1..1.
void clampMix(float* out, int frames);

}  // namespace engine::audio
