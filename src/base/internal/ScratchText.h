// Text buffers lent for the length of one call and then kept for the next: records and
// console lines are written into a buffer that has already grown, so a warm call writes
// them without allocating. A call that runs inside another (a host callback that sends a
// command) gets a buffer of its own.
#pragma once

#ifndef PLAYDOCK_PRIVATE_HEADERS
#error "base/internal/ScratchText.h is private to the framework, its tests, benchmarks and fuzzers"
#endif

#include <memory>
#include <string>

namespace playdock {

class ScratchText {
public:
    // Takes an empty buffer from this thread's kept ones, or a new one.
    ScratchText();
    // Gives the buffer back to be kept.
    ~ScratchText();
    ScratchText(const ScratchText&) = delete;
    ScratchText& operator=(const ScratchText&) = delete;

    std::string& operator*() { return *text_; }
    std::string* operator->() { return text_.get(); }

private:
    std::unique_ptr<std::string> text_;
};

}  // namespace playdock
