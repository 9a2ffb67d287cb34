// The posting entries and the queue they fill (see internal/PostedCalls.h). A posted call
// is checked when it is posted and run later through the direct entry of the same name, so
// it behaves exactly as that call would at the start of the frame.
#include "capi/internal/PostedCalls.h"

#include <cmath>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "capi/internal/EntryState.h"

namespace playdock::capi {

namespace {

// One posted call with its copied arguments.
struct PostedCall {
    enum class Kind { Command, CommandJson, Touch, Key, Notice };
    Kind kind = Kind::Command;
    // The key of a command, the JSON text of a JSON command.
    std::optional<std::string> text;
    // The parameter text of a command.
    std::optional<std::string> params;
    // The touch phase, the key or the notice.
    int code = 0;
    // The touch id, or whether the key is pressed.
    int detail = 0;
    float x = 0;
    float y = 0;

    // The bytes of text the call holds.
    std::size_t bytes() const { return (text ? text->size() : 0) + (params ? params->size() : 0); }
};

// The queue with its lock and its bounds' counters.
struct PostQueue {
    std::mutex lock;
    bool open = false;
    std::deque<PostedCall> calls;
    std::size_t bytes = 0;
};

// The one queue of the interface.
PostQueue& queue() {
    static PostQueue posted;
    return posted;
}

// Queues a call: PLAYDOCK_NOT_STARTED while the engine is not running, PLAYDOCK_QUEUE_FULL
// at either bound; the calling thread's last error says why.
playdock_status post(PostedCall call) {
    PostQueue& posted = queue();
    const std::size_t bytes = call.bytes();
    {
        const std::lock_guard<std::mutex> hold(posted.lock);
        if (!posted.open) {
            return fail(PLAYDOCK_NOT_STARTED, "the engine is not running (playdock_start)");
        }
        if (posted.calls.size() < PLAYDOCK_POST_QUEUE_CALLS &&
            bytes <= PLAYDOCK_POST_QUEUE_BYTES - posted.bytes) {
            posted.calls.push_back(std::move(call));
            posted.bytes += bytes;
            lastError().clear();
            return PLAYDOCK_OK;
        }
    }
    return fail(PLAYDOCK_QUEUE_FULL, "the queue of posted calls is full (" +
                                         std::to_string(PLAYDOCK_POST_QUEUE_CALLS) + " calls or " +
                                         std::to_string(PLAYDOCK_POST_QUEUE_BYTES) +
                                         " bytes wait for the next frame); nothing was queued");
}

// The C string of an optional text: NULL for none.
const char* cText(const std::optional<std::string>& text) {
    return text ? text->c_str() : nullptr;
}

// Runs one posted call through its direct entry.
void runPosted(const PostedCall& call) {
    switch (call.kind) {
        case PostedCall::Kind::Command:
            playdock_command(cText(call.text), cText(call.params));
            break;
        case PostedCall::Kind::CommandJson:
            playdock_command_json(cText(call.text));
            break;
        case PostedCall::Kind::Touch:
            playdock_touch(call.code, call.detail, call.x, call.y);
            break;
        case PostedCall::Kind::Key:
            playdock_key(call.code, call.detail);
            break;
        case PostedCall::Kind::Notice:
            if (call.code == PLAYDOCK_NOTICE_ENTER_BACKGROUND) {
                playdock_enter_background();
            } else if (call.code == PLAYDOCK_NOTICE_ENTER_FOREGROUND) {
                playdock_enter_foreground();
            } else {
                playdock_exit();
            }
            break;
    }
}

// PLAYDOCK_ERROR for a call that could not be queued for want of memory.
playdock_status outOfMemory() noexcept {
    try {
        return fail(PLAYDOCK_ERROR, "out of memory while posting a call");
    } catch (...) {
        return PLAYDOCK_ERROR;
    }
}

// A posted call of texts; PLAYDOCK_ERROR when even the copy cannot be made.
playdock_status postTexts(PostedCall::Kind kind, const char* text, const char* params) noexcept {
    try {
        PostedCall call;
        call.kind = kind;
        call.text = optionalArgument(text);
        call.params = optionalArgument(params);
        return post(std::move(call));
    } catch (...) {
        return outOfMemory();
    }
}

// A posted call of numbers; PLAYDOCK_ERROR when the queue cannot grow.
playdock_status postNumbers(PostedCall::Kind kind, int code, int detail, float x = 0,
                            float y = 0) noexcept {
    try {
        PostedCall call;
        call.kind = kind;
        call.code = code;
        call.detail = detail;
        call.x = x;
        call.y = y;
        return post(std::move(call));
    } catch (...) {
        return outOfMemory();
    }
}

}  // namespace

void openPostedCalls() {
    const std::lock_guard<std::mutex> hold(queue().lock);
    queue().open = true;
}

void closePostedCalls() {
    std::deque<PostedCall> dropped;
    const std::lock_guard<std::mutex> hold(queue().lock);
    queue().open = false;
    dropped.swap(queue().calls);
    queue().bytes = 0;
}

void runPostedCalls() {
    std::deque<PostedCall> due;
    {
        const std::lock_guard<std::mutex> hold(queue().lock);
        due.swap(queue().calls);
        queue().bytes = 0;
    }
    for (const PostedCall& call : due) {
        runPosted(call);
    }
}

}  // namespace playdock::capi

using namespace playdock::capi;

extern "C" {

playdock_status playdock_post_command(const char* key, const char* params) {
    return postTexts(PostedCall::Kind::Command, key, params);
}

playdock_status playdock_post_command_json(const char* json) {
    return postTexts(PostedCall::Kind::CommandJson, json, nullptr);
}

playdock_status playdock_post_touch(int phase, int touch_id, float x, float y) {
    if (!acceptedTouch(phase, x, y)) {
        return fail(PLAYDOCK_INVALID_ARGUMENT, "unknown touch phase or coordinates");
    }
    return postNumbers(PostedCall::Kind::Touch, phase, touch_id, x, y);
}

playdock_status playdock_post_key(int key, int pressed) {
    if (!acceptedKey(key)) {
        return fail(PLAYDOCK_INVALID_ARGUMENT, "unknown key " + std::to_string(key));
    }
    return postNumbers(PostedCall::Kind::Key, key, pressed != 0 ? 1 : 0);
}

playdock_status playdock_post_notice(int notice) {
    if (notice < PLAYDOCK_NOTICE_ENTER_BACKGROUND || notice > PLAYDOCK_NOTICE_EXIT) {
        return fail(PLAYDOCK_INVALID_ARGUMENT,
                    "unknown life-cycle notice " + std::to_string(notice));
    }
    return postNumbers(PostedCall::Kind::Notice, notice, 0);
}

}  // extern "C"
