// Sound file decoding for the audio engine: a whole file becomes 16-bit PCM in memory
// (mono, or the first two channels of a wider file), read until the end of the data rather
// than trusting the frame count of the header.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine::audio {

// A decoded sound: interleaved samples, one or two channels.
struct PcmData {
    std::vector<std::int16_t> samples;
    int channels = 1;
    int sampleRate = 0;

    // The number of frames (one sample per channel).
    std::int64_t frames() const { return static_cast<std::int64_t>(samples.size()) / channels; }
    // The length in seconds.
    double duration() const { return static_cast<double>(frames()) / sampleRate; }
};

// The largest decoded sound accepted, in samples (128 MiB of PCM).
inline constexpr std::int64_t kMaxDecodedSamples = std::int64_t{1} << 26;

// Decodes a whole sound file. Returns nullptr and sets error when the file is missing, not a
// regular file, not a sound libsndfile reads, empty, or larger than kMaxDecodedSamples.
std::shared_ptr<const PcmData> decodeSoundFile(const std::string& path, std::string& error);

}  // namespace engine::audio
