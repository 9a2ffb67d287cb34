// A long sound played straight from its file: the output side decodes a little ahead of
// what it mixes into a ring of float frames, so memory stays small whatever the length,
// and nothing is decoded while no output runs.
//
// Threads: the engine thread asks for seeks and reads the cursor (both atomic); everything
// else (filling, reading, consuming) belongs to whichever thread produces output, the
// device thread or a direct mixOutput() caller, one at a time. Frames in the ring follow
// the play order: a looping stream continues with frame 0 after its last one.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/AudioDecoder.h"

namespace engine::audio {

class SoundStream {
public:
    // Frames the ring holds (about 0.37 s at 44.1 kHz).
    static constexpr std::int64_t kRingFrames = 16384;

    explicit SoundStream(std::unique_ptr<SoundFile> file);

    int channels() const { return channels_; }
    int sampleRate() const { return sampleRate_; }
    // The frame count: the header's, until decoding finds the data ending before it.
    std::int64_t frames() const;
    // The length in seconds, from frames().
    double duration() const { return static_cast<double>(frames()) / sampleRate_; }

    // Engine thread: makes playback continue at the frame (taken modulo the length); the
    // output drops what it had decoded and decodes from there.
    void requestSeek(std::int64_t frame);
    // Engine thread: whether decoding wraps to the start at the end.
    void setLoop(bool loop) { loop_.store(loop); }
    // The position of the output in frames of the sound (fractional between two frames).
    double cursor() const { return cursor_.load(); }
    // The first decoding error, once; "" when there is none or it was already taken.
    std::string takeError();

    // Output side: applies a pending seek and decodes until at least `wanted` frames
    // (at most kRingFrames) are buffered or the data ends.
    void fillAhead(std::int64_t wanted);
    // Output side: true while a seek waits to be applied (the buffer is stale).
    bool isSeeking() const { return seekTo_.load() >= 0; }
    // Output side: frames buffered.
    std::int64_t buffered() const { return count_; }
    // Output side: true when no more frames will be decoded (end of data or an error).
    bool isExhausted() const { return exhausted_; }
    // Output side: one sample of the buffered frame `offset` frames after the current one.
    float sample(std::int64_t offset, int channel) const;
    // Output side: drops the current frame; the next buffered one becomes current.
    void advance();
    // Output side: the fraction of the way from the current frame to the next one.
    double& fraction() { return fraction_; }
    // Output side: publishes the cursor for the engine thread.
    void publishCursor();

private:
    // Decodes up to count frames at the ring's end; false at the end of data or an error.
    bool decodeInto(std::int64_t count);
    // Applies a pending seek: empties the ring and moves the file.
    void applySeek();

    std::unique_ptr<SoundFile> file_;
    const int channels_;
    const int sampleRate_;
    const std::int64_t frames_;
    // Where the data really ends, once decoding found it short of the header's count; -1
    // before that.
    std::atomic<std::int64_t> dataEnd_{-1};

    std::atomic<std::int64_t> seekTo_{-1};
    std::atomic<bool> loop_{false};
    std::atomic<double> cursor_{0.0};
    std::mutex errorMutex_;
    std::string error_;
    bool errorTaken_ = false;

    std::vector<float> ring_;
    std::int64_t head_ = 0;        // ring slot of the current frame
    std::int64_t count_ = 0;       // frames buffered from head_
    std::int64_t frontFrame_ = 0;  // the sound's frame at head_
    std::int64_t fileFrame_ = 0;   // the sound's frame the file reads next
    double fraction_ = 0.0;
    bool exhausted_ = false;
    std::vector<float> scratch_;
};

}  // namespace engine::audio
