// Sound file decoding with libsndfile: checks the path (or serves bytes held in memory to
// libsndfile's virtual I/O), reads the header, reads float frames block by block, and for
// whole decodes stores them as 16-bit PCM. libsndfile (and the codec libraries behind it)
// is opened at the first sound, not at process start.
#include "audio/AudioDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

#include "base/SharedLibrary.h"

namespace engine::audio {

struct MemoryReader {
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    sf_count_t position = 0;
};

namespace {

constexpr std::int64_t kBlockFrames = 4096;
// No codec libsndfile reads packs more frames than this into one byte (the most compact,
// long silent blocks, stay near 4,096): a header claiming more is corrupt.
constexpr std::int64_t kMaxFramesPerByte = 65536;

// The libsndfile functions the decoder needs, found in the library opened at run time.
struct SndfileApi {
    decltype(&sf_open) open = nullptr;
    decltype(&sf_open_virtual) openVirtual = nullptr;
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
                          bindFunction(library, "sf_open_virtual", api.openVirtual) &&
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

// The size of a file in bytes; 0 when it cannot be read.
std::int64_t fileSize(const std::string& path) {
    std::error_code code;
    const std::uintmax_t size = std::filesystem::file_size(path, code);
    return code ? 0
                : static_cast<std::int64_t>(
                      std::min<std::uintmax_t>(size, std::numeric_limits<std::int64_t>::max()));
}

// The reader behind a virtual I/O callback.
MemoryReader& reader(void* data) {
    return *static_cast<MemoryReader*>(data);
}

// The size of the bytes in memory.
sf_count_t memoryLength(void* data) {
    return static_cast<sf_count_t>(reader(data).bytes->size());
}

// Moves the read position like fseek; -1 (position unchanged) for a place before the start
// or a whence it does not know.
sf_count_t memorySeek(sf_count_t offset, int whence, void* data) {
    MemoryReader& memory = reader(data);
    sf_count_t base = 0;
    switch (whence) {
        case SEEK_SET:
            base = 0;
            break;
        case SEEK_CUR:
            base = memory.position;
            break;
        case SEEK_END:
            base = memoryLength(data);
            break;
        default:
            return -1;
    }
    if (offset < -base || offset > std::numeric_limits<sf_count_t>::max() - base) {
        return -1;
    }
    memory.position = base + offset;
    return memory.position;
}

// Copies up to count bytes from the read position; fewer (or none) past the end.
sf_count_t memoryRead(void* out, sf_count_t count, void* data) {
    MemoryReader& memory = reader(data);
    const sf_count_t left = std::max<sf_count_t>(memoryLength(data) - memory.position, 0);
    const sf_count_t taken = std::clamp<sf_count_t>(count, 0, left);
    if (taken > 0) {
        std::memcpy(out, memory.bytes->data() + memory.position, static_cast<std::size_t>(taken));
        memory.position += taken;
    }
    return taken;
}

// Refuses every write: the bytes are only read.
sf_count_t memoryWrite(const void* /*in*/, sf_count_t /*count*/, void* /*data*/) {
    return 0;
}

// The read position.
sf_count_t memoryTell(void* data) {
    return reader(data).position;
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
    return checked(handle, info, nullptr, fileSize(path), error);
}

std::unique_ptr<SoundFile> SoundFile::openMemory(
    std::shared_ptr<const std::vector<std::uint8_t>> bytes, std::string& error) {
    const SndfileApi* api = sndfile();
    if (api == nullptr) {
        error = "libsndfile is not installed";
        return nullptr;
    }
    if (!bytes) {
        error = "no data";
        return nullptr;
    }
    const auto byteCount = static_cast<std::int64_t>(bytes->size());
    auto memory = std::make_unique<MemoryReader>(MemoryReader{std::move(bytes), 0});
    static SF_VIRTUAL_IO io{memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
    SF_INFO info{};
    SNDFILE* handle = api->openVirtual(&io, SFM_READ, &info, memory.get());
    return checked(handle, info, std::move(memory), byteCount, error);
}

std::unique_ptr<SoundFile> SoundFile::checked(SNDFILE* handle, const SF_INFO& info,
                                              std::unique_ptr<MemoryReader> memory,
                                              std::int64_t byteCount, std::string& error) {
    if (handle == nullptr) {
        error = sndfile()->strerror(nullptr);
        return nullptr;
    }
    std::unique_ptr<SoundFile> file(new SoundFile(handle, info, std::move(memory)));
    if (info.channels < 1 || info.samplerate < 1) {
        error = "no channels or no sample rate";
        return nullptr;
    }
    if (info.frames <= 0) {
        error = "no audio frames";
        return nullptr;
    }
    if (info.frames / kMaxFramesPerByte >= byteCount) {
        error = "the header states " + std::to_string(info.frames) +
                " frames, more than the data holds";
        return nullptr;
    }
    return file;
}

SoundFile::SoundFile(SNDFILE* handle, const SF_INFO& info, std::unique_ptr<MemoryReader> memory)
    : memory_(std::move(memory)),
      handle_(handle),
      info_(info),
      channels_(std::clamp(info.channels, 1, 2)) {}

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
