// The script state: the budgeted allocator, the instruction hook, the protected entry with
// the script's traceback, and the references native code keeps into the state. The
// sandbox's library set and the bindings are installed by ScriptSandbox.cpp and the
// binding files, through openBindings().
#include "script/internal/ScriptState.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>

#include "base/internal/RegistryEntry.h"
#include "core/CrashHandler.h"
#include "engine/ScriptRuntime.h"
#include "script/internal/ScriptBindings.h"

namespace playdock {

namespace {

// The registry name of the launch's script state.
constexpr const char* kScriptStateModule = "script.ScriptState";

// The largest collector pause or step multiplier Lua can hold (a quarter of it in a byte).
constexpr int kMaxCollectorParameter = 1020;

// A callback's argument goes straight onto the stack, outside a protected body, only while
// the memory budget keeps this much room: then pushing it cannot fail.
constexpr std::size_t kDirectHeadroom = std::size_t{1} << 20;
// Longest text that callReporting pushes directly: 65536 bytes, a sixteenth of kDirectHeadroom.
// Longer text takes the protected path.
constexpr std::size_t kDirectTextLimit = 64 * 1024;

// Instructions between two calls of the count hook.
constexpr int kHookInterval = 1000;

// Opens the state of a launch.
std::shared_ptr<ScriptState> openState() {
    return ScriptState::open();
}

constinit RegistryEntry<ScriptState> stateEntry(kScriptStateModule, openState);

// The native frames of the current call, as "\n\t" lines, without the header.
std::string nativeFrameLines() {
    std::string text = currentStackText(2);
    const std::string_view header = "stack traceback:";
    return text.size() >= header.size() ? text.substr(header.size()) : std::string();
}

}  // namespace

// Counts one native entry into the state for as long as the object lives. It must be constructed
// before the call and outlive the handling of its error, because its destructor may delete the
// state.
class ScriptState::Entry {
public:
    explicit Entry(ScriptState& state) : state_(state) { ++state_.depth_; }
    ~Entry() {
        // closeWhenIdle left the deletion to the outermost entry; nothing may touch the state
        // after this point.
        if (--state_.depth_ == 0 && state_.closePending_) {
            delete &state_;
        }
    }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

private:
    ScriptState& state_;
};

// Callers get a reference and can change the limits. The memory budget is copied when a state is
// constructed, so a change affects later states, while the instruction budget and entry depth are
// read again as entries start.
ScriptLimits& scriptLimits() {
    static ScriptLimits limits;
    return limits;
}

std::shared_ptr<ScriptState> ScriptState::current() {
    // closing_ is set first thing in the destructor, so a caller arriving during the teardown gets
    // an error here, where ifOpen() answers with null.
    if (stateEntry.built() && stateEntry.current().closing_) {
        throw ScriptError("the script state is closing");
    }
    return stateEntry.get();
}

std::shared_ptr<ScriptState> ScriptState::ifOpen() {
    if (!stateEntry.built() || stateEntry.current().closing_) {
        return nullptr;
    }
    return stateEntry.get();
}

std::shared_ptr<ScriptState> ScriptState::open() {
    return std::shared_ptr<ScriptState>(new ScriptState(), &ScriptState::closeWhenIdle);
}

// The deleter of the shared pointer. If the last owner lets go while a script call is still on the
// native stack, deleting now would pull the Lua state from under it, so the outermost Entry does
// it instead.
void ScriptState::closeWhenIdle(ScriptState* state) {
    if (state->depth_ > 0) {
        state->closePending_ = true;
        return;
    }
    delete state;
}

ScriptState::ScriptState() : memoryBudget_(scriptLimits().memoryBudget) {
    lua_ = lua_newstate(&ScriptState::allocate, this);
    if (lua_ == nullptr) {
        throw ScriptError("script state: not enough memory to open it");
    }
    *static_cast<ScriptState**>(lua_getextraspace(lua_)) = this;
    // The hook goes in before the bindings load, so their instructions are counted too;
    // instructionsLeft_ therefore has to be set before the pcall below.
    setTuning(engine::ScriptRuntime::getCollectorPause(),
              engine::ScriptRuntime::getCollectorStepMultiplier());
    lua_sethook(lua_, &ScriptState::countInstructions, LUA_MASKCOUNT, kHookInterval);
    lua_pushcfunction(lua_, [](lua_State* lua) {
        openBindings(lua);
        return 0;
    });
    // Counts as an outermost entry, so that a nested entry made while the bindings load has depth
    // 2 and does not renew the budget in enter().
    depth_ = 1;
    instructionsLeft_ = scriptLimits().instructionBudget;
    const int status = lua_pcall(lua_, 0, 0, 0);
    depth_ = 0;
    if (status != LUA_OK) {
        // The text belongs to the Lua state and has to be copied before lua_close. The close is
        // done by hand because a throwing constructor does not run the destructor.
        std::string message = lua_tostring(lua_, -1) != nullptr ? lua_tostring(lua_, -1) : "?";
        lua_close(lua_);
        throw ScriptError("script state: the bindings failed to load: " + message);
    }
}

ScriptState::~ScriptState() {
    closing_ = true;
    // Moved out first, so a cleanup that calls closeNow() or onClose() does not change the map
    // being walked. Cleanups and handles go before lua_close because they may still need the
    // state.
    auto cleanups = std::move(cleanups_);
    for (auto& [id, cleanup] : cleanups) {
        cleanup();
    }
    releaseHandles();
    lua_close(lua_);
}

// Lua copies the main thread's extra space into each new coroutine, so this works from any thread
// of the state.
ScriptState& ScriptState::of(lua_State* lua) {
    return **static_cast<ScriptState**>(lua_getextraspace(lua));
}

void ScriptState::setTuning(int pause, int stepMultiplier) {
    // Lua keeps both as a quarter in one byte; larger values are taken as the largest.
    const auto clamp = [](int value) {
        // 1020 / 4 is 255, the most a byte holds; 1024 would wrap to 0. Zero or a negative value
        // becomes 0, which tells Lua to leave that setting as it is.
        return value <= 0 ? 0 : std::min(value, kMaxCollectorParameter);
    };
    lua_gc(lua_, LUA_GCINC, clamp(pause), clamp(stepMultiplier), 0);
}

void* ScriptState::allocate(void* self, void* block, std::size_t oldSize, std::size_t newSize) {
    auto& state = *static_cast<ScriptState*>(self);
    // For a new block Lua passes a type tag as the old size, not a byte count, so it must not
    // enter the accounting.
    const std::size_t held = block != nullptr ? oldSize : 0;
    if (newSize == 0) {
        std::free(block);
        state.memoryInUse_ -= held;
        return nullptr;
    }
    // Only growth is checked, and only by its difference. With a budget of 1000 and 900 in use,
    // growing a block from 200 to 280 needs 80 of the 100 left and passes; growing it to 320 is
    // refused. On null Lua tries a full collection and then raises a memory error.
    if (newSize > held && newSize - held > state.memoryBudget_ - state.memoryInUse_) {
        return nullptr;
    }
    void* grown = std::realloc(block, newSize);
    // A failed realloc leaves the old block alive, so the count stays unchanged.
    if (grown != nullptr) {
        state.memoryInUse_ = state.memoryInUse_ - held + newSize;
    }
    return grown;
}

// Runs once per kHookInterval instructions, so the budget is spent in steps of 1000: 2500 goes to
// 1500, then 500, and the third call raises. Afterwards the count stays at 0, so each later call
// raises again until an outermost entry resets it.
void ScriptState::countInstructions(lua_State* lua, lua_Debug*) {
    ScriptState& state = of(lua);
    if (state.instructionsLeft_ > kHookInterval) {
        state.instructionsLeft_ -= kHookInterval;
        return;
    }
    state.instructionsLeft_ = 0;
    state.budgetBroken_ = true;
    luaL_error(lua, "instruction budget of %I exhausted",
               static_cast<lua_Integer>(scriptLimits().instructionBudget));
}

// Message handler: replaces the error value by a table of message and traceback, which popError()
// takes apart. It runs before the stack unwinds, while the failing frames can still be listed.
int ScriptState::traceback(lua_State* lua) {
    const char* message = lua_tostring(lua, 1);
    if (message == nullptr) {
        message = luaL_tolstring(lua, 1, nullptr);
    }
    lua_createtable(lua, 2, 0);
    lua_pushstring(lua, message);
    lua_rawseti(lua, -2, 1);
    luaL_traceback(lua, lua, nullptr, 1);
    lua_rawseti(lua, -2, 2);
    return 1;
}

// Expects the caller's Entry to have counted already, so depth 1 is the outermost call. Nested
// calls share its budget; otherwise a script could renew it by going through native code. On
// refusal the message is left on the stack, as a failed call would leave its error.
bool ScriptState::enter() {
    if (depth_ > scriptLimits().maxEntryDepth) {
        lua_pushliteral(lua_, "script calls nested too deeply");
        return false;
    }
    if (depth_ == 1) {
        instructionsLeft_ = scriptLimits().instructionBudget;
        budgetBroken_ = false;
    }
    return true;
}

// Leaves the stack as it was on success, and one error value on top on failure, for popError() to
// take. The body is passed by address, which is enough because the call ends before this returns.
int ScriptState::protectedCall(const std::function<void(lua_State*)>& body) {
    if (!enter()) {
        return LUA_ERRRUN;
    }
    lua_pushcfunction(lua_, &ScriptState::traceback);
    const int handler = lua_gettop(lua_);
    lua_pushcfunction(lua_, &ScriptState::runBody);
    lua_pushlightuserdata(lua_, const_cast<std::function<void(lua_State*)>*>(&body));
    const int status = lua_pcall(lua_, 1, 0, handler);
    lua_remove(lua_, handler);
    return status;
}

int ScriptState::runBody(lua_State* lua) {
    const auto& body = *static_cast<const std::function<void(lua_State*)>*>(lua_touserdata(lua, 1));
    lua_settop(lua, 0);
    std::string failure;
    try {
        body(lua);
        return 0;
    } catch (const std::exception& error) {
        // The text is copied out so that the Lua error is raised after the catch block has ended
        // and the C++ exception is gone; the exception itself must not travel through Lua's
        // frames.
        failure = error.what();
    }
    lua_pushlstring(lua, failure.data(), failure.size());
    return lua_error(lua);
}

ScriptError ScriptState::popError() {
    std::string message = "script error";
    std::string frames;
    // A plain value instead of the table comes from enter(), or from a memory error, for which Lua
    // does not call the message handler.
    if (lua_istable(lua_, -1)) {
        lua_rawgeti(lua_, -1, 1);
        lua_rawgeti(lua_, -2, 2);
        if (const char* text = lua_tostring(lua_, -2)) {
            message = text;
        }
        if (const char* text = lua_tostring(lua_, -1)) {
            const std::string_view traceback(text);
            const std::string_view header = "stack traceback:";
            frames = traceback.substr(traceback.starts_with(header) ? header.size() : 0);
        }
        lua_pop(lua_, 2);
    } else if (const char* text = lua_tostring(lua_, -1)) {
        message = text;
    }
    // Takes off the error value itself, so the stack is back to its height before the call.
    lua_pop(lua_, 1);
    return ScriptError(message, frames + nativeFrameLines());
}

void ScriptState::run(const std::function<void(lua_State*)>& body) {
    const Entry entry(*this);
    if (protectedCall(body) != LUA_OK) {
        throw popError();
    }
}

bool ScriptState::runReporting(const std::function<void(lua_State*)>& body) {
    const Entry entry(*this);
    return protectedCall(body) == LUA_OK || reportFailure();
}

bool ScriptState::reportFailure() {
    const ScriptError failure = popError();
    handleCrash(failure.what(), failure.getStack());
    return false;
}

bool ScriptState::callReporting(const ScriptRef& function, const Value* argument) {
    const bool scalar = argument == nullptr || argument->is_null() || argument->is_boolean() ||
                        argument->is_number() ||
                        (argument->is_string() &&
                         argument->get_ref<const std::string&>().size() <= kDirectTextLimit);
    // Three slots: the handler, the function and the argument. An error raised while pushing
    // outside a protected call would end in Lua's panic and abort the process, hence the checks
    // beforehand.
    const bool room = memoryBudget_ >= memoryInUse_ &&
                      memoryBudget_ - memoryInUse_ >= kDirectHeadroom && lua_checkstack(lua_, 3);
    // The slow path makes its own Entry inside runReporting, so the one below is created after
    // this branch to avoid counting the call twice.
    if (!scalar || !room) {
        return runReporting([&](lua_State* lua) {
            function.push(lua);
            pushValue(lua, argument);
            lua_call(lua, 1, 0);
        });
    }
    const Entry entry(*this);
    return callScalar(function, argument) == LUA_OK || reportFailure();
}

// Same stack contract as protectedCall(), without the detour through a std::function body.
int ScriptState::callScalar(const ScriptRef& function, const Value* argument) {
    if (!enter()) {
        return LUA_ERRRUN;
    }
    lua_pushcfunction(lua_, &ScriptState::traceback);
    const int handler = lua_gettop(lua_);
    function.push(lua_);
    if (argument != nullptr && argument->is_string()) {
        const auto& text = argument->get_ref<const std::string&>();
        lua_pushlstring(lua_, text.data(), text.size());
    } else {
        pushValue(lua_, argument);
    }
    const int status = lua_pcall(lua_, 1, 0, handler);
    if (status == LUA_OK) {
        lua_settop(lua_, handler - 1);
    } else {
        lua_remove(lua_, handler);
    }
    return status;
}

// Leaves the compiled function on the stack, or raises the load error, so it has to run inside a
// protected call. Mode "t" refuses precompiled chunks.
void ScriptState::loadText(lua_State* lua, std::string_view text, const std::string& chunkName) {
    if (luaL_loadbufferx(lua, text.data(), text.size(), chunkName.c_str(), "t") != LUA_OK) {
        lua_error(lua);
    }
}

int ScriptState::onClose(std::function<void()> cleanup) {
    const int id = nextCleanup_++;
    cleanups_.emplace(id, std::move(cleanup));
    return id;
}

void ScriptState::closeNow(int id) {
    // Taken out of the map before it runs, so a cleanup runs at most once even if it calls
    // closeNow() with its own id. An unknown id does nothing.
    auto kept = cleanups_.extract(id);
    if (!kept.empty()) {
        kept.mapped()();
    }
}

void ScriptState::releaseHandles() {
    releaseAllHandles(*this);
}

// ---- ScriptRef ----

struct ScriptRef::Held {
    // The state while `state` has not expired: an expired one is closed or waits for its
    // running entries to close it, and is never entered again.
    ScriptState* open;
    std::weak_ptr<ScriptState> state;
    int ref = LUA_NOREF;

    // weak_from_this() is empty until open() has handed the state to its shared pointer, so a
    // reference taken while the constructor runs counts as expired.
    Held(ScriptState& owner, int reference)
        : open(&owner), state(owner.weak_from_this()), ref(reference) {}
    ~Held() {
        // Once the state has expired there is nothing to release: lua_close frees the registry
        // with the rest.
        if (const std::shared_ptr<ScriptState> open = state.lock()) {
            luaL_unref(open->lua(), LUA_REGISTRYINDEX, ref);
        }
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
};

// Pops the value on top of the stack into a registry slot. A nil takes no slot and yields
// LUA_REFNIL, which state() treats as no reference.
ScriptRef ScriptRef::take(ScriptState& state) {
    ScriptRef reference;
    const int ref = luaL_ref(state.lua(), LUA_REGISTRYINDEX);
    reference.held_ = std::make_shared<Held>(state, ref);
    return reference;
}

std::shared_ptr<ScriptState> ScriptRef::state() const {
    if (!held_ || held_->ref == LUA_NOREF || held_->ref == LUA_REFNIL) {
        return nullptr;
    }
    std::shared_ptr<ScriptState> open = held_->state.lock();
    return open && !open->closing_ ? open : nullptr;
}

bool ScriptRef::callReporting(const Value* argument) const {
    // Works without locking the weak pointer. If the last owner lets go during the call, the Entry
    // made there keeps the state alive until the call is over.
    if (!held_ || held_->ref == LUA_NOREF || held_->ref == LUA_REFNIL || held_->state.expired() ||
        held_->open->closing_) {
        return false;
    }
    return held_->open->callReporting(*this, argument);
}

// Pushes exactly one value in each case, so callers can rely on the argument count; a LUA_REFNIL
// reference reads as nil from the registry.
void ScriptRef::push(lua_State* lua) const {
    if (!held_ || held_->ref == LUA_NOREF) {
        lua_pushnil(lua);
        return;
    }
    lua_rawgeti(lua, LUA_REGISTRYINDEX, held_->ref);
}

bool ScriptRef::valid() const {
    return state() != nullptr;
}

}  // namespace playdock
