// The console sink: standard output unless a host or a test installed another. The sink is
// called where it is kept, not copied per line; a sink replaced while a line is being
// written (a sink that installs another) is kept alive until the outermost line is done.
#include "engine/Console.h"

#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

namespace {

// The installed sink and the lines being written through it.
struct SinkSlot {
    std::unique_ptr<Console::Sink> sink = std::make_unique<Console::Sink>();
    std::vector<std::unique_ptr<Console::Sink>> replaced;  // replaced while printing
    int printing = 0;
};

SinkSlot& slot() {
    static SinkSlot installed;
    return installed;
}

// Writes the line and a newline to standard output, flushed so lines show up at once.
void writeToStandardOutput(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Counts one line being written; the last one to end lets the replaced sinks go.
class Printing {
public:
    explicit Printing(SinkSlot& current) : current_(current) { ++current_.printing; }
    ~Printing() {
        if (--current_.printing == 0 && !current_.replaced.empty()) {
            const std::vector<std::unique_ptr<Console::Sink>> done = std::move(current_.replaced);
        }
    }
    Printing(const Printing&) = delete;
    Printing& operator=(const Printing&) = delete;

private:
    SinkSlot& current_;
};

}  // namespace

void Console::print(std::string_view line) {
    SinkSlot& current = slot();
    const Sink& sink = *current.sink;
    if (!sink) {
        writeToStandardOutput(line);
        return;
    }
    const Printing printing(current);
    sink(line);
}

void Console::setSink(Sink sink) {
    SinkSlot& current = slot();
    auto next = std::make_unique<Sink>(std::move(sink));
    if (current.printing > 0) {
        current.replaced.push_back(std::move(current.sink));
    }
    current.sink = std::move(next);
}

const Console::Sink& Console::getSink() {
    return *slot().sink;
}

void Console::resetSink() {
    setSink(nullptr);
}

}  // namespace engine
