// libFuzzer target for scene descriptions: any text that parses as JSON is registered as a
// description module and built through CreatorManager::createScene, with a resource
// folder that holds an image, an atlas and a font for the records that name them. The
// build must end in a tree or in an Error: no crash, no endless recursion, no unbounded
// memory. Seeds: fuzz/corpus/fuzz_scene_description/ (DemoIP's description and small
// fixtures).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "FakeHost.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Font.h"
#include "engine/GLView.h"
#include "engine/Image.h"
#include "engine/ModuleRegistry.h"
#include "launch/main.h"
#include "scene/CreatorManager.h"
#include "util/Value.h"

namespace {

constexpr const char* kModuleName = "Fuzz.res.Scene";

// The resource folder "Fuzz/res" under a temporary search path, made once.
void prepareResources() {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "playdock-fuzz-scene";
    std::filesystem::create_directories(folder / "Fuzz/res");
    engine::Image image;
    image.initWithSize(8, 8, engine::Color4B(10, 20, 30, 255));
    for (const char* name : {"bg.png", "button.png", "panel.png", "badge.png", "ground.png"}) {
        image.saveToPNG((folder / "Fuzz/res" / name).string());
    }
    const std::filesystem::path atlasData = PLAYDOCK_TEST_DATA_DIR "/atlas";
    std::error_code error;
    std::filesystem::copy_file(atlasData / "atlas.plist", folder / "Fuzz/res/atlas.plist",
                               std::filesystem::copy_options::overwrite_existing, error);
    std::filesystem::copy_file(atlasData / "atlas.png", folder / "Fuzz/res/atlas.png",
                               std::filesystem::copy_options::overwrite_existing, error);
    if (const auto sans = engine::FontCache::getInstance()->findSystemFontFile("DejaVu Sans")) {
        std::filesystem::create_directories(folder / "Fuzz/res/fonts");
        std::filesystem::copy_file(sans->path, folder / "Fuzz/res/fonts/DejaVuSans-Bold.ttf",
                                   std::filesystem::copy_options::overwrite_existing, error);
    }
    engine::FileUtils::getInstance()->setSearchPaths({folder.string()});
}

// The engine and the core, set up once: a 1334 × 750 view and the fake host, whose
// record of host calls is emptied at every later call.
void setUp() {
    static testsupport::FakeHost* host = nullptr;
    if (host != nullptr) {
        host->clear();
        return;
    }
    host = new testsupport::FakeHost(engine::TargetPlatform::Desktop);
    engine::Director::getInstance()->setOpenGLView(
        engine::GLView::create("fuzz", engine::Size(1334, 750)));
    playdock::startCore();
    prepareResources();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    setUp();
    const playdock::Value records =
        playdock::readJsonOrDiscarded(std::string_view(reinterpret_cast<const char*>(data), size));
    if (records.is_discarded()) {
        return 0;
    }
    engine::ModuleRegistry* registry = engine::ModuleRegistry::getInstance();
    registry->unload(kModuleName);
    registry->setPreload(kModuleName, playdock::sceneDescriptionLoader(records));
    try {
        playdock::CreatorManager::createScene("Fuzz/res", kModuleName);
    } catch (const std::exception&) {
        // A description that fails its checks is refused; that is the expected outcome.
    }
    return 0;
}
