// The fixture of the scene-description tests: the launch fixture with a view whose visible
// size the test chooses, a resource folder on the search paths holding small images, an
// atlas, a TrueType font and skeleton data, and a maker of descriptions in the editor's
// record format (record 0 the scene asset, record 1 the root node "Scene").
#pragma once

#include <filesystem>
#include <string>

#include "LaunchFixture.h"
#include "TempDir.h"
#include "engine/Font.h"
#include "engine/Image.h"
#include "scene/CreatorManager.h"

namespace playdock {

// A description under construction: records appended, references filled in.
class DescriptionMaker {
public:
    DescriptionMaker() {
        records.push_back({{"__type__", "cc.SceneAsset"}});
        root = addNode("Scene");
    }

    // Appends a record; its position.
    std::size_t add(Value record) {
        records.push_back(std::move(record));
        return records.size() - 1;
    }
    // Appends a node record with a name and more fields; its position.
    std::size_t addNode(const std::string& name, Value fields = Value::object()) {
        fields["__type__"] = "cc.Node";
        fields["_name"] = name;
        return add(std::move(fields));
    }
    // Appends a node record as the last child of a parent; its position.
    std::size_t addChildNode(std::size_t parent, const std::string& name,
                             Value fields = Value::object()) {
        const std::size_t child = addNode(name, std::move(fields));
        link(parent, "_children", child);
        return child;
    }
    // Appends a component record to a node's components; its position.
    std::size_t addComponent(std::size_t node, Value component) {
        const std::size_t position = add(std::move(component));
        link(node, "_components", position);
        return position;
    }
    // Adds a reference to a list field of a record.
    void link(std::size_t from, const char* field, std::size_t to) {
        records[from][field].push_back(reference(to));
    }
    // A canvas node under the root with the design resolution; its position.
    std::size_t addCanvas(float width = 750, float height = 1334) {
        const std::size_t canvas =
            addChildNode(root, "Canvas",
                         {{"_contentSize", {{"width", width}, {"height", height}}},
                          {"_anchorPoint", {{"x", 0.5}, {"y", 0.5}}},
                          {"_trs", trs(width / 2, height / 2)}});
        addComponent(canvas, {{"__type__", "cc.Canvas"},
                              {"_designResolution", {{"width", width}, {"height", height}}}});
        return canvas;
    }

    static Value reference(std::size_t position) { return {{"__id__", position}}; }
    static Value asset(const std::string& name) { return {{"__uuid__", name}}; }
    // A `_trs` record: position, rotation quaternion, scale.
    static Value trs(double x, double y, double scaleX = 1, double scaleY = 1) {
        return {{"__type__", "TypedArray"}, {"array", {x, y, 0, 0, 0, 0, 1, scaleX, scaleY, 1}}};
    }

    Value records = Value::array();
    std::size_t root = 0;
};

class SceneFixture : public LaunchFixture {
protected:
    SceneFixture() {
        resources.makeDirectory("Game/res");
        writeImage("Game/res/bg.png", 40, 30);
        writeImage("Game/res/panel.png", 100, 80);
        const std::string data = PLAYDOCK_TEST_DATA_DIR;
        std::filesystem::copy_file(data + "/atlas/atlas.plist",
                                   resources.path() / "Game/res/atlas.plist");
        std::filesystem::copy_file(data + "/atlas/atlas.png",
                                   resources.path() / "Game/res/atlas.png");
        const auto sans = engine::FontCache::getInstance()->findSystemFontFile("DejaVu Sans");
        if (sans) {
            std::filesystem::copy_file(sans->path, resources.path() / "Game/res/sans.ttf");
        }
        engine::FileUtils::getInstance()->setSearchPaths({resources.folder()});
        setVisible(750, 1334);
    }

    // Makes the visible size width × height with a fixed-height design of 750 × height.
    static void setVisible(float width, float height) {
        engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
        view->setFrameSize(width, height);
        view->setDesignResolutionSize(750, height, engine::ResolutionPolicy::FIXED_HEIGHT);
    }

    // Writes a PNG of one colour under the resource folder.
    void writeImage(const std::string& relative, int width, int height) const {
        engine::Image image;
        image.initWithSize(width, height, engine::Color4B(200, 100, 50, 255));
        ASSERT_TRUE(image.saveToPNG((resources.path() / relative).string()));
    }

    // Registers the records as a description module and builds it with "Game/res".
    std::shared_ptr<CreatorNode> build(const DescriptionMaker& maker,
                                       const std::string& name = "Game.res.Test") {
        engine::ModuleRegistry::getInstance()->unload(name);
        engine::ModuleRegistry::getInstance()->setPreload(name,
                                                          sceneDescriptionLoader(maker.records));
        return CreatorManager::createScene("Game/res", name);
    }

    // The messages of the warnings logged so far that contain a text.
    std::vector<std::string> warnings(const std::string& text) const {
        std::vector<std::string> messages;
        for (const Value& record : host.payloadsOf("cocos_clog")) {
            const std::string message = record.value("log.param.message", "");
            if (record.value("level", "") == "WARN" && message.find(text) != std::string::npos) {
                messages.push_back(message);
            }
        }
        return messages;
    }

    testsupport::TempDir resources;
};

}  // namespace playdock
