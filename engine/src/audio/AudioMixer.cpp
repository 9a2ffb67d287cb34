// Mixing of decoded sounds into a stereo float buffer, with linear resampling.
#include "audio/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine::audio {

namespace {

// One sample of the sound as a float in -1..1; mono feeds both output channels.
float sampleAt(const PcmData& pcm, std::int64_t frame, int outputChannel) {
    const int channel = std::min(outputChannel, pcm.channels - 1);
    return static_cast<float>(pcm.samples[frame * pcm.channels + channel]) / 32768.0f;
}

}  // namespace

void mixVoice(Voice& voice, float* out, int frames, int sampleRate) {
    if (voice.paused || !voice.pcm || sampleRate <= 0) {
        return;
    }
    const PcmData& pcm = *voice.pcm;
    const std::int64_t length = pcm.frames();
    const double step = static_cast<double>(pcm.sampleRate) / sampleRate;
    for (int i = 0; i < frames; ++i) {
        if (voice.cursor >= static_cast<double>(length)) {
            if (!voice.loop) {
                return;
            }
            voice.cursor = std::fmod(voice.cursor, static_cast<double>(length));
        }
        const auto first = static_cast<std::int64_t>(voice.cursor);
        const auto fraction = static_cast<float>(voice.cursor - static_cast<double>(first));
        std::int64_t second = first + 1;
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

void clampMix(float* out, int frames) {
    std::transform(out, out + 2 * frames, out, [](float v) { return std::clamp(v, -1.0f, 1.0f); });
}

}  // namespace engine::audio
