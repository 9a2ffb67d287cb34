// The queue of posted calls: commands, touches, keys and life-cycle notices that any thread
// may post and that the engine's thread runs, in order, at the start of its next frame.
// The queue is bounded in calls and in bytes of text; it accepts calls only while the
// engine runs, and a shutdown drops what is still queued. Its one lock is held only to
// push a call or to take the whole queue, never while a call runs.
#pragma once

#ifndef PLAYDOCK_PRIVATE_HEADERS
#error "capi/internal/PostedCalls.h is private to the framework, its tests, benchmarks and fuzzers"
#endif

namespace playdock::capi {

// Opens the queue (at a start).
void openPostedCalls();

// Closes the queue and drops every call still in it (at a shutdown).
void closePostedCalls();

// Runs the calls queued so far, in order, on the engine's thread; calls posted while they
// run wait for the next time.
void runPostedCalls();

}  // namespace playdock::capi
