// Sound file decoding for the audio engine, with libsndfile. A SoundFile is an open file,
// or the bytes of one held in memory, whose header has been read (opening costs no decoding); short
// sounds are then decoded whole into 16-bit PCM, read until the end of the data rather than
// trusting the frame count of the header, while long ones are read block by block by a SoundStream.
// Only mono or the first two channels of a wider file are kept.
#pragma once

#include <sndfile.h>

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
    // The bytes the samples take.
    std::size_t byteSize() const { return samples.size() * sizeof(std::int16_t); }
};

// Bytes of a sound file in memory and the read position libsndfile moves over them.
struct MemoryReader;

// An open sound file. Not thread-safe: one thread reads it at a time.
class SoundFile {
public:
    // Opens a file and reads its header. Returns nullptr and sets error when the file is
    // missing, not a regular file (never blocks on a pipe), not a sound libsndfile reads,
    // says it holds no frames, or claims more frames than its bytes can hold.
    static std::unique_ptr<SoundFile> open(const std::string& path, std::string& error);
    // Opens the bytes of a sound file held in memory, kept alive as long as the SoundFile,
    // and reads its header. Returns nullptr and sets error as open() does.
    static std::unique_ptr<SoundFile> openMemory(
        std::shared_ptr<const std::vector<std::uint8_t>> bytes, std::string& error);

    ~SoundFile();
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    // The channels kept: 1, or 2 for a file with two or more.
    int channels() const { return channels_; }
    int sampleRate() const { return info_.samplerate; }
    // The frame count of the header.
    std::int64_t frames() const { return info_.frames; }
    // The length the header gives, in seconds.
    double duration() const { return static_cast<double>(frames()) / sampleRate(); }

    // Reads up to count frames as floats in -1..1 (channels() values each) into out.
    // Returns the frames read: fewer than count at the end of the data; -1 (error set)
    // when the data cannot be decoded.
    std::int64_t read(float* out, std::int64_t count, std::string& error);
    // Moves the read position to a frame; false when the file cannot seek there.
    bool seek(std::int64_t frame);

private:
    SoundFile(SNDFILE* handle, const SF_INFO& info, std::unique_ptr<MemoryReader> memory);
    // Takes an opened handle and checks its header; nullptr (error set) when it is unusable.
    static std::unique_ptr<SoundFile> checked(SNDFILE* handle, const SF_INFO& info,
                                              std::unique_ptr<MemoryReader> memory,
                                              std::int64_t byteCount, std::string& error);

    std::unique_ptr<MemoryReader> memory_;
    SNDFILE* handle_;
    SF_INFO info_;
    int channels_;
    std::vector<float> block_;
};

// Decodes the rest of an open file into PCM. Returns nullptr and sets error when the data
// cannot be decoded, holds no frames, or runs past maxFrames.
std::shared_ptr<const PcmData> decodeAll(SoundFile& file, std::int64_t maxFrames,
                                         std::string& error);

}  // namespace engine::audio
