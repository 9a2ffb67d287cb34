// Sound file decoding with libsndfile: checks the path, reads float frames block by block and
// stores them as 16-bit PCM.
#include "audio/AudioDecoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace engine::audio {

namespace {

constexpr sf_count_t kBlockFrames = 4096;

// Owns an open libsndfile handle.
struct SoundFile {
    SNDFILE* handle = nullptr;
    ~SoundFile() {
        if (handle != nullptr) {
            sf_close(handle);
        }
    }
};

// Converts one float sample in -1..1 to 16 bits, clamping what lies outside.
std::int16_t toPcm16(float value) {
    const float clamped = std::isnan(value) ? 0.0f : std::clamp(value, -1.0f, 1.0f);
    return static_cast<std::int16_t>(std::lrint(clamped * 32767.0f));
}

// True when the path names an existing regular file (never blocks on a pipe).
bool isRegularFile(const std::string& path) {
    std::error_code code;
    return std::filesystem::is_regular_file(path, code);
}

// Appends every frame of the open file to pcm; false when it grows beyond the limit.
bool readAllFrames(SNDFILE* handle, int fileChannels, PcmData& pcm) {
    std::vector<float> block(static_cast<std::size_t>(kBlockFrames) * fileChannels);
    sf_count_t got = 0;
    while ((got = sf_readf_float(handle, block.data(), kBlockFrames)) > 0) {
        const auto newSize = static_cast<std::int64_t>(pcm.samples.size()) + got * pcm.channels;
        if (newSize > kMaxDecodedSamples) {
            return false;
        }
        for (sf_count_t frame = 0; frame < got; ++frame) {
            for (int channel = 0; channel < pcm.channels; ++channel) {
                pcm.samples.push_back(toPcm16(block[frame * fileChannels + channel]));
            }
        }
    }
    return true;
}

}  // namespace

std::shared_ptr<const PcmData> decodeSoundFile(const std::string& path, std::string& error) {
    if (!isRegularFile(path)) {
        error = "not an existing regular file";
        return nullptr;
    }
    SF_INFO info{};
    SoundFile file{sf_open(path.c_str(), SFM_READ, &info)};
    if (file.handle == nullptr) {
        error = sf_strerror(nullptr);
        return nullptr;
    }
    if (info.channels < 1 || info.samplerate < 1) {
        error = "no channels or no sample rate";
        return nullptr;
    }
    auto pcm = std::make_shared<PcmData>();
    pcm->channels = std::min(info.channels, 2);
    pcm->sampleRate = info.samplerate;
    if (!readAllFrames(file.handle, info.channels, *pcm)) {
        error = "sound too long";
        return nullptr;
    }
    if (pcm->samples.empty()) {
        error = "no audio frames";
        return nullptr;
    }
    return pcm;
}

}  // namespace engine::audio
