// The console sink: standard output unless a host or a test installed another.
#include "engine/Console.h"

#include <cstdio>

namespace engine {

namespace {

Console::Sink& installedSink() {
    static Console::Sink sink;
    return sink;
}

// Writes the line and a newline to standard output, flushed so lines show up at once.
void writeToStandardOutput(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

void Console::print(std::string_view line) {
    Sink sink = installedSink();
    if (sink) {
        sink(line);
    } else {
        writeToStandardOutput(line);
    }
}

void Console::setSink(Sink sink) {
    installedSink() = std::move(sink);
}

const Console::Sink& Console::getSink() {
    return installedSink();
}

void Console::resetSink() {
    installedSink() = nullptr;
}

}  // namespace engine
