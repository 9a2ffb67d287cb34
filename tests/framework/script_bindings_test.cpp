// What a script can call of the engine and the framework beyond building a scene: node
// geometry, children and actions by tag, the per-type methods of sprites, labels, buttons,
// scroll views and skeletons with their callbacks, the sprite frame and texture caches,
// files inside the writable path, the sound facade's settings and the host calls of the
// message center.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptFixture.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/FileUtils.h"

namespace playdock {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// run() returns the error text of a Lua chunk, or an empty string if it went through. Most checks
// are therefore written as Lua asserts, and the C++ side compares the returned text.
class ScriptBindingsTest : public ScriptFixture {
protected:
    // Runs each chunk; each must run without an error.
    static void runAll(const std::vector<const char*>& chunks) {
        // A failing chunk does not stop the ones after it, and the trace prints the chunk that
        // failed. The chunks keep their values in locals, so their order does not matter through
        // shared names.
        for (const char* chunk : chunks) {
            SCOPED_TRACE(chunk);
            EXPECT_EQ(run(chunk), "");
        }
    }

    // Finds the test data folder of `kind` through the search paths.
    static void searchTestData(const std::string& kind) {
        // The folder goes to the front of the search paths, so a test data file is found before
        // one of the same name elsewhere.
        engine::FileUtils::getInstance()->addSearchPathAtFront(std::string(PLAYDOCK_TEST_DATA_DIR) +
                                                               "/" + kind);
    }
};

// The chunks check that several results, optional arguments and handles cross between Lua and the
// engine as expected.
TEST_F(ScriptBindingsTest, NodeGeometryChildrenAndActionsByTag) {
    // World (110, 70) seen from a node at (100, 50) with scale 2 is ((110 - 100) / 2, (70 - 50) /
    // 2) = (5, 10), and the way back gives 5 * 2 + 100 = 110. The AR form measures from the
    // anchor, so the node's own position is (0, 0) whatever its size. A colour value of 300 is
    // held to 255. The third argument of addChild() is a tag if it is a number and a name if it is
    // a string.
    runAll({
        "local n = engine.Node.new() n:setPosition(100, 50) n:setScale(2) "
        "local x, y = n:convertToNodeSpace(110, 70) assert(x == 5 and y == 10, x .. ',' .. y) "
        "x, y = n:convertToWorldSpace(5, 10) assert(x == 110 and y == 70)",
        "local n = engine.Node.new() n:setContentSize(40, 20) n:setAnchorPoint(0.5, 0.5) "
        "local x, y = n:convertToNodeSpaceAR(0, 0) assert(x == 0 and y == 0) "
        "x, y = n:getAnchorPoint() assert(x == 0.5 and y == 0.5)",
        "local n = engine.Node.new() n:setScaleX(3) n:setScaleY(0.5) "
        "assert(n:getScaleX() == 3 and n:getScaleY() == 0.5)",
        "local n = engine.Node.new() n:setPositionX(7) n:setPositionY(9) "
        "local x, y = n:getPosition() assert(x == 7 and y == 9)",
        "local n = engine.Node.new() n:setLocalZOrder(4) n:setColor(10, 20, 300) "
        "local r, g, b = n:getColor() assert(n:getLocalZOrder() == 4 and r == 10 and g == 20 "
        "and b == 255)",
        "local p = engine.Node.new() local a = engine.Node.new() local b = engine.Node.new() "
        "p:addChild(a, 0, 5) p:addChild(b, 0, 'bee') assert(p:getChildByTag(5) == a) "
        "assert(p:getChildByTag(6) == nil and p:getChildrenCount() == 2) "
        "p:removeChildByTag(5) p:removeChildByName('bee') assert(p:getChildrenCount() == 0)",
        "local n = engine.Node.new() local a = engine.action.delay(5) a:setTag(3) "
        "n:runAction(a) assert(n:getActionByTag(3) ~= nil and n:getActionByTag(4) == nil) "
        "n:stopActionByTag(3) assert(n:getNumberOfRunningActions() == 0) "
        "local b = n:runAction(engine.action.delay(5)) n:stopAction(b) "
        "assert(n:getNumberOfRunningActions() == 0)",
        "local n = engine.Node.new() n:schedule(function() end, 1, 'tick') "
        "assert(n:isScheduled('tick') and not n:isScheduled('tock')) "
        "n:unscheduleAllCallbacks() assert(not n:isScheduled('tick'))",
    });
    // Arguments of the wrong type must raise a Lua error that names the expected type.
    EXPECT_THAT(run("engine.Node.new():convertToNodeSpace('x', 1)"), HasSubstr("number expected"));
    // A node is an engine object too, so this shows that the binding checks the class and does not
    // accept just any object.
    EXPECT_THAT(run("engine.Node.new():stopAction(engine.Node.new())"),
                HasSubstr("Action expected"));
}

// Pausing must hold back both scheduled calls and actions without dropping them, so that they go
// on after resume().
TEST_F(ScriptBindingsTest, PausedNodeKeepsItsActionsAndCallsWaitingUntilResumed) {
    script("Manager", kPlainManager);
    script("MainScene", kPlainScene);
    ASSERT_EQ(launch("Manager"), "");
    // `mover` and `ticks` are globals on purpose, because the later run() calls read them again.
    // The interval 0 asks for a call on each frame, so any frame that slips through the pause
    // would show in `ticks`.
    ASSERT_EQ(run("mover = engine.Node.new() engine.director.getRunningScene():addChild(mover) "
                  "ticks = 0 mover:schedule(function() ticks = ticks + 1 end, 0, 'tick') "
                  "mover:runAction(engine.action.moveBy(1, 100, 0)) mover:pause()"),
              "");
    advance(0.5);
    EXPECT_EQ(run("assert(ticks == 0 and mover:getPositionX() == 0)"), "");
    ASSERT_EQ(run("mover:resume()"), "");
    // Half of a one-second move should bring the node about halfway to 100. The check asks just
    // for progress, so it does not depend on how the time is cut into frames.
    advance(0.5);
    EXPECT_EQ(run("assert(ticks > 0 and mover:getPositionX() > 0, mover:getPositionX())"), "");
    // An error inside a scheduled function does not come back through run(). It goes to the crash
    // handler, so it has to be looked for separately.
    EXPECT_THAT(crashes(), IsEmpty());
}

// Lookups that find nothing answer with false or nil, while arguments that break a rule raise an
// error. The two tables in this test keep these cases apart.
TEST_F(ScriptBindingsTest, SpriteLabelScrollViewAndFrameCacheMethods) {
    searchTestData("atlas");
    // The atlas has no frame called blue.png, so setting it gives false and creating a sprite from
    // it gives nil. Removing the file's frames must make red.png unknown again, after which a
    // wrong picture name fails the loading and the right one succeeds. A texture rectangle of 8 by
    // 4 also becomes the sprite's content size. The scroll position -150 lies between 100 - 300 =
    // -200 and 0, so it is kept as given. The label calls are checked just for running without an
    // error.
    runAll({
        "assert(engine.spriteFrames.addSpriteFramesWithFile('atlas.plist')) "
        "assert(engine.spriteFrames.hasSpriteFrame('red.png')) "
        "local s = engine.Sprite.newWithSpriteFrameName('red.png') assert(s ~= nil) "
        "assert(s:setSpriteFrame('green.png') and not s:setSpriteFrame('blue.png')) "
        "assert(engine.Sprite.newWithSpriteFrameName('blue.png') == nil) "
        "local b = engine.Button.new() assert(b:loadTextureNormal('red.png', true), 'frame') "
        "assert(not b:loadTexturePressed('blue.png', true), 'no frame') "
        "engine.spriteFrames.removeSpriteFramesFromFile('atlas.plist') "
        "assert(not engine.spriteFrames.hasSpriteFrame('red.png')) "
        "assert(not engine.spriteFrames.addSpriteFramesWithFile('atlas.plist', 'no.png'), "
        "'absent') "
        "assert(engine.spriteFrames.addSpriteFramesWithFile('atlas.plist', 'atlas.png'), 'given')",
        "local s = engine.Sprite.new('atlas.png') s:setFlippedX(true) "
        "assert(s:isFlippedX() and not s:isFlippedY()) s:setTextureRect(0, 0, 8, 4) "
        "local w, h = s:getContentSize() assert(w == 8 and h == 4) "
        "assert(s:setTexture('atlas.png') and not s:setTexture('absent.png'))",
        "local l = engine.Label.new('hi', '', 20) l:enableOutline(0, 0, 0, 255, 2) "
        "l:setHorizontalAlignment('center') l:setSystemFontSize(30) l:setSystemFontName('sans') "
        "l:disableEffect()",
        "local v = engine.ScrollView.new() v:setContentSize(100, 100) "
        "v:setInnerContainerSize(100, 300) local w, h = v:getInnerContainerSize() "
        "assert(w == 100 and h == 300) v:setInnerContainerPosition(0, -150) "
        "local x, y = v:getInnerContainerPosition() assert(x == 0 and y == -150, y)",
    });
    // These calls must raise instead of returning false: an unknown option word, a path that
    // climbs out with "..", an absolute path, and a sprite method called on a label, which finds
    // nil because the methods are kept per type.
    const struct {
        const char* chunk;
        const char* message;
    } refused[] = {
        {"engine.Label.new('x'):setHorizontalAlignment('middle')", "invalid option 'middle'"},
        {"engine.Sprite.new():setTexture('../atlas.png')", "'../atlas.png' refused"},
        {"engine.spriteFrames.addSpriteFramesWithFile('/etc/x.plist')", "'/etc/x.plist' refused"},
        {"engine.Label.new('x'):setFlippedX(true)", "attempt to call a nil value"},
    };
    for (const auto& item : refused) {
        SCOPED_TRACE(item.chunk);
        // A substring is enough, as Lua puts the position in the chunk in front of the message.
        EXPECT_THAT(run(item.chunk), HasSubstr(item.message));
    }
}

// The button is set up from Lua but touched from C++, so the phases have to pass from the engine's
// dispatcher through the binding into the Lua function.
TEST_F(ScriptBindingsTest, ButtonPicturesTitleAndTouchPhasesReachLua) {
    script("Manager", kPlainManager);
    script("MainScene", kPlainScene);
    searchTestData("atlas");
    ASSERT_EQ(launch("Manager"), "");
    // The listener also checks that the sender compares equal to the script's own `button`, so
    // scripts can tell widgets apart by comparing them. A missing picture gives false and does not
    // stop the set-up.
    ASSERT_EQ(run("button = engine.Button.new() assert(button:loadTextureNormal('atlas.png')) "
                  "assert(not button:loadTexturePressed('absent.png')) "
                  "button:loadTextureDisabled('atlas.png') button:setTitleText('Go') "
                  "button:setTitleColor(255, 0, 0) assert(button:getTitleText() == 'Go') "
                  "button:setContentSize(200, 200) button:setPosition(375, 667) "
                  "button:setSwallowTouches(true) button:setTouchEnabled(true) "
                  "assert(button:isEnabled()) phases = {} "
                  "button:onTouchEvent(function(sender, phase) "
                  "  assert(sender == button) phases[#phases + 1] = phase end) "
                  "engine.director.getRunningScene():addChild(button)"),
              "");
    advance(1.0 / 30);
    auto* dispatcher = engine::Director::getInstance()->getEventDispatcher();
    // The three events share the touch id 1, which makes them one gesture. The move of 5 points
    // stays inside the button's 200, so the release is reported as "ended".
    dispatcher->dispatchTouch(engine::EventTouch::EventCode::BEGAN, 1, engine::Vec2(375, 667));
    dispatcher->dispatchTouch(engine::EventTouch::EventCode::MOVED, 1, engine::Vec2(380, 667));
    dispatcher->dispatchTouch(engine::EventTouch::EventCode::ENDED, 1, engine::Vec2(380, 667));
    // Joining the phases checks their number and order at once, and the second argument of
    // assert() puts the actual list into the failure text.
    EXPECT_EQ(run("assert(table.concat(phases, ' ') == 'began moved ended', "
                  "table.concat(phases, ' '))"),
              "");
    EXPECT_THAT(crashes(), IsEmpty());
}

// The skeleton is in no scene, so the frames do not drive it. The test moves it on by hand, which
// makes the time it has played exact.
TEST_F(ScriptBindingsTest, SkeletonSkinsMixesTracksAndListeners) {
    searchTestData("skeleton");
    // Unknown skins and animations give false and an unknown bone gives nil. The listeners are set
    // before the animation starts, and the animation does not loop, so the track can come to its
    // end.
    ASSERT_EQ(run("arm = engine.SkeletonAnimation.new('arm.skel', 'arm.atlas') assert(arm) "
                  "assert(arm:setSkin('gold') and not arm:setSkin('silver')) "
                  "assert(not arm:setMix('wave', 'nothing', 0.2)) arm:setDefaultMix(0.1) "
                  "heard = {} arm:onComplete(function(track, name) "
                  "  heard[#heard + 1] = 'complete ' .. track .. ' ' .. name end) "
                  "arm:onEnd(function(track, name) "
                  "  heard[#heard + 1] = 'end ' .. track .. ' ' .. name end) "
                  "arm:onEvent(function() end) "
                  "assert(arm:setAnimation(0, 'wave', false)) arm:setTimeScale(2) "
                  "assert(arm:getCurrentAnimationName() == 'wave' and not arm:isTrackComplete()) "
                  "assert(arm:getBonePosition('no such bone') == nil)"),
              "");
    // 60 updates of 1/30 s are 2 s, which the time scale of 2 turns into 4 s of animation.
    // Clearing the tracks afterwards brings the "end" call, and clearing track 0 once more checks
    // that an empty track is accepted.
    ASSERT_EQ(run("for i = 1, 60 do arm:update(1 / 30) end "
                  "assert(arm:isTrackComplete(0)) arm:clearTracks() arm:setToSetupPose() "
                  "arm:clearTrack(0)"),
              "");
    // "complete" has to be heard first, from playing to the end, and "end" last, from the
    // clearing. Taking the last entry by #heard avoids fixing how many calls come in between.
    EXPECT_EQ(run("assert(heard[1] == 'complete 0 wave', tostring(heard[1])) "
                  "assert(heard[#heard] == 'end 0 wave', tostring(heard[#heard]))"),
              "");
    EXPECT_THAT(crashes(), IsEmpty());
}

// Scripts name files and pictures by relative paths. Something that is merely absent gives false
// or nil, but a path that leaves the bounds raises an error.
TEST_F(ScriptBindingsTest, FilesAndTexturesInsideTheirBounds) {
    searchTestData("atlas");
    // The five characters written must be reported as a size of 5, and the size of an absent file
    // is nil, not 0. The texture is removed before the first count, because one already in the
    // cache would not raise the count when added. The failed addImage() must not count either, so
    // the total rises by exactly one and then falls back.
    runAll({
        "assert(engine.files.createDirectory('saves/slot1')) "
        "assert(engine.files.isDirectoryExist('saves/slot1')) "
        "assert(not engine.files.isDirectoryExist('saves/slot2')) "
        "assert(engine.files.writeStringToFile('12345', 'saves/slot1/score.txt')) "
        "assert(engine.files.getFileSize(engine.files.getWritablePath() .. "
        "'saves/slot1/score.txt') == 5) assert(engine.files.getFileSize('absent.txt') == nil)",
        "engine.textures.removeTextureForKey('atlas.png') "
        "local before = engine.textures.getTextureCount() "
        "assert(engine.textures.addImage('atlas.png'), 'added') "
        "assert(not engine.textures.addImage('no.png'), 'absent') "
        "assert(engine.textures.getTextureCount() == before + 1, 'count') "
        "assert(engine.textures.getTotalMemorySize() > 0, 'memory') "
        "engine.textures.removeTextureForKey('atlas.png') "
        "assert(engine.textures.getTextureCount() == before)",
        "local w, h = engine.director.getWinSize() assert(w > 0 and h > 0)",
    });
    // The list covers both ways out of the bounds, climbing with ".." and starting from the root.
    // Even the plain question whether a folder exists is refused there.
    for (const char* chunk :
         {"engine.files.createDirectory('../out')", "engine.files.createDirectory('/tmp/out')",
          "engine.files.isDirectoryExist('/etc')", "engine.textures.addImage('../atlas.png')"}) {
        SCOPED_TRACE(chunk);
        EXPECT_THAT(run(chunk), HasSubstr("refused"));
    }
}

// Several script functions end in one host command: the three share calls all send "share", and
// the three request calls all send "network_request".
TEST_F(ScriptBindingsTest, MessageCenterHostCallsSendTheirCommands) {
    host.setPlatform(engine::TargetPlatform::Android);
    // The command names are compared letter by letter, so the capital in "add_user_Point" belongs
    // to the expected value.
    const struct {
        const char* chunk;
        const char* command;
    } calls[] = {
        {"MessageCenter.callNativeShare(1, 2, 'a.png', 'http://x', 'T', 'D', 90)", "share"},
        {"MessageCenter.callNativeImgShare(2, 'a.png', 'T')", "share"},
        {"MessageCenter.callNativeUrlShare(1, 'http://x', 'T', 'D')", "share"},
        {"MessageCenter.callNativeShowAlert('T', 'M', 'No', 'Yes')", "show_alert"},
        {"MessageCenter.callNativeProfile()", "profile"},
        {"MessageCenter.callNativeCachePath()", "cache_path"},
        {"MessageCenter.callNativeGetUserPoint()", "get_user_point"},
        {"MessageCenter.callNativeGetDeviceName()", "get_device_name"},
        {"MessageCenter.callNativeAddUserPoint({points = 3})", "add_user_Point"},
        {"MessageCenter.callNativeSetNeedResume('1')", "set_need_resume"},
        {"MessageCenter.callNativeRequestTGet('http://x', 'got')", "network_request"},
        {"MessageCenter.callNativeRequestTPost('http://x', {a = 1}, 'got')", "network_request"},
        {"MessageCenter.callNativeNetRequest('PUT', 'http://x', {a = 1}, 'got')",
         "network_request"},
        {"MessageCenter.callNativeOssel('c', 'p', 't', {a = 1})", "ossel"},
    };
    for (const auto& call : calls) {
        SCOPED_TRACE(call.chunk);
        // Without this a command recorded for an earlier row could satisfy the check, for example
        // the "share" of the row before.
        host.clear();
        EXPECT_EQ(run(call.chunk), "");
        std::vector<std::string> keys;
        for (const testsupport::HostCommand& command : host.commands()) {
            keys.push_back(command.key);
        }
        // Contains lets a call send further commands beside the expected one without failing.
        EXPECT_THAT(keys, Contains(call.command));
    }
    EXPECT_THAT(run("MessageCenter.callNativeShare(1)"), HasSubstr("number expected"));

    // Cleared again because the next checks count commands exactly: one for each of the two global
    // functions.
    host.clear();
    EXPECT_EQ(run("ccSensorCmd('click', {page = 'home'}) checkFileExists('a.png', {'res/'})"), "");
    EXPECT_EQ(host.payloadsOf("sensor_log").size(), 1u);
    EXPECT_EQ(host.payloadsOf("check_file").size(), 1u);
}

TEST_F(ScriptBindingsTest, SoundSettingsFollowTheFacade) {
    // The sound file does not exist, so the values themselves mean nothing here. The checks ask
    // just for the right types, and that each setting accepts the id which play2d() returned for
    // such a file.
    runAll({
        "local id = SoundManager.play2d('absent.mp3') SoundManager.setVolume(id, 0.5) "
        "SoundManager.setLoop(id, true) assert(type(SoundManager.getVolume(id)) == 'number') "
        "assert(type(SoundManager.isLoop(id)) == 'boolean') "
        "assert(type(SoundManager.getDuration(id)) == 'number') "
        "SoundManager.setFinishCallback(id, function() end) SoundManager.uncache('absent.mp3') "
        "SoundManager.uncacheAll()",
    });
    EXPECT_THAT(run("SoundManager.setVolume({}, 1)"), HasSubstr("number expected"));
    // run() would not show an error raised later from the finish callback, so the crash list is
    // checked too.
    EXPECT_THAT(crashes(), IsEmpty());
}

TEST_F(ScriptBindingsTest, UtilitiesForPressFeedbackMasksAndPaths) {
    // findLastOfPrefix() keeps the separator, giving 'a/b/' and not 'a/b', so a file name can be
    // appended directly.
    runAll({
        "assert(Utils.findLastOfPrefix('a/b/c.png', '/') == 'a/b/')",
        "local mask = Utils.createMaskLayer(100) assert(mask ~= nil)",
        "local b = engine.Button.new() b:setScale(1.5) "
        "Utils.addTouchEventListener(b, function(widget) end, -0.2)",
    });
    // A plain node is refused although it belongs to the scene graph, because the touch listener
    // needs a widget such as the button above.
    EXPECT_THAT(run("Utils.addTouchEventListener(engine.Node.new(), function() end)"),
                HasSubstr("Widget expected"));
}

}  // namespace
}  // namespace playdock
