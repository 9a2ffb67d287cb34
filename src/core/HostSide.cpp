// The host side the core talks to, and its fallback before the bridge installs its own.
#include "core/internal/HostSide.h"

#include <cstdio>

namespace playdock {

namespace {

// The host side of a core without a bridge: every line goes to stderr, so nothing is lost.
class StandardErrorSide final : public HostSide {
public:
    void consoleLine(std::string_view text) override { write("", text); }
    void remoteWarning(std::string_view message) override { write("warning: ", message); }
    void reportException(std::string_view stack, std::string_view message) override {
        write("exception: ", message);
        write("", stack);
    }

private:
    // Writes one line with a prefix.
    static void write(const char* prefix, std::string_view text) {
        std::fprintf(stderr, "playdock: %s%.*s\n", prefix, static_cast<int>(text.size()),
                     text.data());
    }
};

// The fallback, built at its first use and never destroyed, so it serves to the very end.
HostSide& fallbackSide() {
    static HostSide& side = *new StandardErrorSide;
    return side;
}

HostSide* installedSide = nullptr;

}  // namespace

void setHostSide(HostSide* side) {
    installedSide = side;
}

HostSide& hostSide() {
    return installedSide != nullptr ? *installedSide : fallbackSide();
}

}  // namespace playdock
