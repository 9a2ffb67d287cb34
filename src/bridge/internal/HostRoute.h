// The host routes of outbound calls behind one interface: the desktop console, Android's
// Java static calls, and the Objective-C class calls of iOS (taken by every other target
// too). hostRoute() picks the route of the target platform at each call, so a platform
// switched at run time takes effect at the next call. Each route lives in a file of its
// own with its class names and signatures.
#pragma once

#ifndef PLAYDOCK_PRIVATE_HEADERS
#error "bridge/internal/HostRoute.h is private to the framework, its tests, benchmarks and fuzzers"
#endif

#include <optional>
#include <string>
#include <string_view>

#include "util/Value.h"

namespace playdock::bridge {

// A command's record, written into the sink it is handed; borrows the function it wraps,
// which must outlive the call it is passed to.
class RecordWriter {
public:
    template <typename Write>
    RecordWriter(const Write& write)
        : write_(&write), call_([](const void* function, JsonSink& sink) {
              (*static_cast<const Write*>(function))(sink);
          }) {}

    // Writes the record into the sink.
    void operator()(JsonSink& sink) const { call_(write_, sink); }

private:
    const void* write_;
    void (*call_)(const void*, JsonSink&);
};

class HostRoute {
public:
    virtual ~HostRoute() = default;

    // Sends a command; the host's answer where the route has one.
    virtual std::optional<Value> execute(const std::string& key,
                                         std::optional<std::string_view> params) const = 0;
    // Sends a command that the host answers; the answer, or nothing on failure.
    virtual std::optional<Value> executeWithReturn(
        const std::string& key, std::optional<std::string_view> params) const = 0;
    // Sends a command whose parameter is the record's JSON text, as execute does; a route
    // that carries the text inside other text writes the record there directly.
    virtual void executeRecord(const std::string& key, RecordWriter record) const;
    // Shows one console line.
    virtual void print(std::string_view text) const = 0;
    // Tells the host's view that the game ends (before the "exit_game" command).
    virtual void exit() const = 0;
    // Hands a crash report to the host's exception reporter, where the route has one.
    virtual void reportException(std::string_view stack, const Value& message) const = 0;
    // Asks the host for a number over the route and prints it, where the route can.
    virtual void testCall() const {}
};

// The route of the current target platform.
const HostRoute& hostRoute();

// The three routes.
const HostRoute& desktopRoute();
const HostRoute& androidRoute();
const HostRoute& iosRoute();

// The dictionary {"cmd", "params"} of a command; an absent parameter is left out.
Value commandDictionary(const std::string& key, std::optional<std::string_view> params);
// Appends the JSON text of the command's dictionary, as writeJson writes it.
void appendCommandDictionary(std::string& out, std::string_view key,
                             std::optional<std::string_view> params);
// The same dictionary with the record's JSON text as its parameter.
void appendCommandDictionary(std::string& out, std::string_view key, RecordWriter record);

// Prints the outcome of a returnable call ("lua -> native success: cmd = …, ret = …" or
// "… failed: …") and gives its answer, nothing on failure.
std::optional<Value> returnedAnswer(const std::string& key, bool ok, std::optional<Value> value);

// CocosView's "end" with an empty dictionary: the game's exit on the desktop and iOS routes.
void endCocosView();
// CocosReporter's "reportException" with {"stack", "message"}: the crash report on the
// desktop and iOS routes.
void reportToCocosReporter(std::string_view stack, const Value& message);

}  // namespace playdock::bridge
