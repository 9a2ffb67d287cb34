// Streaming of long sounds: a ring of decoded float frames filled from the file by the output
// side, with seeks handed over from the engine thread through an atomic frame number.
#include "audio/SoundStream.h"

#include <algorithm>
#include <utility>

namespace engine::audio {

// Decoded frames go from the file through a scratch buffer into a circular buffer whose read
// position is head_. fillAhead() comes first on the output side, because it applies a waiting seek
// before decoding; sample(), advance() and publishCursor() then read, drop and report frames.
// Decoding stops once exhausted_ is set, until a successful seek clears it.
SoundStream::SoundStream(std::unique_ptr<SoundFile> file)
    : file_(std::move(file)),
      channels_(file_->channels()),
      sampleRate_(file_->sampleRate()),
      frames_(file_->frames()),
      ring_(static_cast<std::size_t>(kRingFrames * channels_)) {}

std::int64_t SoundStream::frames() const {
    const std::int64_t end = dataEnd_.load();
    return end > 0 ? end : frames_;
}

void SoundStream::requestSeek(std::int64_t frame) {
    const std::int64_t length = frames();
    std::int64_t target = frame % length;
    if (target < 0) {
        target += length;
    }
    seekTo_.store(target);
    cursor_.store(static_cast<double>(target));
}

std::string SoundStream::takeError() {
    std::lock_guard lock(errorMutex_);
    if (errorTaken_ || error_.empty()) {
        return {};
    }
    errorTaken_ = true;
    return error_;
}

void SoundStream::fillAhead(std::int64_t wanted) {
    applySeek();
    const std::int64_t target = std::clamp<std::int64_t>(wanted, 0, kRingFrames);
    while (count_ < target && !exhausted_) {
        // Asks for all the free room, not just the missing frames, so that later calls can find
        // enough buffered.
        if (!decodeInto(kRingFrames - count_)) {
            break;
        }
    }
}

float SoundStream::sample(std::int64_t offset, int channel) const {
    const std::int64_t slot = (head_ + offset) % kRingFrames;
    return ring_[static_cast<std::size_t>(slot * channels_ + std::min(channel, channels_ - 1))];
}

void SoundStream::advance() {
    head_ = (head_ + 1) % kRingFrames;
    --count_;
    frontFrame_ = (frontFrame_ + 1) % frames();
}

void SoundStream::publishCursor() {
    cursor_.store(static_cast<double>(frontFrame_) + fraction_);
}

bool SoundStream::decodeInto(std::int64_t count) {
    scratch_.resize(static_cast<std::size_t>(count * channels_));
    std::string error;
    const std::int64_t got = file_->read(scratch_.data(), count, error);
    if (got < 0) {
        std::lock_guard lock(errorMutex_);
        error_ = error;
        exhausted_ = true;
        return false;
    }
    for (std::int64_t frame = 0; frame < got; ++frame) {
        const std::int64_t slot = (head_ + count_ + frame) % kRingFrames;
        std::copy_n(scratch_.begin() + frame * channels_, channels_,
                    ring_.begin() + slot * channels_);
    }
    count_ += got;
    fileFrame_ += got;
    if (got == count && fileFrame_ < frames_) {
        return true;
    }
    // The end of the data, early when the header stated more frames than there are: the
    // length is then the frames decoded. A looping stream goes on from the start.
    const bool readSomething = fileFrame_ > 0;
    if (readSomething && fileFrame_ < frames_ && dataEnd_.load() < 0) {
        dataEnd_.store(fileFrame_);
    }
    if (!loop_.load() || !readSomething || !file_->seek(0)) {
        exhausted_ = true;
        return false;
    }
    fileFrame_ = 0;
    return true;
}

void SoundStream::applySeek() {
    // Taking and clearing the request in one atomic step keeps a seek that arrives meanwhile for
    // the next call.
    const std::int64_t target = seekTo_.exchange(-1);
    if (target < 0) {
        return;
    }
    head_ = 0;
    count_ = 0;
    fraction_ = 0.0;
    frontFrame_ = target;
    fileFrame_ = target;
    exhausted_ = !file_->seek(target);
}

}  // namespace engine::audio
