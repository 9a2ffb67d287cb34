// `playdock new`: the files of a new game package, native or scripts, written from templates
// in which @NAME@ stands for the package's name. The launch configuration names the package folder
// and the runner's common package by absolute path, so `playdock run --config
// NAME/config.json` runs it from anywhere once its plugin is built.
#include "NewPackage.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "Runner.h"
#include "Workspace.h"

namespace playdock_runner {

namespace {

namespace fs = std::filesystem;

// The longest package name taken.
constexpr std::size_t kMaxNameLength = 64;

// Stands for the package's own CMakeLists.txt. filled() replaces @NAME@ and nothing else, so
// ${CMAKE_CURRENT_SOURCE_DIR} reaches the file as it stands. The source names here must match the
// src/ paths that runNewCommand() writes. In this and the other templates the raw string ends at
// the first closing parenthesis directly followed by a double quote, so template text must not
// contain that pair.
constexpr const char* kCMakeLists =
    R"(# @NAME@: a playdock game package, built as the plugin lib@NAME@.so beside config.json,
# where a launch looks for it. Build it against an installed playdock:
#
#   cmake -S . -B build -DCMAKE_PREFIX_PATH=/opt/playdock && cmake --build build
#   playdock run --config config.json --seconds 2 --screenshot shot.png
cmake_minimum_required(VERSION 3.20)
project(@NAME@ LANGUAGES CXX)
find_package(playdock 1 REQUIRED)
playdock_add_game_package(@NAME@ SOURCES src/@NAME@Manager.cpp src/MainScene.cpp
  OUTPUT_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
)";

// Written as src/NAME.h, the name both C++ sources include. The C++ identifiers add a prefix or
// suffix to the name, so a package called "class" still gives valid ones such as class_game. The
// design size is repeated in sceneDescription() and launchConfiguration(); change all of them
// together.
constexpr const char* kHeader =
    R"(// @NAME@: its game manager, which sets up the screen and shows the main scene, and the
// main scene, laid out by the scene description res/MainScene.json.
#pragma once

#include "game/BaseScene.h"
#include "game/GameManager.h"

namespace @NAME@_game {

// The design size the game is laid out for: the description's canvas.
inline constexpr float kDesignWidth = 1334;
inline constexpr float kDesignHeight = 750;

class @NAME@Manager : public playdock::GameManager {
public:
    using GameManager::GameManager;
    // A landscape screen of the design size, then the main scene.
    void onCreate() override;
};

class MainScene : public playdock::BaseScene {
public:
    using BaseScene::BaseScene;
    // Names the scene's description, @NAME@.res.MainScene.
    void setCsbPathName() override;
    // Reaches the description's nodes by name.
    void initUI() override;
    // The back key ends the game.
    void onKeyBack() override;
};

}  // namespace @NAME@_game
)";

// The registered manager ends in "@NAME@Manager", which is what launchConfiguration() gives as
// mainScript, and createAndShowScene() asks for the scene by the last part of its registered name.
// Renaming either module means changing both ends.
constexpr const char* kManager =
    R"(// @NAME@'s game manager and the package's registration as a plugin.
#include "@NAME@.h"

#include "game/GamePackages.h"

namespace @NAME@_game {

void @NAME@Manager::onCreate() {
    // The root of the game's modules: the clean-up at the game's end unloads them all.
    _cleanPath = "@NAME@";
    setScreen(engine::Size(static_cast<float>(_width), static_cast<float>(_height)),
              engine::Size(kDesignWidth, kDesignHeight), engine::ResolutionPolicy::FIXED_HEIGHT);
    createAndShowScene("MainScene");
}

// Adds the game's modules: "<package>.src.<name>", as the launch and the manager ask for them.
void register@NAME@(playdock::GamePackage& package) {
    package.addGameManager<@NAME@Manager>("@NAME@.src.@NAME@Manager");
    package.addScene<MainScene>("@NAME@.src.MainScene");
}

}  // namespace @NAME@_game

PLAYDOCK_GAME_PLUGIN(@NAME@_game::register@NAME@)
)";

// The node names "Canvas" and "title" are those sceneDescription() writes. The label's text in the
// description is the bare package name, which initUI() replaces with the greeting when it finds
// the label.
constexpr const char* kScene =
    R"(// @NAME@'s main scene: a title from the description, which the code changes by name.
#include "@NAME@.h"
#include "engine/Label.h"
#include "scene/CreatorNode.h"

namespace @NAME@_game {

void MainScene::setCsbPathName() {
    useDescription<MainScene>("@NAME@", "@NAME@.res.MainScene");
}

void MainScene::initUI() {
    if (const auto title = (*this)["Canvas"]["title"].getNodeAs<engine::Label>()) {
        title->setString("Hello from @NAME@");
    }
}

void MainScene::onKeyBack() {
    if (const auto manager = getApp()) {
        manager->exitGame();
    }
}

}  // namespace @NAME@_game
)";

// The script counterpart of kManager, written as src/NAMEManager.lua. It needs no registration
// code; the file name carries the module name that mainScript gives.
constexpr const char* kScriptManager =
    R"(-- @NAME@'s game manager: a landscape screen of the design size, then the main scene.
local @NAME@Manager = class("@NAME@Manager", GameManager)

-- The design size the game is laid out for: the description's canvas.
local DESIGN_WIDTH, DESIGN_HEIGHT = 1334, 750

-- Sets up the screen and shows the main scene.
function @NAME@Manager:onCreate()
    -- The root of the game's modules: the clean-up at the game's end unloads them all.
    self:setCleanPath("@NAME@")
    local width, height = self:getFrameSize()
    self:setScreen(width, height, DESIGN_WIDTH, DESIGN_HEIGHT, engine.ResolutionPolicy.FIXED_HEIGHT)
    self:createAndShowScene("MainScene")
end

return @NAME@Manager
)";

// Uses the same description as the C++ scene, so a node renamed in sceneDescription() has to be
// renamed in both templates.
constexpr const char* kScriptScene =
    R"(-- @NAME@'s main scene, laid out by the scene description res/MainScene.json: a title
-- that the code changes by name. The back key ends the game.
local MainScene = class("MainScene", BaseScene)
MainScene.RESOURCE_DIR = "@NAME@"
MainScene.RESOURCE_FILENAME = "@NAME@.res.MainScene"

-- Reaches the description's nodes by name.
function MainScene:initUI()
    self:getNode("Canvas", "title"):setString("Hello from @NAME@")
end

-- The back key ends the game.
function MainScene:onKeyBack()
    self:getApp():exitGame()
end

return MainScene
)";

// The description of the main scene: a scene, its canvas and a centred title label.
nlohmann::json sceneDescription(const std::string& name, bool withFont) {
    using Json = nlohmann::json;
    // Sizes are typed records in the description, so each one carries its "__type__" beside the
    // two numbers.
    const auto size = [](double width, double height) {
        return Json{{"__type__", "cc.Size"}, {"width", width}, {"height", height}};
    };
    // Ten numbers in fixed order: position x, y, z, then a rotation quaternion x, y, z, w, then
    // scale x, y, z. With 0, 0, 0, 1 and 1, 1, 1 the node is neither turned nor scaled, and only
    // its position varies.
    const auto place = [](double x, double y) {
        return Json{{"__type__", "TypedArray"},
                    {"ctor", "Float64Array"},
                    {"array", {x, y, 0, 0, 0, 0, 1, 1, 1, 1}}};
    };
    // The label is built apart from the list because its font entry is optional. Its "node" points
    // back to entry 4, the title node, whose component list in turn names entry 5, this label.
    Json label = {{"__type__", "cc.Label"}, {"_Nstring", name},        {"_fontSize", 72},
                  {"_lineHeight", 80},      {"node", {{"__id__", 4}}}, {"_enabled", true}};
    // The font is named only when copyFont() has put it in place, so the description never refers
    // to a missing file. The value is the path below the package's res folder.
    if (withFont) {
        label["_Nfile"] = {{"__uuid__", "fonts/title.ttf"}};
    }
    // Every "__id__" is a position in this list, counted from 0: asset, scene, canvas node, canvas
    // component, title node, label. Inserting or moving an entry means renumbering the references.
    // The canvas is centred at 667, 375, half of 1334 by 750, so it spans the design area exactly;
    // the title sits 60 above that centre, as its position is relative to the canvas.
    return Json::array(
        {{{"__type__", "cc.SceneAsset"}, {"_name", "MainScene"}, {"scene", {{"__id__", 1}}}},
         {{"__type__", "cc.Scene"},
          {"_name", "Scene"},
          {"_children", {{{"__id__", 2}}}},
          {"_contentSize", size(0, 0)},
          {"_trs", place(0, 0)}},
         {{"__type__", "cc.Node"},
          {"_name", "Canvas"},
          {"_parent", {{"__id__", 1}}},
          {"_children", {{{"__id__", 4}}}},
          {"_components", {{{"__id__", 3}}}},
          {"_contentSize", size(1334, 750)},
          {"_anchorPoint", {{"__type__", "cc.Vec2"}, {"x", 0.5}, {"y", 0.5}}},
          {"_trs", place(667, 375)}},
         {{"__type__", "cc.Canvas"},
          {"_designResolution", size(1334, 750)},
          {"_fitHeight", true},
          {"node", {{"__id__", 2}}},
          {"_enabled", true}},
         {{"__type__", "cc.Node"},
          {"_name", "title"},
          {"_parent", {{"__id__", 2}}},
          {"_components", {{{"__id__", 5}}}},
          {"_contentSize", size(900, 100)},
          {"_color", {{"__type__", "cc.Color"}, {"r", 40}, {"g", 70}, {"b", 140}, {"a", 255}}},
          {"_anchorPoint", {{"__type__", "cc.Vec2"}, {"x", 0.5}, {"y", 0.5}}},
          {"_trs", place(0, 60)}},
         label});
}

// The launch configuration of the package.
nlohmann::json launchConfiguration(const std::string& name, const fs::path& package,
                                   const fs::path& common) {
    std::string id;
    // The cast matters because tolower() is undefined for negative char values. "MyGame" gives the
    // id "mygame" and the video id "mygame-video".
    for (const char letter : name) {
        id += static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    }
    // The package path must already be absolute, which runNewCommand() sees to; otherwise the
    // configuration would work from one folder only.
    return {{"mainScript", name + "Manager"},
            {"path", package.string()},
            {"common", common.string() + "/"},
            {"width", 1334},
            {"height", 750},
            {"cocosid", id},
            {"app_version", "2.6.0"},
            {"log_params", {{"cocosid", id}, {"video_id", id + "-video"}}}};
}

// The template with @NAME@ replaced.
std::string filled(std::string text, const std::string& name) {
    // The search resumes behind the inserted name, so replaced text is not scanned again. With
    // "Pong", "@NAME@Manager" becomes "PongManager" and the search goes on at offset 4.
    for (std::size_t at = text.find("@NAME@"); at != std::string::npos;
         at = text.find("@NAME@", at + name.size())) {
        // 6 is the length of "@NAME@".
        text.replace(at, 6, name);
    }
    return text;
}

// Whether a name makes a package: a letter, then letters, digits or "_".
bool packageName(const std::string& name) {
    // The name ends up in paths, identifiers and dotted module names, so the rule is strict:
    // "Pong_2" passes, while "2Pong", "my-game" and "a.b" do not. A name of 64 characters is still
    // taken, one of 65 is not.
    if (name.empty() || name.size() > kMaxNameLength ||
        !std::isalpha(static_cast<unsigned char>(name[0]))) {
        return false;
    }
    for (const char letter : name) {
        if (!std::isalnum(static_cast<unsigned char>(letter)) && letter != '_') {
            return false;
        }
    }
    return true;
}

// Writes the files (path to content) below the folder; false, reported, at the first that
// cannot be written.
bool writeFiles(const fs::path& folder, const std::map<fs::path, std::string>& files) {
    for (const auto& [relative, content] : files) {
        const fs::path file = folder / relative;
        std::error_code error;
        // The error is not looked at here: without the folder the stream fails to open, and the
        // check after the write reports it.
        fs::create_directories(file.parent_path(), error);
        std::ofstream out(file, std::ios::binary);
        out << content;
        // Flushing brings out errors of buffered data while they can still be reported; the
        // destructor would drop them. Files written before the failing one stay on disk.
        if (!out.flush()) {
            std::fprintf(stderr, "playdock: cannot write %s\n", file.c_str());
            return false;
        }
    }
    return true;
}

// Copies the common package's counter font as the title's font; false when there is none.
bool copyFont(const fs::path& common, const fs::path& package) {
    std::error_code error;
    // copy_file() does not create folders, so the target folder has to exist first.
    fs::create_directories(package / "res" / "fonts", error);
    const fs::path font = common / "res" / "coin" / "din-bold.ttf";
    const fs::path licence = common / "res" / "coin" / "din-bold.LICENSE";
    if (!fs::copy_file(font, package / "res" / "fonts" / "title.ttf",
                       fs::copy_options::overwrite_existing, error)) {
        return false;
    }
    // The result speaks for the font alone, so the outcome of this copy does not change it.
    fs::copy_file(licence, package / "res" / "fonts" / "title.LICENSE",
                  fs::copy_options::overwrite_existing, error);
    return true;
}

}  // namespace

// The name, the target folder and the common package are all checked before anything is created,
// so a refused command leaves no folder behind. Then the font is copied, the texts are built in
// memory, and writeFiles() puts them on disk.
int runNewCommand(const NewOptions& options) {
    if (!packageName(options.name)) {
        std::fprintf(stderr,
                     "playdock: '%s' is no package name: a letter, then letters, digits or _\n",
                     options.name.c_str());
        return kUsage;
    }
    // Made absolute because the path is stored in config.json and printed in the commands to run.
    // From /home/me, the folder "games" and the name "Pong" give /home/me/games/Pong.
    const fs::path package =
        fs::absolute(options.folder.value_or(fs::current_path()) / options.name);
    std::error_code error;
    // Anything at that path is refused, even an empty folder, since the later steps overwrite
    // files of the same name.
    if (fs::exists(package, error)) {
        std::fprintf(stderr, "playdock: %s exists already; choose another name or --dir\n",
                     package.c_str());
        return kUsage;
    }
    const std::optional<fs::path> common = findWorkspace();
    if (!common) {
        std::fprintf(stderr, "playdock: cannot find the common package (set PLAYDOCK_WORKSPACE)\n");
        return kNoWorkspace;
    }
    const std::string& name = options.name;
    fs::create_directories(package, error);
    // Must come before the description is built, which names the font only if this copy succeeded.
    const bool font = copyFont(*common, package);
    std::map<fs::path, std::string> files = {
        {fs::path("res") / "MainScene.json", sceneDescription(name, font).dump(2) + "\n"},
        {"config.json", launchConfiguration(name, package, *common).dump(2) + "\n"}};
    // Both kinds share the description and the configuration; only the sources differ. A script
    // package gets two Lua files, a native one a build file, a header and two C++ sources.
    if (options.script) {
        files[fs::path("src") / (name + "Manager.lua")] = filled(kScriptManager, name);
        files[fs::path("src") / "MainScene.lua"] = filled(kScriptScene, name);
    } else {
        files["CMakeLists.txt"] = filled(kCMakeLists, name);
        files[fs::path("src") / (name + ".h")] = filled(kHeader, name);
        files[fs::path("src") / (name + "Manager.cpp")] = filled(kManager, name);
        files[fs::path("src") / "MainScene.cpp"] = filled(kScene, name);
    }
    if (!writeFiles(package, files)) {
        return kScreenshotFailed;
    }
    // A script package can be run at once, while a native one must first be built into its plugin,
    // so the printed steps differ.
    if (options.script) {
        std::printf("wrote %s: run it with\n  playdock run --config %s/config.json\n",
                    package.c_str(), package.c_str());
        return kDone;
    }
    std::printf(
        "wrote %s: build it with\n  cmake -S %s -B %s/build -DCMAKE_PREFIX_PATH=<playdock "
        "prefix> && cmake --build %s/build\nthen run it with\n  playdock run --config "
        "%s/config.json\n",
        package.c_str(), package.c_str(), package.c_str(), package.c_str(), package.c_str());
    return kDone;
}

}  // namespace playdock_runner
