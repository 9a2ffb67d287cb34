// The kept text buffers of each thread.
#include "base/internal/ScratchText.h"

#include <utility>
#include <vector>

namespace playdock {

namespace {

// The most buffers kept, and the largest one kept as it grew; a larger one is given back
// its memory first, so one huge record does not hold on to it.
constexpr std::size_t kKeptBuffers = 16;
constexpr std::size_t kKeptCapacity = 64 * 1024;

// The buffers of this thread that no call holds.
// Room for every kept buffer is reserved at once, so giving one back never allocates.
std::vector<std::unique_ptr<std::string>>& keptBuffers() {
    thread_local std::vector<std::unique_ptr<std::string>> kept = [] {
        std::vector<std::unique_ptr<std::string>> room;
        room.reserve(kKeptBuffers);
        return room;
    }();
    return kept;
}

}  // namespace

ScratchText::ScratchText() {
    std::vector<std::unique_ptr<std::string>>& kept = keptBuffers();
    if (kept.empty()) {
        text_ = std::make_unique<std::string>();
        return;
    }
    text_ = std::move(kept.back());
    kept.pop_back();
}

ScratchText::~ScratchText() {
    std::vector<std::unique_ptr<std::string>>& kept = keptBuffers();
    if (kept.size() == kKeptBuffers) {
        return;
    }
    text_->clear();
    if (text_->capacity() > kKeptCapacity) {
        text_->shrink_to_fit();
    }
    kept.push_back(std::move(text_));
}

}  // namespace playdock
