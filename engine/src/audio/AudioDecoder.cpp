// Sound file decoding with libsndfile: checks the path, reads the header, reads float frames
// block by block, and for whole decodes stores them as 16-bit PCM. libsndfile (and the
// codec libraries behind it) is opened at the first sound, not at process start.
#include "audio/AudioDecoder.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "SharedLibrary.h"

namespace engine::audio {

namespace {

constexpr std::int64_t kBlockFrames = 4096;

// The libsndfile functions the decoder needs, found in the library opened at run time.
struct SndfileApi {
    decltype(&sf_open) open = nullptr;
    decltype(&sf_close) close = nullptr;
    decltype(&sf_readf_float) readfFloat = nullptr;
    decltype(&sf_seek) seek = nullptr;
    decltype(&sf_error) error = nullptr;
    decltype(&sf_strerror) strerror = nullptr;
};

// Opens libsndfile and binds its functions; all of them null when it or one is missing.
SndfileApi loadSndfile() {
    void* library = detail::openSharedLibrary({"libsndfile.so.1", "libsndfile.so"});
    SndfileApi api;
    if (library == nullptr) {
        return api;
    }
    using detail::bindFunction;
    const bool complete = bindFunction(library, "sf_open", api.open) &&
                          bindFunction(library, "sf_close", api.close) &&
                          bindFunction(library, "sf_readf_float", api.readfFloat) &&
                          bindFunction(library, "sf_seek", api.seek) &&
                          bindFunction(library, "sf_error", api.error) &&
                          bindFunction(library, "sf_strerror", api.strerror);
    return complete ? api : SndfileApi{};
}

// libsndfile's functions, loaded at the first call; nullptr when it is not installed.
const SndfileApi* sndfile() {
    static const SndfileApi api = loadSndfile();
    return api.open != nullptr ? &api : nullptr;
}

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

}  // namespace

std::unique_ptr<SoundFile> SoundFile::open(const std::string& path, std::string& error) {
    if (!isRegularFile(path)) {
        error = "not an existing regular file";
        return nullptr;
    }
    const SndfileApi* api = sndfile();
    if (api == nullptr) {
        error = "libsndfile is not installed";
        return nullptr;
    }
    SF_INFO info{};
    SNDFILE* handle = api->open(path.c_str(), SFM_READ, &info);
    if (handle == nullptr) {
        error = api->strerror(nullptr);
        return nullptr;
    }
    std::unique_ptr<SoundFile> file(new SoundFile(handle, info));
    if (info.channels < 1 || info.samplerate < 1) {
        error = "no channels or no sample rate";
        return nullptr;
    }
    if (info.frames <= 0) {
        error = "no audio frames";
        return nullptr;
    }
    return file;
}

SoundFile::SoundFile(SNDFILE* handle, const SF_INFO& info)
    : handle_(handle), info_(info), channels_(std::clamp(info.channels, 1, 2)) {}

SoundFile::~SoundFile() {
    sndfile()->close(handle_);
}

std::int64_t SoundFile::read(float* out, std::int64_t count, std::string& error) {
    const auto fileChannels = static_cast<std::size_t>(info_.channels);
    block_.resize(static_cast<std::size_t>(kBlockFrames) * fileChannels);
    std::int64_t done = 0;
    while (done < count) {
        const sf_count_t wanted = std::min(kBlockFrames, count - done);
        const sf_count_t got = sndfile()->readfFloat(handle_, block_.data(), wanted);
        if (got < 0 || sndfile()->error(handle_) != SF_ERR_NO_ERROR) {
            error = sndfile()->strerror(handle_);
            return -1;
        }
        for (sf_count_t frame = 0; frame < got; ++frame) {
            for (int channel = 0; channel < channels_; ++channel) {
                out[(done + frame) * channels_ + channel] =
                    block_[static_cast<std::size_t>(frame) * fileChannels +
                           static_cast<std::size_t>(channel)];
            }
        }
        done += got;
        if (got < wanted) {
            break;
        }
    }
    return done;
}

bool SoundFile::seek(std::int64_t frame) {
    return sndfile()->seek(handle_, frame, SEEK_SET) == frame;
}

std::shared_ptr<const PcmData> decodeAll(SoundFile& file, std::int64_t maxFrames,
                                         std::string& error) {
    auto pcm = std::make_shared<PcmData>();
    pcm->channels = file.channels();
    pcm->sampleRate = file.sampleRate();
    std::vector<float> block(static_cast<std::size_t>(kBlockFrames * file.channels()));
    std::int64_t got = 0;
    while ((got = file.read(block.data(), kBlockFrames, error)) > 0) {
        if (pcm->frames() + got > maxFrames) {
            error = "sound too long";
            return nullptr;
        }
        std::transform(block.begin(), block.begin() + got * file.channels(),
                       std::back_inserter(pcm->samples), toPcm16);
    }
    if (got < 0) {
        return nullptr;
    }
    if (pcm->samples.empty()) {
        error = "no audio frames";
        return nullptr;
    }
    return pcm;
}

}  // namespace engine::audio
