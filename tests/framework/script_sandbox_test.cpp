// The script sandbox: what a downloaded script cannot reach, and each limit of a state
// (memory, instructions per entry, nesting of native entries, the Lua and C stacks).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ScriptFixture.h"
#include "bridge/NativeInterFace.h"

namespace playdock {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class ScriptSandboxTest : public ScriptFixture {};

// Both lists go through run(), which yields the error text of a chunk and an empty string when the
// chunk ran to its end.
TEST_F(ScriptSandboxTest, NothingOutsideTheStateIsReachable) {
    // Dotted names such as os.exit are looked up inside their table, so a row also fails when os
    // or string itself is gone. The last entry works the other way round: == binds tighter than
    // and, so the chunk reads "require and (nil == nil)" and passes only while require exists.
    const char* absent[] = {"os.execute", "os.getenv",   "os.remove",      "os.exit",
                            "io",         "debug",       "package",        "dofile",
                            "loadfile",   "string.dump", "require and nil"};
    for (const char* name : absent) {
        SCOPED_TRACE(name);
        EXPECT_EQ(run(std::string("assert(") + name + " == nil)"), "");
    }
    // Byte 27 is the first byte of a precompiled Lua chunk, hence the first row. The second row
    // must succeed: its reader ends at once, and the empty chunk still loads although the mode 'b'
    // would make stock Lua turn down text.
    const struct {
        const char* chunk;
        const char* message;
    } refused[] = {
        {"assert(load(string.char(27) .. 'LuaT'))", "attempt to load a binary chunk"},
        {"assert(load(function() return nil end, 'x', 'b'))", ""},
        {"collectgarbage('stop')", "not available to scripts"},
        {"require('ScriptGame.src.x/../../etc')", "not found"},
        {"engine.files.getStringFromFile('../secret.txt')", "'../secret.txt' refused"},
        {"engine.files.getStringFromFile('/etc/passwd')", "'/etc/passwd' refused"},
        {"engine.files.writeStringToFile('x', '../escape.txt')", "'../escape.txt' refused"},
        {"engine.files.writeStringToFile('x', '/tmp/escape.txt')", "'/tmp/escape.txt' refused"},
        {"engine.Sprite.new('/etc/hosts.png')", "'/etc/hosts.png' refused"},
        {"engine.Scale9Sprite.new('../panel.png')", "'../panel.png' refused"},
        {"engine.Label.new('hi', '/usr/share/fonts/x.ttf', 20)",
         "'/usr/share/fonts/x.ttf' refused"},
        {"engine.Button.new('ok.png', '../pressed.png')", "'../pressed.png' refused"},
        {"engine.SkeletonAnimation.new('/tmp/hero.json', 'hero.atlas')",
         "'/tmp/hero.json' refused"},
        {"SoundManager.play2d('../../ring.mp3')", "'../../ring.mp3' refused"},
        {"SoundManager.preload('/sdcard/other/ring.mp3')", "'/sdcard/other/ring.mp3' refused"},
        {"config.DEBUG = 0", "read-only for scripts"},
    };
    for (const auto& item : refused) {
        SCOPED_TRACE(item.chunk);
        // An empty message marks a chunk that must succeed. It needs its own branch because
        // HasSubstr("") matches every string and would accept an error as well.
        if (*item.message == '\0') {
            EXPECT_EQ(run(item.chunk), "");
        } else {
            EXPECT_THAT(run(item.chunk), HasSubstr(item.message));
        }
    }
}

TEST_F(ScriptSandboxTest, FilesAreReadThroughTheSearchPathsAndWrittenInsideTheWritablePath) {
    folder.write("data/words.txt", "apple");
    engine::FileUtils::getInstance()->addSearchPathAtFront(folder.folder());
    // The writable path lies below the search path, so out/ starts without the game and shots
    // folders that the writes further down need.
    engine::FileUtils::getInstance()->setWritablePath(folder.folder() + "out/");

    EXPECT_EQ(run("assert(engine.files.getStringFromFile('data/words.txt') == 'apple')"), "");
    EXPECT_EQ(run("assert(engine.files.writeStringToFile('saved', 'game/state.txt'))"), "");
    // An absolute path is accepted here because it begins with the writable path.
    EXPECT_EQ(run("local p = engine.files.getWritablePath() .. 'game/state.txt'\n"
                  "assert(engine.files.getStringFromFile(p) == 'saved')"),
              "");
    // Looks at the disk without the script API, which proves that the relative name landed under
    // out/ and not merely that reading mirrors writing.
    std::ifstream saved(folder.path() / "out/game/state.txt");
    EXPECT_TRUE(saved.good());

    // saveToFile answers a name that climbs out of the writable path with false, unlike
    // writeStringToFile, which raises an error for one. That is why the chunk can assert on the
    // result and still end without an error.
    EXPECT_EQ(run("local picture = engine.RenderTexture.new(16, 16)\n"
                  "local dot = engine.LayerColor.new(255, 0, 0, 255, 8, 8)\n"
                  "picture:beginWithClear(0, 0, 1, 1) dot:visit() picture:finish()\n"
                  "assert(picture:saveToFile('shots/dot.png'))\n"
                  "assert(not picture:saveToFile('../dot.png'))"),
              "");
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.path() / "out/shots/dot.png"));
}

TEST_F(ScriptSandboxTest, MemoryBudgetTurnsExhaustionIntoAnErrorAndTheStateGoesOn) {
    // 4 << 20 is 4,194,304 bytes. The 8 MiB string below exceeds that in one request, while the
    // table loop gets there through many small ones, so both ways of running out are covered.
    scriptLimits().memoryBudget = std::size_t{4} << 20;
    // The launch's collector tuning collects at every step; this test is about the budget.
    ScriptState::current()->setTuning(200, 100);
    EXPECT_THAT(run("local s = string.rep('x', 8 * 1024 * 1024)"), HasSubstr("not enough memory"));
    EXPECT_THAT(run("local t = {} for i = 1, 1e7 do t[i] = {i} end"),
                HasSubstr("not enough memory"));
    // Runs in the state that has just failed twice. A plain full collection is open to scripts,
    // though 'stop' is refused, and it frees what the failed chunks left before the usage is
    // compared with the budget.
    EXPECT_EQ(run("collectgarbage() ccprint('still alive')"), "");
    EXPECT_LE(ScriptState::current()->memoryInUse(), scriptLimits().memoryBudget);
    EXPECT_THAT(printedLines(), Contains("still alive"));
}

TEST_F(ScriptSandboxTest, InstructionBudgetEndsEndlessLoopsThatProtectedCallsCannotSwallow) {
    scriptLimits().instructionBudget = 1'000'000;
    // In the second and third rows a protected call catches an error and the outer loop would
    // start again, so the budget error has to get past pcall and xpcall. The last row loops on a
    // coroutine's own Lua thread, where the budget must hold too.
    const char* loops[] = {
        "while true do end",
        "while true do pcall(function() while true do end end) end",
        "while true do xpcall(function() while true do end end, function(m) return m end) end",
        "coroutine.wrap(function() while true do end end)()",
    };
    for (const char* loop : loops) {
        SCOPED_TRACE(loop);
        EXPECT_THAT(run(loop), HasSubstr("instruction budget"));
    }
    // Four entries have used up their budget by now. This short loop passes only because a new
    // entry starts with a fresh count.
    EXPECT_EQ(run("for i = 1, 1000 do end"), "");
}

TEST_F(ScriptSandboxTest, EndlessLoopInAFrameCallbackEndsWhileTheFrameGoesOn) {
    scriptLimits().instructionBudget = 1'000'000;
    // The chunk merely registers the callbacks and returns, so run() reports no error. What a
    // callback raises later shows up in crashes() instead.
    EXPECT_EQ(run("engine.scheduler.after(0, function() while true do end end)\n"
                  "engine.scheduler.after(0, function() ccprint('second callback ran') end)"),
              "");
    advance(0.1);
    // ASSERT stops the test here, so that crashes()[0] is not read from an empty list. Exactly one
    // crash also shows that the second callback did not inherit the spent budget.
    ASSERT_EQ(crashes().size(), 1u);
    EXPECT_THAT(crashes()[0].message, HasSubstr("instruction budget"));
    EXPECT_THAT(printedLines(), Contains("second callback ran"));
}

TEST_F(ScriptSandboxTest, TimersFireOnceOrEveryIntervalUntilCancelled) {
    // The variable every is declared before it is assigned so that the closure captures the local;
    // in a single "local every = ..." statement the name inside the function would mean a global.
    // The timer can then cancel itself from its own callback.
    EXPECT_EQ(run("local ticks = 0\n"
                  "engine.scheduler.after(0.05, function() ccprint('once') end)\n"
                  "local gone = engine.scheduler.after(0.05, function() ccprint('cancelled') end)\n"
                  "engine.scheduler.cancel(gone)\n"
                  "local every\n"
                  "every = engine.scheduler.every(0.1, function() ticks = ticks + 1\n"
                  "  ccprint('tick ' .. ticks) if ticks == 3 then engine.scheduler.cancel(every) "
                  "end end)"),
              "");
    // One second has room for about ten intervals of 0.1, so a missing "tick 4" is due to the
    // cancel at tick 3 and not to a lack of time.
    advance(1);
    const std::vector<std::string> lines = printedLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "once"), 1);
    EXPECT_THAT(lines, ::testing::Not(Contains("cancelled")));
    EXPECT_THAT(lines, Contains("tick 3"));
    EXPECT_THAT(lines, ::testing::Not(Contains("tick 4")));
}

TEST_F(ScriptSandboxTest, DeepNestingEndsWithAnErrorNeverACrash) {
    const struct {
        const char* chunk;
        const char* message;
    } deep[] = {
        {"local function f() return f() + 1 end f()", "stack overflow"},
        {"local t = {} for i = 1, 1000 do t = {t} end ccSensorLog('deep', t)", "nested deeper"},
        {"local t = {} t.self = t ccSensorLog('cycle', t)", "nested deeper"},
        {"local s = string.rep('(', 300) .. string.rep(')', 300) string.find('x', s)",
         "too many captures"},
        {"string.find(string.rep('a', 100000), '.-.-.-.-b')", "pattern too costly"},
        {"string.gsub(string.rep('a', 100000), '(a*)*b', '')", "pattern too costly"},
        {"ccSensorLog('f', {f = print})", "cannot become a value"},
    };
    for (const auto& item : deep) {
        SCOPED_TRACE(item.chunk);
        EXPECT_THAT(run(item.chunk), HasSubstr(item.message));
    }
}

TEST_F(ScriptSandboxTest, NativeReentryIsBoundedAndReported) {
    // The handler sends the event that it handles, so each round enters the script once more from
    // native code. The entry that is refused is reported as a crash and does not travel back up,
    // so the outer chunk still finishes and prints n.
    EXPECT_EQ(run("local n = 0\n"
                  "EventManager.registerEvent('again', function() n = n + 1\n"
                  "  EventManager.sendEvent('again') end)\n"
                  "EventManager.sendEvent('again')\n"
                  "ccprint('depth ' .. n)"),
              "");
    ASSERT_FALSE(crashes().empty());
    EXPECT_THAT(crashes()[0].message, HasSubstr("nested too deeply"));
    // The chunk itself takes the first entry level and the handler gets the rest: with a limit of
    // 5, n would end at 4.
    EXPECT_THAT(printedLines(),
                Contains("depth " + std::to_string(scriptLimits().maxEntryDepth - 1)));
}

TEST_F(ScriptSandboxTest, FrameworkValuesAndUtilitiesTakeLuaTables) {
    // The last argument of utf8sub is a number of characters, not an end position: from character
    // 2, two characters of the five give the accented e and the l. In table_unique 1 and 1.0 are
    // equal in Lua, so two values remain. A missing picture yields nil, whereas a refused path
    // raises an error.
    const char* checks[] = {
        "assert(Utils.getStrPart('sdcard/HelloWorld', '/', true) == 'HelloWorld')",
        "assert(Utils.checkAppVersion('2.6.0', '2.4') and not Utils.checkAppVersion('2.3', '2.4'))",
        "assert(Utils.utf8len('h\\u{e9}llo') == 5 and Utils.utf8sub('h\\u{e9}llo', 2, 2) == "
        "'\\u{e9}l')",
        "assert(#Utils.table_unique({1, 1.0, 'a', 'a'}) == 2)",
        "local t = {a = {1, 2}} local c = Utils.deepcopy(t) assert(c.a[2] == 2 and c ~= t)",
        "assert(math.abs(Utils.getDistance(0, 0, 3, 4) - 5) < 1e-9)",
        "local n = engine.Node.new() local c = engine.Node.new() c:setName('deep') n:addChild(c) "
        "assert(Utils.seekNodeByName(n, 'deep') == c)",
        "assert(config.CC_USE_NATIVE_PLAY_AUDIO == true and GlobalConfig.DISABLE_LOG == false)",
        "assert(CC_SCHEME_VERSION == 1)",
        "assert(engine.Sprite.new('no/such/picture.png') == nil)",
        "local a = engine.Node.new() assert(a:getParent() == nil and tostring(a) == 'Node')",
    };
    for (const char* check : checks) {
        SCOPED_TRACE(check);
        EXPECT_EQ(run(check), "");
    }
    EXPECT_EQ(run("ccSensorLog('counted', {items = {1, 2}, name = 'x', empty = {}})"), "");
    const std::vector<Value> sent = host.payloadsOf("sensor_log");
    // back() on an empty list is undefined, so the test has to stop here if nothing was sent.
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().at("extras").value("cocos_message", ""), "counted");
}

TEST_F(ScriptSandboxTest, PrintGoesToTheConsoleChannel) {
    EXPECT_EQ(run("print('a', 1, nil, true)"), "");
    // The arguments are joined with tabs, and the nil in the middle is printed as text rather than
    // ending the list.
    EXPECT_THAT(printedLines(), Contains("a\t1\tnil\ttrue"));
    EXPECT_THAT(crashes(), IsEmpty());
}

}  // namespace
}  // namespace playdock
