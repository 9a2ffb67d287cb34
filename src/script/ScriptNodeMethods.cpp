// The node methods a game needs past moving and building trees, added to the bound types
// that ScriptEngine.cpp defines: coordinate conversion, children and actions by tag,
// pausing and scheduled calls of a node; sprite textures, frames and flips; label
// outlines, alignment and sizes; button pictures, title colour and touch phases; scroll
// view positions; skeleton skins, mixes, speeds, tracks and their listeners; and the
// sprite frame cache (engine.spriteFrames).
//
// Files named here are read through the search paths only, under the rule of engine.files.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "engine/Action.h"
#include "engine/Button.h"
#include "engine/Label.h"
#include "engine/ScrollView.h"
#include "engine/SkeletonAnimation.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "script/internal/ScriptBindings.h"
#include "script/internal/ScriptState.h"

namespace playdock {

namespace {

// The number argument at the index as a float; a Lua error when it is no number.
float floatAt(lua_State* lua, int index) {
    return static_cast<float>(luaL_checknumber(lua, index));
}

// The whole-number argument at the index as an int; a Lua error when it is none.
int intAt(lua_State* lua, int index) {
    return static_cast<int>(luaL_checkinteger(lua, index));
}

// Pushes a point as two numbers.
int pushPoint(lua_State* lua, const engine::Vec2& point) {
    lua_pushnumber(lua, point.x);
    lua_pushnumber(lua, point.y);
    return 2;
}

// A colour channel argument, cut to 0..255; 255 when absent.
std::uint8_t channelAt(lua_State* lua, int index) {
    return static_cast<std::uint8_t>(
        std::clamp<lua_Integer>(luaL_optinteger(lua, index, 255), 0, 255));
}

// Whether the optional clean-up argument at the index asks for a clean-up (the default).
bool cleanupAt(lua_State* lua, int index) {
    return lua_isnoneornil(lua, index) || lua_toboolean(lua, index) != 0;
}

// ---- Node ----

// A conversion of a point between the node's space and the world's.
template <engine::Vec2 (engine::Node::*Convert)(const engine::Vec2&) const>
// node:convertToNodeSpace(x, y) from Lua: the converted x, y.
int nodeConvert(lua_State* lua) {
    const auto& node = checkNode(lua, 1);
    return pushPoint(lua, ((*node).*Convert)(engine::Vec2(floatAt(lua, 2), floatAt(lua, 3))));
}

// node:getAnchorPoint() from Lua: x, y.
int nodeGetAnchorPoint(lua_State* lua) {
    return pushPoint(lua, checkNode(lua, 1)->getAnchorPoint());
}

// A getter of one number.
template <float (engine::Node::*Getter)() const>
// node:getScaleX() from Lua.
int nodeNumber(lua_State* lua) {
    lua_pushnumber(lua, ((*checkNode(lua, 1)).*Getter)());
    return 1;
}

// A setter of one coordinate.
template <void (engine::Node::*Setter)(float)>
// node:setPositionX(x) from Lua.
int nodeSetCoordinate(lua_State* lua) {
    ((*checkNode(lua, 1)).*Setter)(floatAt(lua, 2));
    return 0;
}

// node:getLocalZOrder() from Lua.
int nodeGetLocalZOrder(lua_State* lua) {
    lua_pushinteger(lua, checkNode(lua, 1)->getLocalZOrder());
    return 1;
}

// node:getColor() from Lua: r, g, b.
int nodeGetColor(lua_State* lua) {
    const engine::Color3B color = checkNode(lua, 1)->getColor();
    lua_pushinteger(lua, color.r);
    lua_pushinteger(lua, color.g);
    lua_pushinteger(lua, color.b);
    return 3;
}

// node:setCascadeColorEnabled(enabled) from Lua.
int nodeSetCascadeColorEnabled(lua_State* lua) {
    checkNode(lua, 1)->setCascadeColorEnabled(lua_toboolean(lua, 2) != 0);
    return 0;
}

// node:getChildByTag(tag) from Lua: the child, nil when none.
int nodeGetChildByTag(lua_State* lua) {
    pushNode(lua, checkNode(lua, 1)->getChildByTag(intAt(lua, 2)));
    return 1;
}

// node:getChildrenCount() from Lua.
int nodeGetChildrenCount(lua_State* lua) {
    lua_pushinteger(lua, static_cast<lua_Integer>(checkNode(lua, 1)->getChildrenCount()));
    return 1;
}

// node:removeChildByName(name [, cleanup]) from Lua.
int nodeRemoveChildByName(lua_State* lua) {
    const auto node = checkNode(lua, 1);
    node->removeChildByName(checkText(lua, 2), cleanupAt(lua, 3));
    return 0;
}

// node:removeChildByTag(tag [, cleanup]) from Lua.
int nodeRemoveChildByTag(lua_State* lua) {
    const auto node = checkNode(lua, 1);
    node->removeChildByTag(intAt(lua, 2), cleanupAt(lua, 3));
    return 0;
}

// node:stopAction(action) from Lua.
int nodeStopAction(lua_State* lua) {
    const auto node = checkNode(lua, 1);
    node->stopAction(checkAction(lua, 2));
    return 0;
}

// node:stopActionByTag(tag) from Lua.
int nodeStopActionByTag(lua_State* lua) {
    checkNode(lua, 1)->stopActionByTag(intAt(lua, 2));
    return 0;
}

// node:getActionByTag(tag) from Lua: the running action, nil when none.
int nodeGetActionByTag(lua_State* lua) {
    pushAction(lua, checkNode(lua, 1)->getActionByTag(intAt(lua, 2)));
    return 1;
}

// node:pause() from Lua: its actions and scheduled calls wait.
int nodePause(lua_State* lua) {
    checkNode(lua, 1)->pause();
    return 0;
}

// node:resume() from Lua.
int nodeResume(lua_State* lua) {
    checkNode(lua, 1)->resume();
    return 0;
}

// node:isScheduled(key) from Lua.
int nodeIsScheduled(lua_State* lua) {
    lua_pushboolean(lua, checkNode(lua, 1)->isScheduled(checkText(lua, 2)) ? 1 : 0);
    return 1;
}

// node:unscheduleAllCallbacks() from Lua.
int nodeUnscheduleAll(lua_State* lua) {
    checkNode(lua, 1)->unscheduleAllCallbacks();
    return 0;
}

const luaL_Reg kNodeMethods[] = {
    {"convertToNodeSpace", guarded<nodeConvert<&engine::Node::convertToNodeSpace>>},
    {"convertToWorldSpace", guarded<nodeConvert<&engine::Node::convertToWorldSpace>>},
    {"convertToNodeSpaceAR", guarded<nodeConvert<&engine::Node::convertToNodeSpaceAR>>},
    {"convertToWorldSpaceAR", guarded<nodeConvert<&engine::Node::convertToWorldSpaceAR>>},
    {"getAnchorPoint", guarded<nodeGetAnchorPoint>},
    {"getScaleX", guarded<nodeNumber<&engine::Node::getScaleX>>},
    {"getScaleY", guarded<nodeNumber<&engine::Node::getScaleY>>},
    {"setPositionX", guarded<nodeSetCoordinate<&engine::Node::setPositionX>>},
    {"setPositionY", guarded<nodeSetCoordinate<&engine::Node::setPositionY>>},
    {"getLocalZOrder", guarded<nodeGetLocalZOrder>},
    {"getColor", guarded<nodeGetColor>},
    {"setCascadeColorEnabled", guarded<nodeSetCascadeColorEnabled>},
    {"getChildByTag", guarded<nodeGetChildByTag>},
    {"getChildrenCount", guarded<nodeGetChildrenCount>},
    {"removeChildByName", guarded<nodeRemoveChildByName>},
    {"removeChildByTag", guarded<nodeRemoveChildByTag>},
    {"stopAction", guarded<nodeStopAction>},
    {"stopActionByTag", guarded<nodeStopActionByTag>},
    {"getActionByTag", guarded<nodeGetActionByTag>},
    {"pause", guarded<nodePause>},
    {"resume", guarded<nodeResume>},
    {"isScheduled", guarded<nodeIsScheduled>},
    {"unscheduleAllCallbacks", guarded<nodeUnscheduleAll>},
    {nullptr, nullptr},
};

// ---- Sprite ----

// The sprite at the first argument.
engine::Sprite& spriteAt(lua_State* lua) {
    return *checkNodeAs<engine::Sprite>(lua, 1, "Sprite");
}

// Sprite.newWithSpriteFrameName(name) from Lua: a sprite of a cached frame, nil when the
// cache holds none of that name.
int spriteNewWithFrameName(lua_State* lua) {
    pushNode(lua, engine::Sprite::createWithSpriteFrameName(checkText(lua, 1)));
    return 1;
}

// sprite:setTexture(file) from Lua: true when the picture was read.
int spriteSetTexture(lua_State* lua) {
    engine::Sprite& sprite = spriteAt(lua);
    lua_pushboolean(lua, sprite.setTexture(readableName(lua, 2)) ? 1 : 0);
    return 1;
}

// sprite:setSpriteFrame(name) from Lua: true when the cache holds the frame.
int spriteSetSpriteFrame(lua_State* lua) {
    engine::Sprite& sprite = spriteAt(lua);
    lua_pushboolean(lua, sprite.setSpriteFrame(checkText(lua, 2)) ? 1 : 0);
    return 1;
}

// sprite:setFlippedX(flipped) from Lua.
int spriteSetFlippedX(lua_State* lua) {
    spriteAt(lua).setFlippedX(lua_toboolean(lua, 2) != 0);
    return 0;
}

// sprite:setFlippedY(flipped) from Lua.
int spriteSetFlippedY(lua_State* lua) {
    spriteAt(lua).setFlippedY(lua_toboolean(lua, 2) != 0);
    return 0;
}

// sprite:isFlippedX() from Lua.
int spriteIsFlippedX(lua_State* lua) {
    lua_pushboolean(lua, spriteAt(lua).isFlippedX() ? 1 : 0);
    return 1;
}

// sprite:isFlippedY() from Lua.
int spriteIsFlippedY(lua_State* lua) {
    lua_pushboolean(lua, spriteAt(lua).isFlippedY() ? 1 : 0);
    return 1;
}

// sprite:setTextureRect(x, y, width, height) from Lua: the part of the picture shown.
int spriteSetTextureRect(lua_State* lua) {
    spriteAt(lua).setTextureRect(
        engine::Rect(floatAt(lua, 2), floatAt(lua, 3), floatAt(lua, 4), floatAt(lua, 5)));
    return 0;
}

const luaL_Reg kSpriteMethods[] = {
    {"newWithSpriteFrameName", guarded<spriteNewWithFrameName>},
    {"setTexture", guarded<spriteSetTexture>},
    {"setSpriteFrame", guarded<spriteSetSpriteFrame>},
    {"setFlippedX", guarded<spriteSetFlippedX>},
    {"setFlippedY", guarded<spriteSetFlippedY>},
    {"isFlippedX", guarded<spriteIsFlippedX>},
    {"isFlippedY", guarded<spriteIsFlippedY>},
    {"setTextureRect", guarded<spriteSetTextureRect>},
    {nullptr, nullptr},
};

// ---- Label ----

// The label at the first argument.
engine::Label& labelAt(lua_State* lua) {
    return *checkNodeAs<engine::Label>(lua, 1, "Label");
}

// label:enableOutline(r, g, b, a, size) from Lua.
int labelEnableOutline(lua_State* lua) {
    labelAt(lua).enableOutline(
        engine::Color4B(channelAt(lua, 2), channelAt(lua, 3), channelAt(lua, 4), channelAt(lua, 5)),
        static_cast<int>(luaL_optinteger(lua, 6, -1)));
    return 0;
}

// label:disableEffect() from Lua.
int labelDisableEffect(lua_State* lua) {
    labelAt(lua).disableEffect();
    return 0;
}

// label:setHorizontalAlignment(name) from Lua: "left", "center" or "right".
int labelSetHorizontalAlignment(lua_State* lua) {
    static const char* const names[] = {"left", "center", "right", nullptr};
    static const engine::TextHAlignment alignments[] = {engine::TextHAlignment::LEFT,
                                                        engine::TextHAlignment::CENTER,
                                                        engine::TextHAlignment::RIGHT};
    engine::Label& label = labelAt(lua);
    label.setHorizontalAlignment(alignments[luaL_checkoption(lua, 2, nullptr, names)]);
    return 0;
}

// label:setSystemFontSize(size) from Lua.
int labelSetSystemFontSize(lua_State* lua) {
    labelAt(lua).setSystemFontSize(floatAt(lua, 2));
    return 0;
}

// label:setSystemFontName(family) from Lua.
int labelSetSystemFontName(lua_State* lua) {
    labelAt(lua).setSystemFontName(checkText(lua, 2));
    return 0;
}

const luaL_Reg kLabelMethods[] = {
    {"enableOutline", guarded<labelEnableOutline>},
    {"disableEffect", guarded<labelDisableEffect>},
    {"setHorizontalAlignment", guarded<labelSetHorizontalAlignment>},
    {"setSystemFontSize", guarded<labelSetSystemFontSize>},
    {"setSystemFontName", guarded<labelSetSystemFontName>},
    {nullptr, nullptr},
};

// ---- Button ----

// The button at the first argument.
engine::ui::Button& buttonAt(lua_State* lua) {
    return *checkNodeAs<engine::ui::Button>(lua, 1, "Button");
}

// A picture of the button from a file, or from a frame of the sprite frame cache when the
// third argument is true; true when it was found.
template <bool (engine::ui::Button::*Load)(const std::string&, engine::ui::TextureResType)>
// button:loadTextureNormal(name [, fromFrames]) from Lua.
int buttonLoad(lua_State* lua) {
    engine::ui::Button& button = buttonAt(lua);
    const bool frame = lua_toboolean(lua, 3) != 0;
    const std::string name = frame ? checkText(lua, 2) : readableName(lua, 2);
    lua_pushboolean(lua, (button.*Load)(name, frame ? engine::ui::TextureResType::PLIST
                                                    : engine::ui::TextureResType::LOCAL)
                             ? 1
                             : 0);
    return 1;
}

// button:setTitleColor(r, g, b) from Lua.
int buttonSetTitleColor(lua_State* lua) {
    buttonAt(lua).setTitleColor(
        engine::Color3B{channelAt(lua, 2), channelAt(lua, 3), channelAt(lua, 4)});
    return 0;
}

// button:getTitleText() from Lua.
int buttonGetTitleText(lua_State* lua) {
    const std::string title = buttonAt(lua).getTitleText();
    lua_pushlstring(lua, title.data(), title.size());
    return 1;
}

// The widget at the first argument.
engine::ui::Widget& widgetAt(lua_State* lua) {
    return *checkNodeAs<engine::ui::Widget>(lua, 1, "Widget");
}

// widget:isEnabled() from Lua.
int widgetIsEnabled(lua_State* lua) {
    lua_pushboolean(lua, widgetAt(lua).isEnabled() ? 1 : 0);
    return 1;
}

// widget:setTouchEnabled(enabled) from Lua.
int widgetSetTouchEnabled(lua_State* lua) {
    widgetAt(lua).setTouchEnabled(lua_toboolean(lua, 2) != 0);
    return 0;
}

// widget:setSwallowTouches(swallow) from Lua.
int widgetSetSwallowTouches(lua_State* lua) {
    widgetAt(lua).setSwallowTouches(lua_toboolean(lua, 2) != 0);
    return 0;
}

// onTouchEvent(function(widget, phase)): the widget's touch phases ("began", "moved",
// "ended", "cancelled"), replacing an earlier callback.
int widgetOnTouchEvent(lua_State* lua) {
    using Type = engine::ui::Widget::TouchEventType;
    engine::ui::Widget& widget = widgetAt(lua);
    ScriptRef function = heldFunction(lua, 2);
    widget.addTouchEventListener([function = std::move(function)](engine::Node* sender, Type type) {
        static const char* const phases[] = {"began", "moved", "ended", "cancelled"};
        const std::shared_ptr<engine::Node> node =
            sender != nullptr ? sender->shared_from_this() : nullptr;
        callHeld(function, [&node, type](lua_State* inner) {
            pushNode(inner, node);
            lua_pushstring(inner, phases[static_cast<int>(type) & 3]);
            return 2;
        });
    });
    return 0;
}

const luaL_Reg kButtonMethods[] = {
    {"loadTextureNormal", guarded<buttonLoad<&engine::ui::Button::loadTextureNormal>>},
    {"loadTexturePressed", guarded<buttonLoad<&engine::ui::Button::loadTexturePressed>>},
    {"loadTextureDisabled", guarded<buttonLoad<&engine::ui::Button::loadTextureDisabled>>},
    {"setTitleColor", guarded<buttonSetTitleColor>},
    {"getTitleText", guarded<buttonGetTitleText>},
    {"isEnabled", guarded<widgetIsEnabled>},
    {"setTouchEnabled", guarded<widgetSetTouchEnabled>},
    {"setSwallowTouches", guarded<widgetSetSwallowTouches>},
    {"onTouchEvent", guarded<widgetOnTouchEvent>},
    {nullptr, nullptr},
};

// ---- Scroll view ----

// The scroll view at the first argument.
engine::ui::ScrollView& scrollViewAt(lua_State* lua) {
    return *checkNodeAs<engine::ui::ScrollView>(lua, 1, "ScrollView");
}

// scrollView:setInnerContainerPosition(x, y) from Lua: kept within the scroll range.
int scrollSetInnerPosition(lua_State* lua) {
    scrollViewAt(lua).setInnerContainerPosition(engine::Vec2(floatAt(lua, 2), floatAt(lua, 3)));
    return 0;
}

// scrollView:getInnerContainerPosition() from Lua: x, y.
int scrollGetInnerPosition(lua_State* lua) {
    return pushPoint(lua, scrollViewAt(lua).getInnerContainerPosition());
}

// scrollView:getInnerContainerSize() from Lua: width, height.
int scrollGetInnerSize(lua_State* lua) {
    const engine::Size size = scrollViewAt(lua).getInnerContainerSize();
    lua_pushnumber(lua, size.width);
    lua_pushnumber(lua, size.height);
    return 2;
}

const luaL_Reg kScrollViewMethods[] = {
    {"setInnerContainerPosition", guarded<scrollSetInnerPosition>},
    {"getInnerContainerPosition", guarded<scrollGetInnerPosition>},
    {"getInnerContainerSize", guarded<scrollGetInnerSize>},
    {nullptr, nullptr},
};

// ---- Skeleton ----

// The skeleton at the first argument.
engine::SkeletonAnimation& skeletonAt(lua_State* lua) {
    return *checkNodeAs<engine::SkeletonAnimation>(lua, 1, "SkeletonAnimation");
}

// skeleton:setSkin(name) from Lua: true when the skeleton has the skin.
int skeletonSetSkin(lua_State* lua) {
    engine::SkeletonAnimation& skeleton = skeletonAt(lua);
    lua_pushboolean(lua, skeleton.setSkin(checkText(lua, 2)) ? 1 : 0);
    return 1;
}

// skeleton:setMix(from, to, seconds) from Lua: true when both animations exist.
int skeletonSetMix(lua_State* lua) {
    engine::SkeletonAnimation& skeleton = skeletonAt(lua);
    const std::string from = checkText(lua, 2);
    lua_pushboolean(lua, skeleton.setMix(from, checkText(lua, 3), floatAt(lua, 4)) ? 1 : 0);
    return 1;
}

// skeleton:setDefaultMix(seconds) from Lua.
int skeletonSetDefaultMix(lua_State* lua) {
    skeletonAt(lua).setDefaultMix(floatAt(lua, 2));
    return 0;
}

// skeleton:setTimeScale(scale) from Lua.
int skeletonSetTimeScale(lua_State* lua) {
    skeletonAt(lua).setTimeScale(floatAt(lua, 2));
    return 0;
}

// skeleton:setToSetupPose() from Lua.
int skeletonSetToSetupPose(lua_State* lua) {
    skeletonAt(lua).setToSetupPose();
    return 0;
}

// skeleton:clearTrack([track]) from Lua.
int skeletonClearTrack(lua_State* lua) {
    skeletonAt(lua).clearTrack(static_cast<int>(luaL_optinteger(lua, 2, 0)));
    return 0;
}

// skeleton:clearTracks() from Lua.
int skeletonClearTracks(lua_State* lua) {
    skeletonAt(lua).clearTracks();
    return 0;
}

// skeleton:getCurrentAnimationName([track]) from Lua: "" when the track plays nothing.
int skeletonCurrentName(lua_State* lua) {
    const std::string name =
        skeletonAt(lua).getCurrentAnimationName(static_cast<int>(luaL_optinteger(lua, 2, 0)));
    lua_pushlstring(lua, name.data(), name.size());
    return 1;
}

// skeleton:isTrackComplete([track]) from Lua.
int skeletonIsTrackComplete(lua_State* lua) {
    lua_pushboolean(
        lua, skeletonAt(lua).isTrackComplete(static_cast<int>(luaL_optinteger(lua, 2, 0))) ? 1 : 0);
    return 1;
}

// skeleton:getBonePosition(bone) from Lua: x, y in the node's space; nil when no such bone.
int skeletonBonePosition(lua_State* lua) {
    engine::SkeletonAnimation& skeleton = skeletonAt(lua);
    engine::Vec2 position;
    if (!skeleton.getBonePosition(checkText(lua, 2), position)) {
        lua_pushnil(lua);
        return 1;
    }
    return pushPoint(lua, position);
}

// A native track listener that calls a held function with the track and the animation.
engine::SkeletonAnimation::TrackListener trackListener(ScriptRef function) {
    return [function = std::move(function)](int track, const std::string& animation) {
        callHeld(function, [track, &animation](lua_State* inner) {
            lua_pushinteger(inner, track);
            lua_pushlstring(inner, animation.data(), animation.size());
            return 2;
        });
    };
}

// onComplete(function(track, animation)): each end of an animation (each loop of a looping
// one); replaces an earlier callback.
int skeletonOnComplete(lua_State* lua) {
    engine::SkeletonAnimation& skeleton = skeletonAt(lua);
    skeleton.setCompleteListener(trackListener(heldFunction(lua, 2)));
    return 0;
}

// onEnd(function(track, animation)): an animation stopped playing on its track.
int skeletonOnEnd(lua_State* lua) {
    engine::SkeletonAnimation& skeleton = skeletonAt(lua);
    skeleton.setEndListener(trackListener(heldFunction(lua, 2)));
    return 0;
}

// onEvent(function(track, animation, event)): an animation passed one of its events;
// `event` holds name, int, float and string.
int skeletonOnEvent(lua_State* lua) {
    engine::SkeletonAnimation& skeleton = skeletonAt(lua);
    skeleton.setEventListener(
        [function = heldFunction(lua, 2)](int track, const std::string& animation,
                                          const engine::skeleton::EventData& data,
                                          const engine::skeleton::EventKey& key) {
            callHeld(function, [&](lua_State* inner) {
                lua_pushinteger(inner, track);
                lua_pushlstring(inner, animation.data(), animation.size());
                lua_createtable(inner, 0, 4);
                lua_pushlstring(inner, data.name.data(), data.name.size());
                lua_setfield(inner, -2, "name");
                lua_pushinteger(inner, key.intValue);
                lua_setfield(inner, -2, "int");
                lua_pushnumber(inner, key.floatValue);
                lua_setfield(inner, -2, "float");
                lua_pushlstring(inner, key.stringValue.data(), key.stringValue.size());
                lua_setfield(inner, -2, "string");
                return 3;
            });
        });
    return 0;
}

const luaL_Reg kSkeletonMethods[] = {
    {"setSkin", guarded<skeletonSetSkin>},
    {"setMix", guarded<skeletonSetMix>},
    {"setDefaultMix", guarded<skeletonSetDefaultMix>},
    {"setTimeScale", guarded<skeletonSetTimeScale>},
    {"setToSetupPose", guarded<skeletonSetToSetupPose>},
    {"clearTrack", guarded<skeletonClearTrack>},
    {"clearTracks", guarded<skeletonClearTracks>},
    {"getCurrentAnimationName", guarded<skeletonCurrentName>},
    {"isTrackComplete", guarded<skeletonIsTrackComplete>},
    {"getBonePosition", guarded<skeletonBonePosition>},
    {"onComplete", guarded<skeletonOnComplete>},
    {"onEnd", guarded<skeletonOnEnd>},
    {"onEvent", guarded<skeletonOnEvent>},
    {nullptr, nullptr},
};

// ---- Sprite frame cache ----

// addSpriteFramesWithFile(plist [, picture]): the atlas's frames into the cache, its picture
// named by the atlas unless given; true when both were read.
int framesAdd(lua_State* lua) {
    const std::string plist = readableName(lua, 1);
    engine::SpriteFrameCache* frames = engine::SpriteFrameCache::getInstance();
    const bool added = lua_isnoneornil(lua, 2)
                           ? frames->addSpriteFramesWithFile(plist)
                           : frames->addSpriteFramesWithFile(plist, readableName(lua, 2));
    lua_pushboolean(lua, added ? 1 : 0);
    return 1;
}

// engine.spriteFrames.removeSpriteFramesFromFile(plist) from Lua.
int framesRemove(lua_State* lua) {
    engine::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(checkText(lua, 1));
    return 0;
}

// engine.spriteFrames.hasSpriteFrame(name) from Lua.
int framesHas(lua_State* lua) {
    lua_pushboolean(
        lua,
        engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(checkText(lua, 1)) ? 1 : 0);
    return 1;
}

const luaL_Reg kSpriteFrames[] = {
    {"addSpriteFramesWithFile", guarded<framesAdd>},
    {"removeSpriteFramesFromFile", guarded<framesRemove>},
    {"hasSpriteFrame", guarded<framesHas>},
    {nullptr, nullptr},
};

// Adds the functions to the methods table of a bound type.
void addMethods(lua_State* lua, const char* typeName, const luaL_Reg* methods) {
    pushMethods(lua, typeName);
    luaL_setfuncs(lua, methods, 0);
    lua_pop(lua, 1);
}

}  // namespace

void openNodeMethodBindings(lua_State* lua) {
    addMethods(lua, "Node", kNodeMethods);
    addMethods(lua, "Sprite", kSpriteMethods);
    addMethods(lua, "Label", kLabelMethods);
    addMethods(lua, "Button", kButtonMethods);
    addMethods(lua, "ScrollView", kScrollViewMethods);
    addMethods(lua, "SkeletonAnimation", kSkeletonMethods);
    lua_getglobal(lua, "engine");
    openEngineTable(lua, "spriteFrames", kSpriteFrames);
    lua_pop(lua, 1);
}

}  // namespace playdock
