// The core's registry entries: what a launch's emptied registry drops and what loading a
// module again puts back to its defaults; the module manager's own operations.
#include <gmock/gmock.h>

#include "CoreFixture.h"
#include "base/Error.h"
#include "core/CocosManager.h"
#include "core/GlobalConfig.h"
#include "core/config.h"
#include "engine/GLView.h"

namespace playdock {
namespace {

using ::testing::ElementsAre;

// Most tests here change state, empty the registry with clearLoadedModules() and then ask for a
// module again. The split they rely on is that objects held by the registry are replaced on the
// next request, while the values behind config() and globalConfig() stay until their own module is
// loaded again.
class ModulesTest : public CoreFixture {};

TEST_F(ModulesTest, ModuleManagerLivesUntilTheRegistryForgetsIt) {
    const auto first = CocosManager::getInstance();
    EXPECT_EQ(CocosManager::getInstance(), first);
    EXPECT_EQ(first->getCocosState(), CocosState::READY);
    EXPECT_EQ(first->getDesignResolutionSize(), engine::Size(750, 1334));
    EXPECT_EQ(first->getAutoScale(), engine::ResolutionPolicy::FIXED_HEIGHT);
    ASSERT_TRUE(first->getEventManager());
    ASSERT_TRUE(first->getLogManager());
    // The text marks the old log manager, so the empty log info read from the second manager
    // proves that the log manager was replaced too.
    first->getLogManager()->setInfo("kept until the launch");

    clearLoadedModules();
    const auto second = CocosManager::getInstance();
    // The first manager is still read after the clearing, so it has to outlive its registry entry
    // for this comparison.
    EXPECT_NE(second, first);
    EXPECT_NE(second->getEventManager(), first->getEventManager());
    EXPECT_TRUE(second->getLogManager()->getLogInfo().empty());
    // Nothing here required the module by name, so it was getInstance() that loaded the entry
    // again.
    EXPECT_TRUE(engine::ModuleRegistry::getInstance()->isLoaded(kCocosManagerModule));

    // Dropping this one entry is enough to get a new manager; the rest of the registry can stay
    // loaded.
    engine::ModuleRegistry::getInstance()->unload(kCocosManagerModule);
    EXPECT_NE(CocosManager::getInstance(), second);
}

TEST_F(ModulesTest, CoreLoadersAreRegisteredOnFirstNeed) {
    const auto before = CocosManager::getInstance();
    // This removes the registry object itself, not just its loaded modules, so getInstance() has
    // to work on a registry that starts from nothing.
    engine::ModuleRegistry::destroyInstance();
    const auto after = CocosManager::getInstance();
    EXPECT_NE(after, before);
    // The bridge is a different module from the one getInstance() asked for, so its loader must
    // have been registered along with the manager's.
    EXPECT_NO_THROW(engine::ModuleRegistry::getInstance()->require(kNativeInterFaceModule));
}

TEST_F(ModulesTest, GlobalConfigReturnsToItsDefaultsWhenTheBridgeLoadsAgain) {
    globalConfig().ABROAD_VERSION = true;
    globalConfig().DISABLE_LOG = true;
    requireModule(kNativeInterFaceModule);  // already loaded: nothing happens
    requireModule(kGlobalConfigModule);
    EXPECT_TRUE(globalConfig().ABROAD_VERSION);

    clearLoadedModules();
    EXPECT_TRUE(globalConfig().DISABLE_LOG);  // the values stay until a load
    // Only the bridge is required, yet both flags fall back to false, so loading it also loads the
    // global configuration.
    requireModule(kNativeInterFaceModule);
    EXPECT_FALSE(globalConfig().ABROAD_VERSION);
    EXPECT_FALSE(globalConfig().DISABLE_LOG);
    EXPECT_EQ(globalConfig().ANDROID_CLASSNAME_V2,
              "com.tovik.android.lumba.dp.service.cocos.CocosV2NativeInterface");
}

TEST_F(ModulesTest, ConfigKeepsItsValuesAcrossLaunchesUntilItIsLoadedAgain) {
    // Both values differ from the defaults checked at the end, true and "DemoIP", so a reload
    // cannot go unnoticed.
    config().CC_SHOW_FPS = false;
    config().LUMBA_COCOS_MODULE_NAME = "HelloWorld";
    clearLoadedModules();
    requireModule(kNativeInterFaceModule);  // a launch on iOS: config is not loaded again
    EXPECT_FALSE(config().CC_SHOW_FPS);
    EXPECT_EQ(config().LUMBA_COCOS_MODULE_NAME, "HelloWorld");

    requireModule(kConfigModule);  // the entry script again, as on Android
    EXPECT_TRUE(config().CC_SHOW_FPS);
    EXPECT_EQ(config().LUMBA_COCOS_MODULE_NAME, "DemoIP");
    EXPECT_EQ(config().DEBUG, 2);
    EXPECT_EQ(config().CC_START_TIME, 0);
    EXPECT_FALSE(config().CC_CONFIG_JSON);
    EXPECT_EQ(config().CC_SCHEME_VERSION, 1);
}

TEST_F(ModulesTest, StateFollowsEachCallAndCleanGameManagerMakesItReady) {
    const auto manager = CocosManager::getInstance();
    EXPECT_EQ(manager->getCocosState(), CocosState::READY);
    // The list repeats a state and also steps backwards, so the setter must accept any order. It
    // ends on GMLOADING, which gives cleanGameManager() something to reset.
    const CocosState steps[] = {CocosState::GMLOADING, CocosState::GMLOADING,
                                CocosState::GMLOADED,  CocosState::READY,
                                CocosState::GMLOADED,  CocosState::GMLOADING};
    for (const CocosState state : steps) {
        manager->setCocosState(state);
        EXPECT_EQ(manager->getCocosState(), state);
    }
    manager->cleanGameManager();
    EXPECT_EQ(manager->getCocosState(), CocosState::READY);
    EXPECT_FALSE(manager->getGameManager());
}

TEST_F(ModulesTest, UpdateFilePathSearchesTheFolderFirst) {
    // Each update goes to the front, so the folder given last is searched first and "a/" ends up
    // last.
    engine::FileUtils::getInstance()->setSearchPaths({"a/"});
    CocosManager::getInstance()->updateFilePath("b/");
    CocosManager::getInstance()->updateFilePath("");
    EXPECT_THAT(engine::FileUtils::getInstance()->getSearchPaths(), ElementsAre("", "b/", "a/"));
}

TEST_F(ModulesTest, DecodedRecordIsOneObjectSharedWithTheLaunchGlobal) {
    const auto manager = CocosManager::getInstance();
    // Both config and nativeData are objects, which selects scheme 2, and the path is then
    // nativeData's "p2" instead of the outer "p0".
    manager->decodeConfigJson(
        R"({"path":"p0","config":{"mainScript":"A"},"nativeData":{"path":"p2"}})");
    ASSERT_TRUE(manager->getConfigJson());
    EXPECT_EQ(manager->getConfigJson(), config().CC_CONFIG_JSON);
    EXPECT_EQ(config().CC_SCHEME_VERSION, 2);
    EXPECT_EQ((*config().CC_CONFIG_JSON)["path"], "p2");
    (*manager->getConfigJson())["seen"] = true;
    // The mark was written through the manager's handle and is read through the global one, so
    // neither side holds a copy.
    EXPECT_EQ((*config().CC_CONFIG_JSON)["seen"], true);
    EXPECT_THAT(host.printed(), ElementsAre("intCocosV2Data"));

    // Without nativeData the scheme goes back to 1 and nothing more is printed, so the count stays
    // at the one line from the first decode.
    manager->decodeConfigJson(R"({"path":"p0","config":{"mainScript":"A"}})");
    EXPECT_EQ(config().CC_SCHEME_VERSION, 1);
    EXPECT_EQ(host.printed().size(), 1u);
}

TEST_F(ModulesTest, HalvesThatAreNotBothObjectsAreReadAsSchemeOneWithAWarning) {
    const auto manager = CocosManager::getInstance();
    // The nativeData key is present but null, so scheme 1 applies and the path is the outer "p0",
    // not the "p1" inside config.
    manager->decodeConfigJson(R"({"path":"p0","config":{"path":"p1"},"nativeData":null})");
    EXPECT_EQ(config().CC_SCHEME_VERSION, 1);
    EXPECT_EQ((*manager->getConfigJson())["path"], "p0");
    const auto logs = host.payloadsOf("cocos_clog");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0]["level"], "WARN");
}

TEST_F(ModulesTest, TextThatIsNoJsonObjectStopsWithAnError) {
    const auto manager = CocosManager::getInstance();
    // Two objects, even empty ones, select scheme 2. The 1 expected after the first bad text
    // therefore shows that a failed decode has already reset the version when it throws.
    manager->decodeConfigJson(R"({"config":{},"nativeData":{}})");
    // The first two texts do not parse at all; the last two are valid JSON but not objects, and
    // must fail in the same way.
    for (const char* text : {"", "{", "[1]", "7"}) {
        EXPECT_THROW(manager->decodeConfigJson(text), Error) << text;
        EXPECT_EQ(config().CC_SCHEME_VERSION, 1);
    }
}

}  // namespace
}  // namespace playdock
