// Actions and eases under `engine.action`: moveTo, moveBy, scaleTo, rotateTo, rotateBy,
// fadeTo, fadeIn, fadeOut, delay, show, hide, place, removeSelf, sequence, spawn, rep,
// forever, call, and the eases easeSineIn / easeSineOut / easeSineInOut. An action is a
// handle of type Action (action:clone(), action:isDone(), action:setTag(n)); node:runAction
// starts it. The function of `call` belongs to the action: it goes when the action goes,
// and its error is reported and ends only that call.
#include <memory>
#include <vector>

#include "engine/Action.h"
#include "engine/Actions.h"
#include "script/internal/ScriptBindings.h"
#include "script/internal/ScriptState.h"

namespace playdock {

namespace {

// A number argument as float.
float numberAt(lua_State* lua, int index) {
    return static_cast<float>(luaL_checknumber(lua, index));
}

// The action at the index as a finite-time action; a Lua error for a forever action.
std::shared_ptr<engine::FiniteTimeAction> finiteAt(lua_State* lua, int index) {
    auto finite = std::dynamic_pointer_cast<engine::FiniteTimeAction>(checkAction(lua, index));
    if (!finite) {
        luaL_error(lua, "bad argument #%d (an action with an end expected)", index);
    }
    return finite;
}

// The action at the index as an interval action.
std::shared_ptr<engine::ActionInterval> intervalAt(lua_State* lua, int index) {
    auto interval = std::dynamic_pointer_cast<engine::ActionInterval>(checkAction(lua, index));
    if (!interval) {
        luaL_error(lua, "bad argument #%d (an action with a duration expected)", index);
    }
    return interval;
}

// The finite actions of every argument.
std::vector<std::shared_ptr<engine::FiniteTimeAction>> finiteArguments(lua_State* lua) {
    std::vector<std::shared_ptr<engine::FiniteTimeAction>> actions;
    const int count = lua_gettop(lua);
    if (count == 0) {
        luaL_error(lua, "at least one action expected");
    }
    for (int index = 1; index <= count; ++index) {
        actions.push_back(finiteAt(lua, index));
    }
    return actions;
}

// engine.action.moveTo() from Lua; a Lua error for a bad argument.
int moveTo(lua_State* lua) {
    pushAction(lua, engine::MoveTo::create(numberAt(lua, 1),
                                           engine::Vec2(numberAt(lua, 2), numberAt(lua, 3))));
    return 1;
}

// engine.action.moveBy() from Lua; a Lua error for a bad argument.
int moveBy(lua_State* lua) {
    pushAction(lua, engine::MoveBy::create(numberAt(lua, 1),
                                           engine::Vec2(numberAt(lua, 2), numberAt(lua, 3))));
    return 1;
}

// scaleTo(duration, scale [, scaleY]).
int scaleTo(lua_State* lua) {
    const float scale = numberAt(lua, 2);
    pushAction(lua, engine::ScaleTo::create(numberAt(lua, 1), scale,
                                            static_cast<float>(luaL_optnumber(lua, 3, scale))));
    return 1;
}

// engine.action.rotateTo() from Lua; a Lua error for a bad argument.
int rotateTo(lua_State* lua) {
    pushAction(lua, engine::RotateTo::create(numberAt(lua, 1), numberAt(lua, 2)));
    return 1;
}

// engine.action.rotateBy() from Lua; a Lua error for a bad argument.
int rotateBy(lua_State* lua) {
    pushAction(lua, engine::RotateBy::create(numberAt(lua, 1), numberAt(lua, 2)));
    return 1;
}

// engine.action.fadeTo() from Lua; a Lua error for a bad argument.
int fadeTo(lua_State* lua) {
    const auto opacity =
        static_cast<std::uint8_t>(std::clamp<lua_Integer>(luaL_checkinteger(lua, 2), 0, 255));
    pushAction(lua, engine::FadeTo::create(numberAt(lua, 1), opacity));
    return 1;
}

// engine.action.fadeIn() from Lua; a Lua error for a bad argument.
int fadeIn(lua_State* lua) {
    pushAction(lua, engine::FadeIn::create(numberAt(lua, 1)));
    return 1;
}

// engine.action.fadeOut() from Lua; a Lua error for a bad argument.
int fadeOut(lua_State* lua) {
    pushAction(lua, engine::FadeOut::create(numberAt(lua, 1)));
    return 1;
}

// engine.action.delay() from Lua; a Lua error for a bad argument.
int delay(lua_State* lua) {
    pushAction(lua, engine::DelayTime::create(numberAt(lua, 1)));
    return 1;
}

// engine.action.show() from Lua; a Lua error for a bad argument.
int show(lua_State* lua) {
    pushAction(lua, engine::Show::create());
    return 1;
}

// engine.action.hide() from Lua; a Lua error for a bad argument.
int hide(lua_State* lua) {
    pushAction(lua, engine::Hide::create());
    return 1;
}

// engine.action.place() from Lua; a Lua error for a bad argument.
int place(lua_State* lua) {
    pushAction(lua, engine::Place::create(engine::Vec2(numberAt(lua, 1), numberAt(lua, 2))));
    return 1;
}

// engine.action.removeSelf() from Lua; a Lua error for a bad argument.
int removeSelf(lua_State* lua) {
    pushAction(lua,
               engine::RemoveSelf::create(lua_isnoneornil(lua, 1) || lua_toboolean(lua, 1) != 0));
    return 1;
}

// engine.action.sequence() from Lua; a Lua error for a bad argument.
int sequence(lua_State* lua) {
    pushAction(lua, engine::Sequence::create(finiteArguments(lua)));
    return 1;
}

// engine.action.spawn() from Lua; a Lua error for a bad argument.
int spawn(lua_State* lua) {
    pushAction(lua, engine::Spawn::create(finiteArguments(lua)));
    return 1;
}

// rep(action, times).
int repeatTimes(lua_State* lua) {
    const lua_Integer times = luaL_checkinteger(lua, 2);
    if (times < 0) {
        return luaL_error(lua, "rep: the count must not be negative");
    }
    pushAction(lua, engine::Repeat::create(
                        finiteAt(lua, 1),
                        static_cast<unsigned>(std::min<lua_Integer>(times, UINT32_MAX))));
    return 1;
}

// engine.action.forever() from Lua; a Lua error for a bad argument.
int forever(lua_State* lua) {
    pushAction(lua, engine::RepeatForever::create(finiteAt(lua, 1)));
    return 1;
}

// call(function): an instant action that calls the function.
int call(lua_State* lua) {
    ScriptRef function = heldFunction(lua, 1);
    pushAction(lua, engine::CallFunc::create(
                        [function = std::move(function)] { function.callReporting(nullptr); }));
    return 1;
}

// An ease around an interval action.
template <class Ease>
// engine.action.easeSineIn() from Lua; a Lua error for a bad argument.
int ease(lua_State* lua) {
    pushAction(lua, Ease::create(intervalAt(lua, 1)));
    return 1;
}

// action:clone() from Lua; a Lua error for a bad argument.
int actionClone(lua_State* lua) {
    pushAction(lua, checkAction(lua, 1)->clone());
    return 1;
}

// action:isDone() from Lua; a Lua error for a bad argument.
int actionIsDone(lua_State* lua) {
    lua_pushboolean(lua, checkAction(lua, 1)->isDone() ? 1 : 0);
    return 1;
}

// action:setTag() from Lua; a Lua error for a bad argument.
int actionSetTag(lua_State* lua) {
    checkAction(lua, 1)->setTag(static_cast<int>(luaL_checkinteger(lua, 2)));
    return 0;
}

const luaL_Reg kActionMakers[] = {
    {"moveTo", guarded<moveTo>},
    {"moveBy", guarded<moveBy>},
    {"scaleTo", guarded<scaleTo>},
    {"rotateTo", guarded<rotateTo>},
    {"rotateBy", guarded<rotateBy>},
    {"fadeTo", guarded<fadeTo>},
    {"fadeIn", guarded<fadeIn>},
    {"fadeOut", guarded<fadeOut>},
    {"delay", guarded<delay>},
    {"show", guarded<show>},
    {"hide", guarded<hide>},
    {"place", guarded<place>},
    {"removeSelf", guarded<removeSelf>},
    {"sequence", guarded<sequence>},
    {"spawn", guarded<spawn>},
    {"rep", guarded<repeatTimes>},
    {"forever", guarded<forever>},
    {"call", guarded<call>},
    {"easeSineIn", guarded<ease<engine::EaseSineIn>>},
    {"easeSineOut", guarded<ease<engine::EaseSineOut>>},
    {"easeSineInOut", guarded<ease<engine::EaseSineInOut>>},
    {nullptr, nullptr},
};

const luaL_Reg kActionMethods[] = {
    {"clone", guarded<actionClone>},
    {"isDone", guarded<actionIsDone>},
    {"setTag", guarded<actionSetTag>},
    {nullptr, nullptr},
};

}  // namespace

void openActionBindings(lua_State* lua) {
    lua_newtable(lua);
    luaL_setfuncs(lua, kActionMethods, 0);
    defineType(lua, "Action", nullptr);
    lua_getglobal(lua, "engine");
    openEngineTable(lua, "action", kActionMakers);
    lua_pop(lua, 1);
}

}  // namespace playdock
