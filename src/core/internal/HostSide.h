// What the core needs of the host side, stated by the core and implemented by the bridge
// when the framework's modules are registered: the console line, the remote log's
// warning and the exception report. The core reaches the host only through it, so it
// includes nothing above itself.
#pragma once

#ifndef PLAYDOCK_PRIVATE_HEADERS
#error "core/internal/HostSide.h is private to the framework, its tests, benchmarks and fuzzers"
#endif

#include <string_view>

namespace playdock {

class HostSide {
public:
    virtual ~HostSide() = default;
    // Prints one text line, unchanged, on the console channel (unless it is silenced).
    virtual void consoleLine(std::string_view text) = 0;
    // Sends a warning through the remote log channel.
    virtual void remoteWarning(std::string_view message) = 0;
    // Reports an exception to the host and as traceback telemetry.
    virtual void reportException(std::string_view stack, std::string_view message) = 0;
};

// Installs the host side the core talks to; the caller keeps it alive while it is
// installed. nullptr puts back the fallback, which writes every line to stderr.
void setHostSide(HostSide* side);
// The installed host side, or the fallback when none is installed.
HostSide& hostSide();

}  // namespace playdock
