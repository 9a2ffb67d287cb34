// The script state of a launch: one Lua 5.4 state, opened when the launch first needs it
// and closed by the next launch's clean step (it is a per-launch framework instance held in
// the module registry, so emptying the registry's cache closes it). Scripts are untrusted
// downloads, so the state is a sandbox: no os/io/loadlib/debug, text chunks only, files
// only through the file utilities, a memory budget for the whole state and an instruction
// budget for each entry from native code.
//
// Native code holds Lua values through ScriptRef, which outlives the state safely: once the
// state is closed a reference pushes nothing. A state whose last owner lets it go while an
// entry into Lua runs (a script that starts the next launch from inside) is closed when the
// outermost entry returns, so no entry needs to hold a share of it.
#pragma once

#ifndef PLAYDOCK_PRIVATE_HEADERS
#error \
    "script/internal/ScriptState.h is private to the framework, its tests, benchmarks and fuzzers"
#endif

#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "base/Error.h"
#include "util/Value.h"

namespace playdock {

// The limits of every script state; read when a state opens (memory) and at each entry
// (instructions).
struct ScriptLimits {
    std::size_t memoryBudget = std::size_t{256} << 20;  // bytes the whole state may hold
    std::uint64_t instructionBudget = 100'000'000;      // VM instructions per entry
    int maxEntryDepth = 32;                             // nested native -> Lua entries
};

// The process's script limits.
ScriptLimits& scriptLimits();

// A script failed: a syntax error, a runtime error or a broken limit. Its stack text starts
// with the script's frames ("file:line: in function ..."), then the native ones.
class ScriptError : public Error {
public:
    using Error::Error;
};

class ScriptRef;

class ScriptState : public std::enable_shared_from_this<ScriptState> {
    friend class ScriptRef;

public:
    // The state of the current launch, opened (with every binding) at the first call after
    // the clean step.
    static std::shared_ptr<ScriptState> current();
    // The state of the current launch when it is open; null otherwise.
    static std::shared_ptr<ScriptState> ifOpen();

    // Opens a sandboxed state with the bindings loaded; its close waits for the running
    // entries to return. Throws ScriptError when the state cannot be made (no memory).
    static std::shared_ptr<ScriptState> open();

    ~ScriptState();
    ScriptState(const ScriptState&) = delete;
    ScriptState& operator=(const ScriptState&) = delete;

    lua_State* lua() const { return lua_; }

    // Runs the body inside a protected entry: every Lua call it makes (lua_call, any API
    // function that may raise) is protected. A script error, or a C++ exception the body
    // lets out, throws ScriptError.
    void run(const std::function<void(lua_State*)>& body);
    // run() for a callback the engine holds: an error goes to the crash handler and the
    // call just ends; false then.
    bool runReporting(const std::function<void(lua_State*)>& body);
    // Calls a held function with one argument (nil for null) as a callback the engine holds:
    // runReporting()'s contract. A scalar or a short text is handed over without
    // the protected body, when the memory budget leaves room for it; this is the path of
    // every listener, timer and action callback (through ScriptRef::callReporting()).
    bool callReporting(const ScriptRef& function, const Value* argument);

    // Compiles a text chunk and pushes its function (inside run()); a Lua error for a
    // syntax error or a binary chunk. `chunkName` names it in messages.
    static void loadText(lua_State* lua, std::string_view text, const std::string& chunkName);

    // Tunes the incremental collector: pause (percent of growth before a new cycle) and
    // step multiplier (collection speed relative to allocation).
    void setTuning(int pause, int stepMultiplier);

    // Bytes the state holds now.
    std::size_t memoryInUse() const { return memoryInUse_; }
    // True while a native -> Lua entry is running.
    bool isRunning() const { return depth_ > 0; }
    // True once the running entry broke its instruction budget; a protected call inside
    // the script cannot swallow that error.
    bool budgetBroken() const { return budgetBroken_; }

    // Every engine object that Lua holds is let go: later calls on them are errors naming
    // their type. Used when the game tears itself down.
    void releaseHandles();

    // Keeps a clean-up for the state's close (a listener or timer the scripts own); the id
    // runs it earlier through closeNow().
    int onClose(std::function<void()> cleanup);
    // Runs and forgets the clean-up of the id, if it is still kept.
    void closeNow(int id);
    // Forgets the clean-up of the id without running it (what it cleans up has ended).
    void forget(int id) { cleanups_.erase(id); }

    // The state whose Lua thread this is (from inside a binding).
    static ScriptState& of(lua_State* lua);

private:
    // An entry into Lua from native code: counted while it lasts; the last one to end closes
    // a state whose owners let it go meanwhile.
    class Entry;

    ScriptState();
    // The deleter of the shared state: closes it now, or when the running entries end.
    static void closeWhenIdle(ScriptState* state);

    // The allocator with the memory budget.
    static void* allocate(void* self, void* block, std::size_t oldSize, std::size_t newSize);
    // The count hook that enforces the instruction budget.
    static void countInstructions(lua_State* lua, lua_Debug* debug);
    // The message handler: the error message with the script's traceback.
    static int traceback(lua_State* lua);
    // The protected body: calls the native function passed as light userdata.
    static int runBody(lua_State* lua);
    // Runs the body as a protected call; the error value (message and traceback) stays on
    // the stack.
    int protectedCall(const std::function<void(lua_State*)>& body);
    // Starts a call into Lua inside an entry: the depth checked, the budget renewed at the
    // outermost. False, with the error message pushed, when the nesting is too deep.
    bool enter();
    // Pushes the handler, the function and its scalar argument and calls it; the status,
    // with the error value on the stack after a failure.
    int callScalar(const ScriptRef& function, const Value* argument);
    // Reports the failure on top of the stack to the crash handler; false.
    bool reportFailure();
    // The ScriptError of the failure on top of the stack, popped.
    ScriptError popError();

    lua_State* lua_ = nullptr;
    std::size_t memoryInUse_ = 0;
    std::size_t memoryBudget_ = 0;
    std::uint64_t instructionsLeft_ = 0;
    int depth_ = 0;
    bool budgetBroken_ = false;
    bool closing_ = false;
    bool closePending_ = false;
    std::map<int, std::function<void()>> cleanups_;
    int nextCleanup_ = 1;
};

// A Lua value held from native code. Copies share one reference; the last one lets the value
// go. Safe after the state closed: it then pushes nothing.
class ScriptRef {
public:
    ScriptRef() = default;
    // Takes the value on top of the state's stack (popping it).
    static ScriptRef take(ScriptState& state);

    // The value's state, kept open for the caller; null when it is closed (or closing) or
    // the reference is empty.
    std::shared_ptr<ScriptState> state() const;
    // Calls the held function with one argument as a callback the engine holds
    // (ScriptState::callReporting()); false, with no call, once the state is closed.
    bool callReporting(const Value* argument) const;
    // Pushes the value onto a thread of its open state; nil when the reference is empty.
    void push(lua_State* lua) const;
    // True while the state is open and the reference holds a value.
    bool valid() const;

private:
    struct Held;
    std::shared_ptr<Held> held_;
};

}  // namespace playdock
