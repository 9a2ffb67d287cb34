// The engine under the Lua table `engine`: the node types games use (engine.Node,
// engine.Sprite, engine.Label, ...; `Type.new(...)` makes one, nil when it cannot be made),
// their methods (the engine's names: node:setPosition(x, y), node:addChild(child)), touch,
// key and click listeners bound to a node, the Director (engine.director), the scheduler
// (engine.scheduler), the file utilities (engine.files) and the texture cache
// (engine.textures).
//
// Files are read only by relative names found through the search paths, or inside the
// writable path; they are written only inside the writable path. A name with a ".."
// component, a backslash or a NUL byte is refused.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "engine/Button.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/EventListener.h"
#include "engine/FileUtils.h"
#include "engine/GLView.h"
#include "engine/Label.h"
#include "engine/Layer.h"
#include "engine/LayerColor.h"
#include "engine/RenderTexture.h"
#include "engine/Scale9Sprite.h"
#include "engine/Scene.h"
#include "engine/Scheduler.h"
#include "engine/ScrollView.h"
#include "engine/SkeletonAnimation.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/Touch.h"
#include "script/internal/ScriptBindings.h"
#include "script/internal/ScriptState.h"

namespace playdock {

namespace {

namespace fs = std::filesystem;

// ---- Callbacks ----

// Calls a held function with the seconds since its last call, as the engine's timers do.
void callTimed(const ScriptRef& function, float dt) {
    const Value seconds(static_cast<double>(dt));
    function.callReporting(&seconds);
}

// ---- Creation ----

// engine.Node.new() from Lua; a Lua error for a bad argument.
int nodeNew(lua_State* lua) {
    pushNode(lua, engine::Node::create());
    return 1;
}

// engine.Scene.new() from Lua.
int sceneNew(lua_State* lua) {
    pushNode(lua, engine::Scene::create());
    return 1;
}

// engine.Layer.new() from Lua.
int layerNew(lua_State* lua) {
    pushNode(lua, engine::Layer::create());
    return 1;
}

// The colour of four numeric arguments from `first` (alpha 255 when absent).
engine::Color4B colorAt(lua_State* lua, int first) {
    const auto channel = [lua](int index, lua_Integer fallback) {
        return static_cast<std::uint8_t>(
            std::clamp<lua_Integer>(luaL_optinteger(lua, index, fallback), 0, 255));
    };
    return engine::Color4B(channel(first, 255), channel(first + 1, 255), channel(first + 2, 255),
                           channel(first + 3, 255));
}

// LayerColor.new(r, g, b [, a [, width, height]]).
int layerColorNew(lua_State* lua) {
    const engine::Color4B color = colorAt(lua, 1);
    if (lua_isnoneornil(lua, 5)) {
        pushNode(lua, engine::LayerColor::create(color));
    } else {
        pushNode(lua,
                 engine::LayerColor::create(color, static_cast<float>(luaL_checknumber(lua, 5)),
                                            static_cast<float>(luaL_checknumber(lua, 6))));
    }
    return 1;
}

// Sprite.new([file]).
int spriteNew(lua_State* lua) {
    pushNode(lua, lua_isnoneornil(lua, 1) ? engine::Sprite::create()
                                          : engine::Sprite::create(readableName(lua, 1)));
    return 1;
}

// engine.Scale9Sprite.new([file]) from Lua.
int scale9New(lua_State* lua) {
    pushNode(lua, lua_isnoneornil(lua, 1) ? engine::ui::Scale9Sprite::create()
                                          : engine::ui::Scale9Sprite::create(readableName(lua, 1)));
    return 1;
}

// Label.new(text, font, size): a TrueType file when the font names one (".ttf"), else a
// system font family.
int labelNew(lua_State* lua) {
    const std::string text = checkText(lua, 1);
    std::string font = luaL_optstring(lua, 2, "");
    const auto size = static_cast<float>(luaL_optnumber(lua, 3, 24));
    const bool trueType = font.size() > 4 && font.ends_with(".ttf");
    if (trueType) {
        font = readableName(lua, 2);
    }
    pushNode(lua, trueType ? engine::Label::createWithTTF(text, font, size)
                           : engine::Label::createWithSystemFont(text, font, size));
    return 1;
}

// Button.new([normal [, pressed [, disabled]]]).
int buttonNew(lua_State* lua) {
    if (lua_isnoneornil(lua, 1)) {
        pushNode(lua, engine::ui::Button::create());
        return 1;
    }
    pushNode(lua, engine::ui::Button::create(readableName(lua, 1), optionalReadableName(lua, 2),
                                             optionalReadableName(lua, 3)));
    return 1;
}

// engine.ScrollView.new() from Lua; a Lua error for a bad argument.
int scrollViewNew(lua_State* lua) {
    pushNode(lua, engine::ui::ScrollView::create());
    return 1;
}

// engine.RenderTexture.new(width, height) from Lua; a Lua error for a bad argument.
int renderTextureNew(lua_State* lua) {
    pushNode(lua, engine::RenderTexture::create(static_cast<int>(luaL_checkinteger(lua, 1)),
                                                static_cast<int>(luaL_checkinteger(lua, 2))));
    return 1;
}

// SkeletonAnimation.new(skeletonFile, atlasFile [, scale]): JSON data for ".json", binary
// otherwise.
int skeletonNew(lua_State* lua) {
    const std::string skeleton = readableName(lua, 1);
    const std::string atlas = readableName(lua, 2);
    const auto scale = static_cast<float>(luaL_optnumber(lua, 3, 1));
    pushNode(lua, skeleton.ends_with(".json")
                      ? engine::SkeletonAnimation::createWithJsonFile(skeleton, atlas, scale)
                      : engine::SkeletonAnimation::createWithBinaryFile(skeleton, atlas, scale));
    return 1;
}

// ---- Node methods ----

// node:addChild() from Lua; a Lua error for a bad argument.
int nodeAddChild(lua_State* lua) {
    const auto node = checkNode(lua, 1);
    const auto child = checkNode(lua, 2);
    if (child == node) {
        return luaL_error(lua, "addChild: a node cannot be its own child");
    }
    node->addChild(child, static_cast<int>(luaL_optinteger(lua, 3, child->getLocalZOrder())));
    if (lua_type(lua, 4) == LUA_TSTRING) {
        child->setName(lua_tostring(lua, 4));
    } else if (lua_isinteger(lua, 4)) {
        child->setTag(static_cast<int>(lua_tointeger(lua, 4)));
    }
    return 0;
}

// node:removeChild() from Lua; a Lua error for a bad argument.
int nodeRemoveChild(lua_State* lua) {
    const auto node = checkNode(lua, 1);
    const auto child = checkNode(lua, 2);
    node->removeChild(child, lua_isnoneornil(lua, 3) || lua_toboolean(lua, 3) != 0);
    return 0;
}

// node:removeFromParent() from Lua; a Lua error for a bad argument.
int nodeRemoveFromParent(lua_State* lua) {
    const auto node = checkNode(lua, 1);
    node->removeFromParentAndCleanup(lua_isnoneornil(lua, 2) || lua_toboolean(lua, 2) != 0);
    return 0;
}

// node:removeAllChildren() from Lua; a Lua error for a bad argument.
int nodeRemoveAllChildren(lua_State* lua) {
    checkNode(lua, 1)->removeAllChildrenWithCleanup(true);
    return 0;
}

// node:getChildByName() from Lua; a Lua error for a bad argument.
int nodeGetChildByName(lua_State* lua) {
    pushNode(lua, checkNode(lua, 1)->getChildByName(checkText(lua, 2)));
    return 1;
}

// node:getChildren() from Lua; a Lua error for a bad argument.
int nodeGetChildren(lua_State* lua) {
    const auto node = checkNode(lua, 1);
    const auto& children = node->getChildren();
    lua_createtable(lua, static_cast<int>(children.size()), 0);
    lua_Integer position = 0;
    for (const auto& child : children) {
        pushNode(lua, child);
        lua_rawseti(lua, -2, ++position);
    }
    return 1;
}

// node:getParent() from Lua; a Lua error for a bad argument.
int nodeGetParent(lua_State* lua) {
    engine::Node* parent = checkNode(lua, 1)->getParent();
    pushNode(lua, parent != nullptr ? parent->shared_from_this() : nullptr);
    return 1;
}

// node:setPosition() from Lua; a Lua error for a bad argument.
int nodeSetPosition(lua_State* lua) {
    checkNode(lua, 1)->setPosition(engine::Vec2(static_cast<float>(luaL_checknumber(lua, 2)),
                                                static_cast<float>(luaL_checknumber(lua, 3))));
    return 0;
}

// node:getPosition() from Lua; a Lua error for a bad argument.
int nodeGetPosition(lua_State* lua) {
    const engine::Vec2 position = checkNode(lua, 1)->getPosition();
    lua_pushnumber(lua, position.x);
    lua_pushnumber(lua, position.y);
    return 2;
}

// node:setAnchorPoint() from Lua; a Lua error for a bad argument.
int nodeSetAnchorPoint(lua_State* lua) {
    checkNode(lua, 1)->setAnchorPoint(engine::Vec2(static_cast<float>(luaL_checknumber(lua, 2)),
                                                   static_cast<float>(luaL_checknumber(lua, 3))));
    return 0;
}

// node:setContentSize() from Lua; a Lua error for a bad argument.
int nodeSetContentSize(lua_State* lua) {
    checkNode(lua, 1)->setContentSize(engine::Size(static_cast<float>(luaL_checknumber(lua, 2)),
                                                   static_cast<float>(luaL_checknumber(lua, 3))));
    return 0;
}

// node:getContentSize() from Lua; a Lua error for a bad argument.
int nodeGetContentSize(lua_State* lua) {
    const engine::Size size = checkNode(lua, 1)->getContentSize();
    lua_pushnumber(lua, size.width);
    lua_pushnumber(lua, size.height);
    return 2;
}

// node:getBoundingBox() from Lua; a Lua error for a bad argument.
int nodeGetBoundingBox(lua_State* lua) {
    const engine::Rect box = checkNode(lua, 1)->getBoundingBox();
    lua_pushnumber(lua, box.origin.x);
    lua_pushnumber(lua, box.origin.y);
    lua_pushnumber(lua, box.size.width);
    lua_pushnumber(lua, box.size.height);
    return 4;
}

// A setter of one number.
template <void (engine::Node::*Setter)(float)>
// node:setScale() from Lua; a Lua error for a bad argument.
int nodeSetNumber(lua_State* lua) {
    (checkNode(lua, 1).get()->*Setter)(static_cast<float>(luaL_checknumber(lua, 2)));
    return 0;
}

// A getter of one number.
template <float (engine::Node::*Getter)() const>
// node:getScale() from Lua; a Lua error for a bad argument.
int nodeGetNumber(lua_State* lua) {
    lua_pushnumber(lua, (checkNode(lua, 1).get()->*Getter)());
    return 1;
}

// node:setVisible() from Lua; a Lua error for a bad argument.
int nodeSetVisible(lua_State* lua) {
    checkNode(lua, 1)->setVisible(lua_toboolean(lua, 2) != 0);
    return 0;
}

// node:setIgnoreAnchorPointForPosition() from Lua; a Lua error for a bad argument.
int nodeSetIgnoreAnchorPointForPosition(lua_State* lua) {
    checkNode(lua, 1)->setIgnoreAnchorPointForPosition(lua_toboolean(lua, 2) != 0);
    return 0;
}

// node:setCascadeOpacityEnabled() from Lua; a Lua error for a bad argument.
int nodeSetCascadeOpacityEnabled(lua_State* lua) {
    checkNode(lua, 1)->setCascadeOpacityEnabled(lua_toboolean(lua, 2) != 0);
    return 0;
}

// node:update() from Lua; a Lua error for a bad argument.
int nodeUpdate(lua_State* lua) {
    checkNode(lua, 1)->update(static_cast<float>(luaL_checknumber(lua, 2)));
    return 0;
}

// visit(): draws the node (into the render texture that has begun).
int nodeVisit(lua_State* lua) {
    checkNode(lua, 1)->visit();
    return 0;
}

// node:isVisible() from Lua; a Lua error for a bad argument.
int nodeIsVisible(lua_State* lua) {
    lua_pushboolean(lua, checkNode(lua, 1)->isVisible() ? 1 : 0);
    return 1;
}

// node:isRunning() from Lua; a Lua error for a bad argument.
int nodeIsRunning(lua_State* lua) {
    lua_pushboolean(lua, checkNode(lua, 1)->isRunning() ? 1 : 0);
    return 1;
}

// node:setOpacity() from Lua; a Lua error for a bad argument.
int nodeSetOpacity(lua_State* lua) {
    checkNode(lua, 1)->setOpacity(
        static_cast<std::uint8_t>(std::clamp<lua_Integer>(luaL_checkinteger(lua, 2), 0, 255)));
    return 0;
}

// node:getOpacity() from Lua; a Lua error for a bad argument.
int nodeGetOpacity(lua_State* lua) {
    lua_pushinteger(lua, checkNode(lua, 1)->getOpacity());
    return 1;
}

// node:setColor() from Lua; a Lua error for a bad argument.
int nodeSetColor(lua_State* lua) {
    const engine::Color4B color = colorAt(lua, 2);
    checkNode(lua, 1)->setColor(engine::Color3B{color.r, color.g, color.b});
    return 0;
}

// node:setName() from Lua; a Lua error for a bad argument.
int nodeSetName(lua_State* lua) {
    checkNode(lua, 1)->setName(checkText(lua, 2));
    return 0;
}

// node:getName() from Lua; a Lua error for a bad argument.
int nodeGetName(lua_State* lua) {
    lua_pushstring(lua, checkNode(lua, 1)->getName().c_str());
    return 1;
}

// node:setTag() from Lua; a Lua error for a bad argument.
int nodeSetTag(lua_State* lua) {
    checkNode(lua, 1)->setTag(static_cast<int>(luaL_checkinteger(lua, 2)));
    return 0;
}

// node:getTag() from Lua; a Lua error for a bad argument.
int nodeGetTag(lua_State* lua) {
    lua_pushinteger(lua, checkNode(lua, 1)->getTag());
    return 1;
}

// node:setLocalZOrder() from Lua; a Lua error for a bad argument.
int nodeSetLocalZOrder(lua_State* lua) {
    checkNode(lua, 1)->setLocalZOrder(static_cast<int>(luaL_checkinteger(lua, 2)));
    return 0;
}

// node:runAction() from Lua; a Lua error for a bad argument.
int nodeRunAction(lua_State* lua) {
    const auto node = checkNode(lua, 1);
    pushAction(lua, node->runAction(checkAction(lua, 2)));
    return 1;
}

// node:stopAllActions() from Lua; a Lua error for a bad argument.
int nodeStopAllActions(lua_State* lua) {
    checkNode(lua, 1)->stopAllActions();
    return 0;
}

// node:getNumberOfRunningActions() from Lua; a Lua error for a bad argument.
int nodeGetNumberOfRunningActions(lua_State* lua) {
    lua_pushinteger(lua, static_cast<lua_Integer>(checkNode(lua, 1)->getNumberOfRunningActions()));
    return 1;
}

// scheduleOnce(function(dt), delay, key): a call bound to the node's life.
int nodeScheduleOnce(lua_State* lua) {
    const auto node = checkNode(lua, 1);
    ScriptRef function = heldFunction(lua, 2);
    const auto delay = static_cast<float>(luaL_checknumber(lua, 3));
    node->scheduleOnce([function = std::move(function)](float dt) { callTimed(function, dt); },
                       delay, checkText(lua, 4));
    return 0;
}

// schedule(function(dt), interval, key): a repeating call bound to the node's life.
int nodeSchedule(lua_State* lua) {
    const auto node = checkNode(lua, 1);
    ScriptRef function = heldFunction(lua, 2);
    const auto interval = static_cast<float>(luaL_checknumber(lua, 3));
    node->schedule([function = std::move(function)](float dt) { callTimed(function, dt); },
                   interval, checkText(lua, 4));
    return 0;
}

// node:unschedule() from Lua; a Lua error for a bad argument.
int nodeUnschedule(lua_State* lua) {
    checkNode(lua, 1)->unschedule(checkText(lua, 2));
    return 0;
}

// Pushes the arguments of a touch callback: phase, x, y.
int pushTouch(lua_State* lua, const char* phase, const engine::Touch* touch) {
    lua_pushstring(lua, phase);
    lua_pushnumber(lua, touch != nullptr ? touch->getLocation().x : 0);
    lua_pushnumber(lua, touch != nullptr ? touch->getLocation().y : 0);
    return 3;
}

// onTouch(function(phase, x, y)): a single-touch listener bound to the node; returning true
// from "began" claims the touch for "moved", "ended" and "cancelled".
int nodeOnTouch(lua_State* lua) {
    const auto node = checkNode(lua, 1);
    ScriptRef function = heldFunction(lua, 2);
    auto listener = engine::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [function](engine::Touch* touch, engine::Event*) {
        return callHeld(function,
                        [touch](lua_State* inner) { return pushTouch(inner, "began", touch); });
    };
    const auto phase = [function](const char* name) {
        return [function, name](engine::Touch* touch, engine::Event*) {
            callHeld(function,
                     [touch, name](lua_State* inner) { return pushTouch(inner, name, touch); });
        };
    };
    listener->onTouchMoved = phase("moved");
    listener->onTouchEnded = phase("ended");
    listener->onTouchCancelled = phase("cancelled");
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(
        listener, node.get());
    return 0;
}

// onKey(function(keyCode, pressed)): a keyboard listener bound to the node.
int nodeOnKey(lua_State* lua) {
    const auto node = checkNode(lua, 1);
    ScriptRef function = heldFunction(lua, 2);
    auto listener = engine::EventListenerKeyboard::create();
    const auto key = [function](bool pressed) {
        return [function, pressed](engine::KeyCode code, engine::Event*) {
            callHeld(function, [code, pressed](lua_State* inner) {
                lua_pushinteger(inner, static_cast<lua_Integer>(code));
                lua_pushboolean(inner, pressed ? 1 : 0);
                return 2;
            });
        };
    };
    listener->onKeyPressed = key(true);
    listener->onKeyReleased = key(false);
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(
        listener, node.get());
    return 0;
}

const luaL_Reg kNodeMethods[] = {
    {"new", guarded<nodeNew>},
    {"addChild", guarded<nodeAddChild>},
    {"removeChild", guarded<nodeRemoveChild>},
    {"removeFromParent", guarded<nodeRemoveFromParent>},
    {"removeAllChildren", guarded<nodeRemoveAllChildren>},
    {"getChildByName", guarded<nodeGetChildByName>},
    {"getChildren", guarded<nodeGetChildren>},
    {"getParent", guarded<nodeGetParent>},
    {"setPosition", guarded<nodeSetPosition>},
    {"getPosition", guarded<nodeGetPosition>},
    {"setAnchorPoint", guarded<nodeSetAnchorPoint>},
    {"setContentSize", guarded<nodeSetContentSize>},
    {"getContentSize", guarded<nodeGetContentSize>},
    {"getBoundingBox", guarded<nodeGetBoundingBox>},
    {"setScale", guarded<nodeSetNumber<&engine::Node::setScale>>},
    {"setScaleX", guarded<nodeSetNumber<&engine::Node::setScaleX>>},
    {"setScaleY", guarded<nodeSetNumber<&engine::Node::setScaleY>>},
    {"getScale", guarded<nodeGetNumber<&engine::Node::getScale>>},
    {"setRotation", guarded<nodeSetNumber<&engine::Node::setRotation>>},
    {"getRotation", guarded<nodeGetNumber<&engine::Node::getRotation>>},
    {"getPositionX", guarded<nodeGetNumber<&engine::Node::getPositionX>>},
    {"getPositionY", guarded<nodeGetNumber<&engine::Node::getPositionY>>},
    {"setVisible", guarded<nodeSetVisible>},
    {"isVisible", guarded<nodeIsVisible>},
    {"setIgnoreAnchorPointForPosition", guarded<nodeSetIgnoreAnchorPointForPosition>},
    {"setCascadeOpacityEnabled", guarded<nodeSetCascadeOpacityEnabled>},
    {"update", guarded<nodeUpdate>},
    {"visit", guarded<nodeVisit>},
    {"isRunning", guarded<nodeIsRunning>},
    {"setOpacity", guarded<nodeSetOpacity>},
    {"getOpacity", guarded<nodeGetOpacity>},
    {"setColor", guarded<nodeSetColor>},
    {"setName", guarded<nodeSetName>},
    {"getName", guarded<nodeGetName>},
    {"setTag", guarded<nodeSetTag>},
    {"getTag", guarded<nodeGetTag>},
    {"setLocalZOrder", guarded<nodeSetLocalZOrder>},
    {"runAction", guarded<nodeRunAction>},
    {"stopAllActions", guarded<nodeStopAllActions>},
    {"getNumberOfRunningActions", guarded<nodeGetNumberOfRunningActions>},
    {"scheduleOnce", guarded<nodeScheduleOnce>},
    {"schedule", guarded<nodeSchedule>},
    {"unschedule", guarded<nodeUnschedule>},
    {"onTouch", guarded<nodeOnTouch>},
    {"onKey", guarded<nodeOnKey>},
    {nullptr, nullptr},
};

// ---- Other node types ----

// label:setString() from Lua; a Lua error for a bad argument.
int labelSetString(lua_State* lua) {
    checkNodeAs<engine::Label>(lua, 1, "Label")->setString(checkText(lua, 2));
    return 0;
}

// label:getString() from Lua; a Lua error for a bad argument.
int labelGetString(lua_State* lua) {
    lua_pushstring(lua, checkNodeAs<engine::Label>(lua, 1, "Label")->getString().c_str());
    return 1;
}

// label:setTextColor() from Lua; a Lua error for a bad argument.
int labelSetTextColor(lua_State* lua) {
    checkNodeAs<engine::Label>(lua, 1, "Label")->setTextColor(colorAt(lua, 2));
    return 0;
}

// button:setTitleText() from Lua; a Lua error for a bad argument.
int buttonSetTitleText(lua_State* lua) {
    checkNodeAs<engine::ui::Button>(lua, 1, "Button")->setTitleText(checkText(lua, 2));
    return 0;
}

// button:setTitleFontName(name) from Lua: a system font family, or a TrueType file (".ttf")
// that scripts may read.
int buttonSetTitleFontName(lua_State* lua) {
    const auto button = checkNodeAs<engine::ui::Button>(lua, 1, "Button");
    const std::string name = checkText(lua, 2);
    button->setTitleFontName(name.ends_with(".ttf") ? readableName(lua, 2) : name);
    return 0;
}

// button:setTitleFontSize() from Lua; a Lua error for a bad argument.
int buttonSetTitleFontSize(lua_State* lua) {
    checkNodeAs<engine::ui::Button>(lua, 1, "Button")
        ->setTitleFontSize(static_cast<float>(luaL_checknumber(lua, 2)));
    return 0;
}

// button:setEnabled() from Lua; a Lua error for a bad argument.
int buttonSetEnabled(lua_State* lua) {
    checkNodeAs<engine::ui::Widget>(lua, 1, "Widget")->setEnabled(lua_toboolean(lua, 2) != 0);
    return 0;
}

// onClick(function(button)): the widget's click callback (replacing an earlier one).
int widgetOnClick(lua_State* lua) {
    const auto widget = checkNodeAs<engine::ui::Widget>(lua, 1, "Widget");
    ScriptRef function = heldFunction(lua, 2);
    widget->addClickEventListener([function = std::move(function)](engine::Node* sender) {
        const std::shared_ptr<engine::Node> node =
            sender != nullptr ? sender->shared_from_this() : nullptr;
        callHeld(function, [&node](lua_State* inner) {
            pushNode(inner, node);
            return 1;
        });
    });
    return 0;
}

// skeleton:setAnimation() from Lua; a Lua error for a bad argument.
int skeletonSetAnimation(lua_State* lua) {
    const auto skeleton = checkNodeAs<engine::SkeletonAnimation>(lua, 1, "SkeletonAnimation");
    lua_pushboolean(lua, skeleton->setAnimation(static_cast<int>(luaL_checkinteger(lua, 2)),
                                                checkText(lua, 3), lua_toboolean(lua, 4) != 0));
    return 1;
}

// skeleton:addAnimation() from Lua; a Lua error for a bad argument.
int skeletonAddAnimation(lua_State* lua) {
    const auto skeleton = checkNodeAs<engine::SkeletonAnimation>(lua, 1, "SkeletonAnimation");
    lua_pushboolean(lua, skeleton->addAnimation(static_cast<int>(luaL_checkinteger(lua, 2)),
                                                checkText(lua, 3), lua_toboolean(lua, 4) != 0,
                                                static_cast<float>(luaL_optnumber(lua, 5, 0))));
    return 1;
}

// ---- Scroll views, render textures, scale-9 sprites ----

// The scroll view at the first argument.
engine::ui::ScrollView& scrollViewAt(lua_State* lua) {
    return *checkNodeAs<engine::ui::ScrollView>(lua, 1, "ScrollView");
}

// scrollView:getInnerContainer() from Lua; a Lua error for a bad argument.
int scrollGetInnerContainer(lua_State* lua) {
    engine::Node* inner = scrollViewAt(lua).getInnerContainer();
    pushNode(lua, inner != nullptr ? inner->shared_from_this() : nullptr);
    return 1;
}

// scrollView:setInnerContainerSize() from Lua; a Lua error for a bad argument.
int scrollSetInnerContainerSize(lua_State* lua) {
    scrollViewAt(lua).setInnerContainerSize(
        engine::Size(static_cast<float>(luaL_checknumber(lua, 2)),
                     static_cast<float>(luaL_checknumber(lua, 3))));
    return 0;
}

// setDirection(name): "none", "vertical", "horizontal" or "both".
int scrollSetDirection(lua_State* lua) {
    using Direction = engine::ui::ScrollView::Direction;
    static const char* const names[] = {"none", "vertical", "horizontal", "both", nullptr};
    static const Direction directions[] = {Direction::NONE, Direction::VERTICAL,
                                           Direction::HORIZONTAL, Direction::BOTH};
    scrollViewAt(lua).setDirection(directions[luaL_checkoption(lua, 2, nullptr, names)]);
    return 0;
}

// A switch of the scroll view.
template <void (engine::ui::ScrollView::*Switch)(bool)>
// scrollView:setBounceEnabled() from Lua; a Lua error for a bad argument.
int scrollSwitch(lua_State* lua) {
    (scrollViewAt(lua).*Switch)(lua_toboolean(lua, 2) != 0);
    return 0;
}

// A jump of the scroll view to one of its edges.
template <void (engine::ui::ScrollView::*Jump)()>
// scrollView:jumpToTop() from Lua; a Lua error for a bad argument.
int scrollJump(lua_State* lua) {
    (scrollViewAt(lua).*Jump)();
    return 0;
}

// The render texture at the first argument.
engine::RenderTexture& renderTextureAt(lua_State* lua) {
    return *checkNodeAs<engine::RenderTexture>(lua, 1, "RenderTexture");
}

// beginWithClear(r, g, b, a): channels 0 to 1.
int renderBeginWithClear(lua_State* lua) {
    const auto channel = [lua](int index) {
        return static_cast<float>(luaL_optnumber(lua, index, 0));
    };
    renderTextureAt(lua).beginWithClear(channel(2), channel(3), channel(4), channel(5));
    return 0;
}

// picture:begin() from Lua; a Lua error for a bad argument.
int renderBegin(lua_State* lua) {
    renderTextureAt(lua).begin();
    return 0;
}

// finish(): ends drawing into the texture (the engine's end(), a Lua keyword).
int renderFinish(lua_State* lua) {
    renderTextureAt(lua).end();
    return 0;
}

// picture:getSprite() from Lua; a Lua error for a bad argument.
int renderGetSprite(lua_State* lua) {
    pushNode(lua, renderTextureAt(lua).getSprite());
    return 1;
}

// saveToFile(name [, rgba]): a PNG under the writable path; true when written. Absolute
// names and ".." parts are refused by the engine.
int renderSaveToFile(lua_State* lua) {
    engine::RenderTexture& texture = renderTextureAt(lua);
    const std::string name = checkText(lua, 2);
    lua_pushboolean(
        lua, texture.saveToFile(name, lua_isnoneornil(lua, 3) || lua_toboolean(lua, 3)) ? 1 : 0);
    return 1;
}

// sprite9:setCapInsets(x, y, width, height) from Lua.
int scale9SetCapInsets(lua_State* lua) {
    const auto at = [lua](int index) { return static_cast<float>(luaL_checknumber(lua, index)); };
    checkNodeAs<engine::ui::Scale9Sprite>(lua, 1, "Scale9Sprite")
        ->setCapInsets(engine::Rect(at(2), at(3), at(4), at(5)));
    return 0;
}

// sprite9:setPreferredSize(width, height) from Lua.
int scale9SetPreferredSize(lua_State* lua) {
    checkNodeAs<engine::ui::Scale9Sprite>(lua, 1, "Scale9Sprite")
        ->setPreferredSize(engine::Size(static_cast<float>(luaL_checknumber(lua, 2)),
                                        static_cast<float>(luaL_checknumber(lua, 3))));
    return 0;
}

// ---- Director ----

// engine.director.getVisibleSize() from Lua; a Lua error for a bad argument.
int directorGetVisibleSize(lua_State* lua) {
    const engine::Size size = engine::Director::getInstance()->getVisibleSize();
    lua_pushnumber(lua, size.width);
    lua_pushnumber(lua, size.height);
    return 2;
}

// engine.director.getVisibleOrigin() from Lua; a Lua error for a bad argument.
int directorGetVisibleOrigin(lua_State* lua) {
    const engine::Vec2 origin = engine::Director::getInstance()->getVisibleOrigin();
    lua_pushnumber(lua, origin.x);
    lua_pushnumber(lua, origin.y);
    return 2;
}

// engine.director.getWinSize() from Lua: width, height of the design resolution.
int directorGetWinSize(lua_State* lua) {
    const engine::Size size = engine::Director::getInstance()->getWinSize();
    lua_pushnumber(lua, size.width);
    lua_pushnumber(lua, size.height);
    return 2;
}

// engine.director.getRunningScene() from Lua; a Lua error for a bad argument.
int directorGetRunningScene(lua_State* lua) {
    pushNode(lua, engine::Director::getInstance()->getRunningScene());
    return 1;
}

// engine.director.pause() from Lua; a Lua error for a bad argument.
int directorPause(lua_State*) {
    engine::Director::getInstance()->pause();
    return 0;
}

// engine.director.resume() from Lua; a Lua error for a bad argument.
int directorResume(lua_State*) {
    engine::Director::getInstance()->resume();
    return 0;
}

// engine.director.isPaused() from Lua; a Lua error for a bad argument.
int directorIsPaused(lua_State* lua) {
    lua_pushboolean(lua, engine::Director::getInstance()->isPaused() ? 1 : 0);
    return 1;
}

// engine.director.getFrameRate() from Lua; a Lua error for a bad argument.
int directorGetFrameRate(lua_State* lua) {
    lua_pushnumber(lua, engine::Director::getInstance()->getFrameRate());
    return 1;
}

const luaL_Reg kDirector[] = {
    {"getVisibleSize", guarded<directorGetVisibleSize>},
    {"getVisibleOrigin", guarded<directorGetVisibleOrigin>},
    {"getWinSize", guarded<directorGetWinSize>},
    {"getRunningScene", guarded<directorGetRunningScene>},
    {"pause", guarded<directorPause>},
    {"resume", guarded<directorResume>},
    {"isPaused", guarded<directorIsPaused>},
    {"getFrameRate", guarded<directorGetFrameRate>},
    {nullptr, nullptr},
};

// ---- Scheduler ----

// Keeps a scheduler entry of the scripts until the state closes (or the script cancels it);
// returns the id the script cancels it by.
lua_Integer keepEntry(lua_State* lua, engine::ScheduleId id) {
    return ScriptState::of(lua).onClose([id] {
        if (engine::Director* director = engine::Director::getInstanceIfCreated()) {
            director->getScheduler()->unschedule(id);
        }
    });
}

// after(delay, function(dt)): a call after the delay; the result cancels it. Once it has
// fired, the state forgets it.
int schedulerAfter(lua_State* lua) {
    const auto delay = static_cast<float>(luaL_checknumber(lua, 1));
    ScriptRef function = heldFunction(lua, 2);
    auto keptAs = std::make_shared<lua_Integer>(0);
    const engine::ScheduleId id = engine::Director::getInstance()->getScheduler()->scheduleOnce(
        [function = std::move(function), keptAs](float dt) {
            if (const std::shared_ptr<ScriptState> state = function.state()) {
                state->forget(static_cast<int>(*keptAs));
            }
            callTimed(function, dt);
        },
        delay);
    *keptAs = keepEntry(lua, id);
    lua_pushinteger(lua, *keptAs);
    return 1;
}

// every(interval, function(dt)): a call every interval seconds; the result cancels it.
int schedulerEvery(lua_State* lua) {
    const auto interval = static_cast<float>(luaL_checknumber(lua, 1));
    ScriptRef function = heldFunction(lua, 2);
    const engine::ScheduleId id = engine::Director::getInstance()->getScheduler()->schedule(
        [function = std::move(function)](float dt) { callTimed(function, dt); }, interval, false);
    lua_pushinteger(lua, keepEntry(lua, id));
    return 1;
}

// cancel(id): ends a call of after() or every(); nothing for one that has ended.
int schedulerCancel(lua_State* lua) {
    ScriptState::of(lua).closeNow(static_cast<int>(luaL_checkinteger(lua, 1)));
    return 0;
}

const luaL_Reg kScheduler[] = {
    {"after", guarded<schedulerAfter>},
    {"every", guarded<schedulerEvery>},
    {"cancel", guarded<schedulerCancel>},
    {nullptr, nullptr},
};

// ---- Files ----

// Whether a name has no ".." component, no backslash and no NUL byte.
bool plainName(std::string_view name) {
    if (name.empty() || name.find('\\') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos) {
        return false;
    }
    for (const auto& part : fs::path(name)) {
        if (part == "..") {
            return false;
        }
    }
    return true;
}

// Whether an absolute path lies inside the writable path.
bool insideWritablePath(const std::string& path) {
    std::error_code error;
    const fs::path base =
        fs::weakly_canonical(engine::FileUtils::getInstance()->getWritablePath(), error);
    const fs::path target = fs::weakly_canonical(path, error);
    if (error) {
        return false;
    }
    const auto [baseEnd, targetEnd] =
        std::mismatch(base.begin(), base.end(), target.begin(), target.end());
    return baseEnd == base.end() || (std::next(baseEnd) == base.end() && baseEnd->empty());
}

}  // namespace

std::string readableName(lua_State* lua, int index) {
    std::string name = checkText(lua, index);
    const bool allowed = plainName(name) && (name.front() != '/' || insideWritablePath(name));
    if (!allowed) {
        luaL_error(lua,
                   "scripts read files only through the search paths or the writable path "
                   "('%s' refused)",
                   name.c_str());
    }
    return name;
}

std::string optionalReadableName(lua_State* lua, int index) {
    return lua_isnoneornil(lua, index) || lua_rawlen(lua, index) == 0 ? std::string()
                                                                      : readableName(lua, index);
}

namespace {

// engine.files.getStringFromFile() from Lua; a Lua error for a bad argument.
int filesGetString(lua_State* lua) {
    const std::optional<std::string> text =
        engine::FileUtils::getInstance()->getStringFromFile(readableName(lua, 1));
    if (!text) {
        lua_pushnil(lua);
    } else {
        lua_pushlstring(lua, text->data(), text->size());
    }
    return 1;
}

// engine.files.isFileExist() from Lua; a Lua error for a bad argument.
int filesIsFileExist(lua_State* lua) {
    lua_pushboolean(lua,
                    engine::FileUtils::getInstance()->isFileExist(readableName(lua, 1)) ? 1 : 0);
    return 1;
}

// engine.files.fullPathForFilename() from Lua; a Lua error for a bad argument.
int filesFullPath(lua_State* lua) {
    lua_pushstring(
        lua, engine::FileUtils::getInstance()->fullPathForFilename(readableName(lua, 1)).c_str());
    return 1;
}

// engine.files.getWritablePath() from Lua; a Lua error for a bad argument.
int filesWritablePath(lua_State* lua) {
    lua_pushstring(lua, engine::FileUtils::getInstance()->getWritablePath().c_str());
    return 1;
}

// The path inside the writable path of a name a script writes; a Lua error for a name that
// would leave it.
fs::path writablePathOf(lua_State* lua, int index) {
    const std::string name = checkText(lua, index);
    if (!plainName(name) || name.front() == '/') {
        luaL_error(lua, "scripts write files only inside the writable path ('%s' refused)",
                   name.c_str());
    }
    return fs::path(engine::FileUtils::getInstance()->getWritablePath()) / name;
}

// writeStringToFile(text, name): `name` relative to the writable path; true when written.
int filesWriteString(lua_State* lua) {
    const std::string text = checkText(lua, 1);
    const fs::path target = writablePathOf(lua, 2);
    engine::FileUtils* files = engine::FileUtils::getInstance();
    files->createDirectory(target.parent_path().string());
    lua_pushboolean(lua, files->writeStringToFile(text, target.string()) ? 1 : 0);
    return 1;
}

// createDirectory(name): a folder (with its parents) inside the writable path; true when it
// exists afterwards.
int filesCreateDirectory(lua_State* lua) {
    const fs::path target = writablePathOf(lua, 1);
    lua_pushboolean(lua,
                    engine::FileUtils::getInstance()->createDirectory(target.string()) ? 1 : 0);
    return 1;
}

// engine.files.isDirectoryExist(name) from Lua: a folder in the writable path (a relative
// name) or inside it (an absolute one).
int filesIsDirectoryExist(lua_State* lua) {
    const std::string name = readableName(lua, 1);
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string path =
        name.front() == '/' ? name : (fs::path(files->getWritablePath()) / name).string();
    lua_pushboolean(lua, files->isDirectoryExist(path) ? 1 : 0);
    return 1;
}

// engine.files.getFileSize(name) from Lua: bytes; nil when the file is not found.
int filesGetFileSize(lua_State* lua) {
    const std::optional<std::uintmax_t> size =
        engine::FileUtils::getInstance()->getFileSize(readableName(lua, 1));
    if (size) {
        lua_pushinteger(lua, static_cast<lua_Integer>(*size));
    } else {
        lua_pushnil(lua);
    }
    return 1;
}

const luaL_Reg kFiles[] = {
    {"getStringFromFile", guarded<filesGetString>},
    {"isFileExist", guarded<filesIsFileExist>},
    {"fullPathForFilename", guarded<filesFullPath>},
    {"getWritablePath", guarded<filesWritablePath>},
    {"writeStringToFile", guarded<filesWriteString>},
    {"createDirectory", guarded<filesCreateDirectory>},
    {"isDirectoryExist", guarded<filesIsDirectoryExist>},
    {"getFileSize", guarded<filesGetFileSize>},
    {nullptr, nullptr},
};

// ---- Texture cache ----

// engine.textures.getTextureCount() from Lua; a Lua error for a bad argument.
int texturesCount(lua_State* lua) {
    lua_pushinteger(
        lua, static_cast<lua_Integer>(engine::TextureCache::getInstance()->getTextureCount()));
    return 1;
}

// engine.textures.removeAllTextures() from Lua; a Lua error for a bad argument.
int texturesRemoveAll(lua_State*) {
    engine::TextureCache::getInstance()->removeAllTextures();
    return 0;
}

// engine.textures.removeUnusedTextures() from Lua; a Lua error for a bad argument.
int texturesRemoveUnused(lua_State*) {
    engine::TextureCache::getInstance()->removeUnusedTextures();
    return 0;
}

// engine.textures.addImage(file) from Lua: the picture decoded into the cache ahead of its
// use; true when it was read.
int texturesAddImage(lua_State* lua) {
    lua_pushboolean(lua,
                    engine::TextureCache::getInstance()->addImage(readableName(lua, 1)) ? 1 : 0);
    return 1;
}

// engine.textures.removeTextureForKey(file) from Lua.
int texturesRemoveForKey(lua_State* lua) {
    engine::TextureCache::getInstance()->removeTextureForKey(checkText(lua, 1));
    return 0;
}

// engine.textures.getTotalMemorySize() from Lua: bytes of every cached picture.
int texturesMemory(lua_State* lua) {
    lua_pushinteger(
        lua, static_cast<lua_Integer>(engine::TextureCache::getInstance()->getTotalMemorySize()));
    return 1;
}

// engine.textures.getCachedTextureInfo() from Lua; a Lua error for a bad argument.
int texturesInfo(lua_State* lua) {
    lua_pushstring(lua, engine::TextureCache::getInstance()->getCachedTextureInfo().c_str());
    return 1;
}

const luaL_Reg kTextures[] = {
    {"getTextureCount", guarded<texturesCount>},
    {"removeAllTextures", guarded<texturesRemoveAll>},
    {"removeUnusedTextures", guarded<texturesRemoveUnused>},
    {"getCachedTextureInfo", guarded<texturesInfo>},
    {"addImage", guarded<texturesAddImage>},
    {"removeTextureForKey", guarded<texturesRemoveForKey>},
    {"getTotalMemorySize", guarded<texturesMemory>},
    {nullptr, nullptr},
};

// Defines a node type under `engine`: its methods (with `new`) and its base type.
void openNodeType(lua_State* lua, const char* name, const char* base, const luaL_Reg* methods) {
    lua_newtable(lua);
    luaL_setfuncs(lua, methods, 0);
    lua_pushvalue(lua, -1);
    lua_setfield(lua, -3, name);
    defineType(lua, name, base);
}

// A one-function methods list.
#define PLAYDOCK_NEW_ONLY(name, function) \
    const luaL_Reg name[] = {{"new", guarded<function>}, {nullptr, nullptr}};
PLAYDOCK_NEW_ONLY(kSceneMethods, sceneNew)
PLAYDOCK_NEW_ONLY(kLayerMethods, layerNew)
PLAYDOCK_NEW_ONLY(kLayerColorMethods, layerColorNew)
PLAYDOCK_NEW_ONLY(kSpriteMethods, spriteNew)
#undef PLAYDOCK_NEW_ONLY

const luaL_Reg kScale9Methods[] = {
    {"new", guarded<scale9New>},
    {"setCapInsets", guarded<scale9SetCapInsets>},
    {"setPreferredSize", guarded<scale9SetPreferredSize>},
    {nullptr, nullptr},
};

const luaL_Reg kScrollViewMethods[] = {
    {"new", guarded<scrollViewNew>},
    {"getInnerContainer", guarded<scrollGetInnerContainer>},
    {"setInnerContainerSize", guarded<scrollSetInnerContainerSize>},
    {"setDirection", guarded<scrollSetDirection>},
    {"setBounceEnabled", guarded<scrollSwitch<&engine::ui::ScrollView::setBounceEnabled>>},
    {"setScrollBarEnabled", guarded<scrollSwitch<&engine::ui::ScrollView::setScrollBarEnabled>>},
    {"setClippingEnabled", guarded<scrollSwitch<&engine::ui::ScrollView::setClippingEnabled>>},
    {"jumpToTop", guarded<scrollJump<&engine::ui::ScrollView::jumpToTop>>},
    {"jumpToBottom", guarded<scrollJump<&engine::ui::ScrollView::jumpToBottom>>},
    {"jumpToLeft", guarded<scrollJump<&engine::ui::ScrollView::jumpToLeft>>},
    {"jumpToRight", guarded<scrollJump<&engine::ui::ScrollView::jumpToRight>>},
    {nullptr, nullptr},
};

const luaL_Reg kRenderTextureMethods[] = {
    {"new", guarded<renderTextureNew>},
    {"beginWithClear", guarded<renderBeginWithClear>},
    {"begin", guarded<renderBegin>},
    {"finish", guarded<renderFinish>},
    {"getSprite", guarded<renderGetSprite>},
    {"saveToFile", guarded<renderSaveToFile>},
    {nullptr, nullptr},
};

const luaL_Reg kLabelMethods[] = {
    {"new", guarded<labelNew>},
    {"setString", guarded<labelSetString>},
    {"getString", guarded<labelGetString>},
    {"setTextColor", guarded<labelSetTextColor>},
    {nullptr, nullptr},
};

const luaL_Reg kButtonMethods[] = {
    {"new", guarded<buttonNew>},
    {"setTitleText", guarded<buttonSetTitleText>},
    {"setTitleFontName", guarded<buttonSetTitleFontName>},
    {"setTitleFontSize", guarded<buttonSetTitleFontSize>},
    {"setEnabled", guarded<buttonSetEnabled>},
    {"onClick", guarded<widgetOnClick>},
    {nullptr, nullptr},
};

const luaL_Reg kSkeletonMethods[] = {
    {"new", guarded<skeletonNew>},
    {"setAnimation", guarded<skeletonSetAnimation>},
    {"addAnimation", guarded<skeletonAddAnimation>},
    {nullptr, nullptr},
};

}  // namespace

void openEngineTable(lua_State* lua, const char* name, const luaL_Reg* functions) {
    lua_newtable(lua);
    luaL_setfuncs(lua, functions, 0);
    lua_setfield(lua, -2, name);
}

void openEngineBindings(lua_State* lua) {
    lua_newtable(lua);
    openNodeType(lua, "Node", nullptr, kNodeMethods);
    openNodeType(lua, "Scene", "Node", kSceneMethods);
    openNodeType(lua, "Layer", "Node", kLayerMethods);
    openNodeType(lua, "LayerColor", "Layer", kLayerColorMethods);
    openNodeType(lua, "Sprite", "Node", kSpriteMethods);
    openNodeType(lua, "Scale9Sprite", "Sprite", kScale9Methods);
    openNodeType(lua, "Label", "Node", kLabelMethods);
    openNodeType(lua, "Button", "Node", kButtonMethods);
    openNodeType(lua, "ScrollView", "Node", kScrollViewMethods);
    openNodeType(lua, "RenderTexture", "Node", kRenderTextureMethods);
    openNodeType(lua, "SkeletonAnimation", "Node", kSkeletonMethods);
    openEngineTable(lua, "director", kDirector);
    openEngineTable(lua, "scheduler", kScheduler);
    openEngineTable(lua, "files", kFiles);
    openEngineTable(lua, "textures", kTextures);
    lua_createtable(lua, 0, 5);
    for (const auto& [name, policy] :
         {std::pair{"EXACT_FIT", engine::ResolutionPolicy::EXACT_FIT},
          std::pair{"NO_BORDER", engine::ResolutionPolicy::NO_BORDER},
          std::pair{"SHOW_ALL", engine::ResolutionPolicy::SHOW_ALL},
          std::pair{"FIXED_HEIGHT", engine::ResolutionPolicy::FIXED_HEIGHT},
          std::pair{"FIXED_WIDTH", engine::ResolutionPolicy::FIXED_WIDTH}}) {
        lua_pushinteger(lua, static_cast<lua_Integer>(policy));
        lua_setfield(lua, -2, name);
    }
    lua_setfield(lua, -2, "ResolutionPolicy");
    lua_setglobal(lua, "engine");
}

}  // namespace playdock
