// The fixture of the script tests: the launch fixture plus a temporary folder that holds
// script game packages (written by the test), launched through the ordinary launch path.
// crashes() reads back what reached the crash handler.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "LaunchFixture.h"
#include "TempDir.h"
#include "script/internal/ScriptState.h"

namespace playdock {

// What one crash report carried: the message and the stack text.
struct CrashReport {
    std::string message;
    std::string stack;
};

class ScriptFixture : public LaunchFixture {
protected:
    ScriptFixture() = default;
    ~ScriptFixture() override { scriptLimits() = ScriptLimits(); }

    // Writes a script of a package: `ScriptGame/src/<name>.lua`.
    void script(const std::string& name, std::string_view text,
                const std::string& package = "ScriptGame") const {
        folder.write(package + "/src/" + name + ".lua", text);
    }

    // The launch configuration of a package in the folder.
    std::string configOf(const std::string& mainScript,
                         const std::string& package = "ScriptGame") const {
        return Value{{"mainScript", mainScript},
                     {"path", folder.folder() + package},
                     {"cocosid", "script-game"},
                     {"app_version", "2.6.0"},
                     {"log_params", {{"cocosid", "script-game"}}}}
            .dump();
    }

    // Launches a package; the error message of a failed launch, "" when it launched.
    std::string launch(const std::string& mainScript, const std::string& package = "ScriptGame") {
        try {
            load(configOf(mainScript, package));
            return "";
        } catch (const std::exception& failure) {
            return failure.what();
        }
    }

    // Runs a chunk in the current state; "" when it ran, else the error message.
    static std::string run(const std::string& chunk) {
        try {
            ScriptState::current()->run([&chunk](lua_State* lua) {
                ScriptState::loadText(lua, chunk, "=test");
                lua_call(lua, 0, 0);
            });
            return "";
        } catch (const ScriptError& failure) {
            return failure.what();
        }
    }

    // Runs frames of simulated time.
    static void advance(double seconds, double frame = 1.0 / 30) {
        for (double done = 0; done < seconds - 1e-9; done += frame) {
            engine::Director::getInstance()->mainLoop(frame);
        }
    }

    // The crash reports sent so far, in order.
    std::vector<CrashReport> crashes() const {
        std::vector<CrashReport> reports;
        for (const testsupport::HostCommand& command : host.commands()) {
            if (command.key != "sensor_log") {
                continue;
            }
            const Value& extras = command.payload.at("extras");
            if (extras.value("event_name", "") == "AIvideoPage_CocosTraceback_Message") {
                reports.push_back(
                    {extras.value("cocos_message", ""), extras.value("cocos_stack", "")});
            }
        }
        return reports;
    }

    // The console lines printed so far.
    std::vector<std::string> printedLines() const {
        std::vector<std::string> lines;
        for (const testsupport::HostCommand& command : host.commands()) {
            if (command.key == "clog") {
                lines.push_back(command.payload.get<std::string>());
            }
        }
        return lines;
    }

    testsupport::TempDir folder;
};

// A manager that shows "MainScene" and prints what it does.
inline constexpr const char* kPlainManager = R"lua(
local Manager = class("Manager", GameManager)
function Manager:onCreate()
    self:setCleanPath("ScriptGame")
    ccprint("manager onCreate")
    self:setScreen(750, 1334, 750, 1334, engine.ResolutionPolicy.FIXED_HEIGHT)
    self:createAndShowScene("MainScene")
end
return Manager
)lua";

// A scene with one label.
inline constexpr const char* kPlainScene = R"lua(
local MainScene = class("MainScene", BaseScene)
function MainScene:initUI()
    ccprint("scene initUI")
    local label = engine.Label.new("hello", "", 20)
    label:setName("greeting")
    self:addChild(label)
end
return MainScene
)lua";

}  // namespace playdock
