// Module registry: cache, preload table, searchers, the not-found report, unloading, loops
// and loaders that use the registry while they run.
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/ModuleRegistry.h"

namespace {

using engine::ModuleError;
using engine::ModuleNotFound;
using engine::ModuleRegistry;
using engine::SearchResult;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Drives the module registry with loaders and searchers that leave a trace. A loader from
// countingLoader adds its tag to runs when it is called, so a test can tell a cached value from a
// fresh load. A require looks in the loaded cache, then the preload table, then the searchers in
// the order they were added, and keeps the result under the name. Later tests let loaders,
// searchers and module destructors call back into the registry during those steps. The last test
// covers the static mapping from names to paths.
struct Counter {
    int value = 0;
};

class ModuleRegistryTest : public ::testing::Test {
protected:
    // The registry is a singleton, so it is destroyed here to give the next test an empty one.
    // This also has to happen before the fixture goes, because the stored loaders hold its this
    // pointer.
    void TearDown() override { ModuleRegistry::destroyInstance(); }

    // A loader that counts its runs and returns a fresh shared object each time.
    engine::ModuleLoader countingLoader(std::string tag) {
        // The tag is recorded when the loader runs, not when it is made or registered.
        return [this, tag](const std::string&) {
            runs.push_back(tag);
            return std::make_shared<std::string>(tag);
        };
    }

    // A searcher that finds only `name` and otherwise says where it looked.
    engine::ModuleSearcher searcherFor(std::string name, std::string tag) {
        return [this, name, tag](const std::string& wanted) {
            if (wanted == name) {
                // Finding a module only hands over a loader; nothing is added to runs until the
                // registry calls it.
                return SearchResult::found(countingLoader(tag));
            }
            return SearchResult::notFound({"no file '" + tag + "/" + wanted + "'"});
        };
    }

    std::string textOf(const std::string& name) {
        // The type must be exactly the one countingLoader returns, or requireAs throws. The string
        // is copied out, so the result outlives an unload.
        return *registry.requireAs<std::shared_ptr<std::string>>(name);
    }

    ModuleRegistry& registry = *ModuleRegistry::getInstance();
    std::vector<std::string> runs;
};

TEST_F(ModuleRegistryTest, LoadsOnceAndReturnsTheCachedValue) {
    registry.setPreload("core.A", countingLoader("a"));
    auto firstValue = registry.requireAs<std::shared_ptr<std::string>>("core.A");
    auto secondValue = registry.requireAs<std::shared_ptr<std::string>>("core.A");
    // This compares pointers, not texts: a second run of the loader would give an equal string in
    // another object.
    EXPECT_EQ(firstValue, secondValue);
    EXPECT_THAT(runs, ElementsAre("a"));
    EXPECT_TRUE(registry.isLoaded("core.A"));
}

TEST_F(ModuleRegistryTest, PreloadComesFirstThenSearchersInOrder) {
    registry.addSearcher("one", searcherFor("x", "one"));
    registry.addSearcher("two", searcherFor("x", "two"));
    registry.addSearcher("three", searcherFor("y", "three"));
    registry.setPreload("p", countingLoader("preload"));
    registry.addSearcher("late", searcherFor("p", "late"));

    EXPECT_EQ(textOf("x"), "one");
    EXPECT_EQ(textOf("y"), "three");
    EXPECT_EQ(textOf("p"), "preload");

    // Adding a searcher under a name already in use replaces the old one, so "one" now finds z and
    // no longer x.
    registry.addSearcher("one", searcherFor("z", "one-again"));
    registry.removeSearcher("three");
    // Without this, x and y would still come from the cache and the changed searchers would not be
    // asked.
    registry.clearLoaded();
    EXPECT_EQ(textOf("x"), "two") << "a replaced searcher no longer finds x";
    EXPECT_EQ(textOf("z"), "one-again");
    EXPECT_THROW(registry.require("y"), ModuleNotFound);
}

TEST_F(ModuleRegistryTest, NotFoundListsEveryPlaceLooked) {
    registry.addSearcher("game", searcherFor("other", "game"));
    // A searcher that returns no lines adds nothing to the report, not even a blank line.
    registry.addSearcher("silent", [](const std::string&) { return SearchResult::notFound({}); });
    registry.addSearcher("scene", searcherFor("other", "scene"));
    try {
        registry.require("Hello.src.Main");
        FAIL() << "expected ModuleNotFound";
    } catch (const ModuleNotFound& error) {
        EXPECT_STREQ(error.what(),
                     "module 'Hello.src.Main' not found:"
                     "\n\tno field preload['Hello.src.Main']"
                     "\n\tno file 'game/Hello.src.Main'"
                     "\n\tno file 'scene/Hello.src.Main'");
        EXPECT_THAT(error.what(), HasSubstr(ModuleNotFound::notFoundText("Hello.src.Main")));
    }
    EXPECT_FALSE(registry.isLoaded("Hello.src.Main"));
}

TEST_F(ModuleRegistryTest, LongNamesAreQuotedShortAndNotSearched) {
    int searches = 0;
    registry.addSearcher("counting", [&searches](const std::string&) {
        ++searches;
        return SearchResult::notFound({});
    });
    const std::string longest(1024, 'n');
    const std::string tooLong(1025, 'n');
    EXPECT_THROW(registry.require(longest), ModuleNotFound);
    EXPECT_EQ(searches, 1) << "a name of 1024 bytes is looked for";
    try {
        registry.require(tooLong);
        FAIL() << "expected ModuleNotFound";
    } catch (const ModuleNotFound& error) {
        // A name over the limit is quoted by its first 200 bytes and its full length, which keeps
        // the message short however long the name is.
        EXPECT_EQ(std::string(error.what()), "module '" + std::string(200, 'n') +
                                                 "\u2026 (1025 bytes)' not found:"
                                                 "\n\ta module name is at most 1024 bytes long");
        EXPECT_THAT(error.what(), HasSubstr(ModuleNotFound::notFoundText(tooLong)));
    }
    EXPECT_EQ(searches, 1) << "a longer one is not";
}

TEST_F(ModuleRegistryTest, FailingLoaderLeavesNothingCached) {
    bool fail = true;
    registry.setPreload("flaky", [&](const std::string&) -> engine::ModuleValue {
        if (fail) {
            throw std::runtime_error("broken module");
        }
        return 7;
    });
    // The loader's own exception reaches the caller with its type intact, not turned into a
    // ModuleNotFound.
    EXPECT_THROW(registry.require("flaky"), std::runtime_error);
    EXPECT_FALSE(registry.isLoaded("flaky"));
    // The loader captured fail by reference, so the entry already in the preload table succeeds on
    // the next call.
    fail = false;
    EXPECT_EQ(registry.requireAs<int>("flaky"), 7);
}

TEST_F(ModuleRegistryTest, ClearingTheCacheKeepsThePreloadTable) {
    registry.setPreload("a", countingLoader("a"));
    registry.setPreload("b", countingLoader("b"));
    registry.setLoaded("plain", 3);
    registry.require("a");
    registry.require("b");

    EXPECT_TRUE(registry.unload("a"));
    EXPECT_FALSE(registry.unload("a"));
    // The names come sorted, not in order of loading: "plain" was stored first but is listed after
    // "b".
    EXPECT_THAT(registry.getLoadedNames(), ElementsAre("b", "plain"));
    registry.clearLoaded();
    EXPECT_THAT(registry.getLoadedNames(), IsEmpty());
    EXPECT_THAT(registry.getPreloadNames(), ElementsAre("a", "b"));

    registry.require("a");
    // The second "a" is the reload after clearing; b was not required again, so it has no second
    // entry.
    EXPECT_THAT(runs, ElementsAre("a", "b", "a"));
    EXPECT_TRUE(registry.removePreload("a"));
    EXPECT_FALSE(registry.hasPreload("a"));
    EXPECT_TRUE(registry.isLoaded("a")) << "dropping a loader keeps its loaded module";
}

TEST_F(ModuleRegistryTest, TypedAccessFailsCleanlyOnAnotherType) {
    registry.setLoaded("number", 5);
    EXPECT_THROW(registry.requireAs<std::string>("number"), ModuleError);
    // A value of another type and an absent name both give nullopt, so this call alone cannot tell
    // them apart.
    EXPECT_EQ(registry.getLoadedAs<std::string>("number"), std::nullopt);
    EXPECT_EQ(registry.getLoadedAs<int>("number"), 5);
    EXPECT_EQ(registry.getLoadedAs<int>("absent"), std::nullopt);
}

TEST_F(ModuleRegistryTest, LoadersMayRequireOtherModules) {
    registry.setPreload("leaf", countingLoader("leaf"));
    registry.setPreload("root", [&](const std::string&) {
        auto leaf = registry.requireAs<std::shared_ptr<std::string>>("leaf");
        // The preload table grows here while a loader taken from it is still running.
        registry.setPreload("late", countingLoader("late"));
        return std::make_shared<std::string>("root+" + *leaf);
    });
    EXPECT_EQ(textOf("root"), "root+leaf");
    EXPECT_EQ(textOf("late"), "late");
    EXPECT_THAT(registry.getLoadedNames(), ElementsAre("late", "leaf", "root"));
}

TEST_F(ModuleRegistryTest, LoopsAreErrorsNotRecursion) {
    registry.setPreload("self", [&](const std::string& name) { return registry.require(name); });
    registry.setPreload("a", [&](const std::string&) { return registry.require("b"); });
    registry.setPreload("b", [&](const std::string&) { return registry.require("a"); });

    for (const std::string name : {"self", "a"}) {
        try {
            registry.require(name);
            FAIL() << "expected a loop error for " << name;
        } catch (const ModuleNotFound&) {
            // This handler stands before the one for ModuleError, so a not-found error cannot pass
            // as the loop error.
            FAIL() << "a loop is not a missing module";
        } catch (const ModuleError& error) {
            // For "a", its loader requires b, whose loader requires a again while a is still
            // loading. That inner call throws, and the error passes out through both loaders still
            // naming a.
            EXPECT_THAT(error.what(), HasSubstr("loop or previous error loading module '" + name));
        }
    }
    EXPECT_THAT(registry.getLoadedNames(), IsEmpty());

    registry.setPreload("self", [](const std::string&) { return 1; });
    EXPECT_EQ(registry.requireAs<int>("self"), 1) << "a failed load can be retried";
}

TEST_F(ModuleRegistryTest, LoadersAndSearchersMayChangeTheirOwnTables) {
    registry.setLoaded("old", 1);
    // The loader empties the cache and removes its own preload entry while it runs. Its value is
    // stored after it returns, so "wiper" survives the clearing and "old" does not.
    registry.setPreload("wiper", [&](const std::string& name) {
        registry.clearLoaded();
        registry.removePreload(name);
        return 2;
    });
    EXPECT_EQ(registry.requireAs<int>("wiper"), 2);
    EXPECT_THAT(registry.getLoadedNames(), ElementsAre("wiper"));

    // The searcher goes on using its captures after removing itself, so the registry has to keep
    // the callable alive until the call ends. The list changes from quitter, finder to finder,
    // newcomer; stepping on by index in the live list would skip finder and reach newcomer.
    registry.addSearcher("quitter", [&](const std::string&) {
        registry.removeSearcher("quitter");
        registry.addSearcher("newcomer", searcherFor("n", "newcomer"));
        return SearchResult::notFound({"quitter gave up"});
    });
    registry.addSearcher("finder", searcherFor("n", "finder"));
    EXPECT_EQ(textOf("n"), "finder") << "the search goes on through the searchers it started with";
    // Unloading forces a second search, now through the changed list, where finder still stands
    // before newcomer.
    registry.unload("n");
    EXPECT_EQ(textOf("n"), "finder");
}

// A module whose destruction uses the registry, as a singleton cleaning up might.
struct Reentrant {
    Reentrant(ModuleRegistry* registryToUse, std::string otherName)
        : registry(registryToUse), other(std::move(otherName)) {}
    // Runs inside whichever registry call drops the last reference, so that call must cope with
    // its tables being changed under it. The pointer is not owned, and the registry has to outlive
    // the object.
    ~Reentrant() { registry->unload(other); }

    ModuleRegistry* registry;
    std::string other;
};

TEST_F(ModuleRegistryTest, ModuleDestructorsMayUseTheRegistry) {
    registry.setLoaded("x", std::make_shared<Reentrant>(&registry, "y"));
    registry.setLoaded("y", std::make_shared<Reentrant>(&registry, "x"));
    registry.setLoaded("z", std::make_shared<Reentrant>(&registry, "z"));
    EXPECT_TRUE(registry.unload("z"));
    registry.setLoaded("z", std::make_shared<Reentrant>(&registry, "z"));
    // Overwriting drops the old object, whose destructor unloads the very name being written.
    registry.setLoaded("z", 0);
    // x and y unload each other, so destroying either one calls back into the cache while it is
    // being cleared.
    registry.clearLoaded();
    EXPECT_THAT(registry.getLoadedNames(), IsEmpty());
}

TEST(ModulePathFromName, MapsDotsToFoldersAndRejectsEscapes) {
    using engine::ModuleRegistry;
    EXPECT_EQ(ModuleRegistry::modulePathFromName("a"), "a");
    EXPECT_EQ(ModuleRegistry::modulePathFromName("HelloWorld.src.Main"), "HelloWorld/src/Main");
    EXPECT_EQ(ModuleRegistry::modulePathFromName("game-1.scene_2"), "game-1/scene_2");

    // Dots at an end or side by side would leave empty path segments: "a..b" would become "a//b".
    // The entries with a NUL byte are built with an explicit length, since a plain literal would
    // end at that byte.
    const std::string rejected[] = {
        "",
        ".",
        "..",
        "a.",
        ".a",
        "a..b",
        "a...b",
        "a/b",
        "/abs",
        "a\\b",
        "C:\\x.y",
        "a.b/../c",
        std::string("a\0b", 3),
        std::string(1, '\0'),
    };
    for (const auto& name : rejected) {
        EXPECT_EQ(ModuleRegistry::modulePathFromName(name), std::nullopt)
            << testing::PrintToString(name);
    }
}

}  // namespace
