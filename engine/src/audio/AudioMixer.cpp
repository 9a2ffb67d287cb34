// Mixing of decoded and streamed sounds into a stereo float buffer, with linear resampling.
#include "audio/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine::audio {

namespace {

// One sample of the sound as a float in -1..1; mono feeds both output channels.
float sampleAt(const PcmData& pcm, std::int64_t frame, int outputChannel) {
    // For mono, channels - 1 is 0, so both outputs read sample 0.
    const int channel = std::min(outputChannel, pcm.channels - 1);
    return static_cast<float>(pcm.samples[frame * pcm.channels + channel]) / 32768.0f;
}

// Adds a sound decoded whole, reading from the voice's cursor.
void mixDecoded(Voice& voice, float* out, int frames, int sampleRate) {
    const PcmData& pcm = *voice.pcm;
    const std::int64_t length = pcm.frames();
    // Source frames per output frame: 22050 Hz into 44100 Hz gives 0.5, so every other output
    // frame falls halfway between two source frames.
    const double step = static_cast<double>(pcm.sampleRate) / sampleRate;
    for (int i = 0; i < frames; ++i) {
        if (voice.cursor >= static_cast<double>(length)) {
            if (!voice.loop) {
                return;
            }
            // The remainder keeps the overshoot: with length 100, a cursor of 100.5 wraps to 0.5,
            // so looping loses no time.
            voice.cursor = std::fmod(voice.cursor, static_cast<double>(length));
        }
        const auto first = static_cast<std::int64_t>(voice.cursor);
        const auto fraction = static_cast<float>(voice.cursor - static_cast<double>(first));
        std::int64_t second = first + 1;
        // The last frame blends into frame 0 when looping, and is held otherwise, so no read
        // passes the end.
        if (second >= length) {
            second = voice.loop ? 0 : first;
        }
        for (int channel = 0; channel < 2; ++channel) {
            const float a = sampleAt(pcm, first, channel);
            const float b = sampleAt(pcm, second, channel);
            out[2 * i + channel] += voice.volume * (a + (b - a) * fraction);
        }
        voice.cursor += step;
    }
}

// Adds a streamed sound from its buffered frames; stops where they run short.
void mixStreamed(Voice& voice, float* out, int frames, int sampleRate) {
    SoundStream& stream = *voice.stream;
    if (stream.isSeeking()) {
        return;
    }
    const double step = static_cast<double>(stream.sampleRate()) / sampleRate;
    double& fraction = stream.fraction();
    for (int i = 0; i < frames; ++i) {
        // Fraction lives in the stream, so progress carries over between calls. At step 1.5 it
        // goes 0, 1.5, then 0.5 after one frame is dropped.
        while (fraction >= 1.0 && stream.buffered() > 0) {
            stream.advance();
            fraction -= 1.0;
        }
        const bool hasNext = stream.buffered() >= 2;
        // A lone buffered frame waits for its successor unless the stream is exhausted, when it is
        // held as its own neighbour.
        if (stream.buffered() == 0 || (!hasNext && !stream.isExhausted())) {
            break;
        }
        const auto weight = static_cast<float>(fraction);
        for (int channel = 0; channel < 2; ++channel) {
            const float a = stream.sample(0, channel);
            const float b = hasNext ? stream.sample(1, channel) : a;
            out[2 * i + channel] += voice.volume * (a + (b - a) * weight);
        }
        fraction += step;
    }
    stream.publishCursor();
}

}  // namespace

void Voice::seekOutput(double frame) {
    if (pcm) {
        cursor = frame;
    } else {
        stream->requestSeek(static_cast<std::int64_t>(frame));
    }
}

// Adds to what out already holds, so the caller zeroes it before the first voice. A paused voice
// keeps its cursor.
void mixVoice(Voice& voice, float* out, int frames, int sampleRate) {
    if (voice.paused || sampleRate <= 0) {
        return;
    }
    if (voice.pcm) {
        mixDecoded(voice, out, frames, sampleRate);
    } else if (voice.stream) {
        mixStreamed(voice, out, frames, sampleRate);
    }
}

// Runs after all voices are summed: 0.8 + 0.7 - 0.6 gives 0.9, but clamping midway would give 0.4.
void clampMix(float* out, int frames) {
    std::transform(out, out + 2 * frames, out, [](float v) { return std::clamp(v, -1.0f, 1.0f); });
}

}  // namespace engine::audio
