// The console: where the desktop build writes its lines (commands, printed text). By
// default each line goes to standard output followed by a newline; a host or a test can
// install its own sink to receive the lines instead.
#pragma once

#include "engine/Export.h"

#include <functional>
#include <string_view>

namespace engine {

class PLAYDOCK_API Console {
public:
    using Sink = std::function<void(std::string_view line)>;

    // Writes one line (without its newline) to the current sink.
    static void print(std::string_view line);
    // Installs a sink for every following line; an empty sink restores standard output.
    static void setSink(Sink sink);
    // The installed sink; empty while lines go to standard output.
    static const Sink& getSink();
    // Sends lines to standard output again.
    static void resetSink();
};

}  // namespace engine
