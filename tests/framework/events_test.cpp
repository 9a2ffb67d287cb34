// The custom-event service and the log store.
#include <gmock/gmock.h>

#include <ctime>
#include <regex>

#include "CoreFixture.h"
#include "base/Clock.h"
#include "core/CocosManager.h"
#include "engine/EventDispatcher.h"

namespace playdock {
namespace {

using ::testing::ElementsAre;

class EventsTest : public CoreFixture {
protected:
    // This initialiser runs after CoreFixture's constructor, so the manager is taken from the
    // singleton once the base fixture is in place.
    std::shared_ptr<EventManager> events = CocosManager::getInstance()->getEventManager();
};

// Listeners of one name run in the order they were registered. The first send gives both of them
// 5. After the first is removed, the second send carries no data, which the callback receives as
// null and textOf writes as "nil". Sending a name without listeners adds nothing.
TEST_F(EventsTest, EveryListenerOfTheNameRunsUntilItIsRemoved) {
    std::vector<std::string> calls;
    const Value data = 5;
    const auto first = events->registerEvent(
        "e", [&](const Value* user) { calls.push_back("first " + textOf(user)); });
    events->registerEvent("e",
                          [&](const Value* user) { calls.push_back("second " + textOf(user)); });
    events->registerEvent("other", [&](const Value*) { calls.push_back("other"); });
    EXPECT_EQ(first->getFixedPriority(), 1);

    events->sendEvent("e", &data);
    events->removeListener(first);
    events->sendEvent("e");
    events->sendEvent("nobody");
    EXPECT_THAT(calls, ElementsAre("first 5", "second 5", "second nil"));
}

TEST_F(EventsTest, AListenerMayRemoveItselfAndOthersDuringTheDispatch) {
    std::vector<std::string> calls;
    EventManager::Listener self;
    EventManager::Listener later;
    // Both handles are captured by reference because they are assigned only after registerEvent
    // returns; the callback reads them later, during the dispatch. The second listener is removed
    // before its turn, so it must be skipped in the dispatch already under way.
    self = events->registerEvent("e", [&](const Value*) {
        calls.push_back("self");
        events->removeListener(self);
        events->removeListener(later);
    });
    later = events->registerEvent("e", [&](const Value*) { calls.push_back("later"); });
    events->sendEvent("e");
    events->sendEvent("e");
    EXPECT_THAT(calls, ElementsAre("self"));
}

TEST_F(EventsTest, SetInfoStampsStoresAndAnnouncesTheLine) {
    std::vector<std::string> announced;
    events->registerEvent(
        "luaLog", [&](const Value* line) { announced.push_back(line->get<std::string>()); });
    const auto log = CocosManager::getInstance()->getLogManager();
    // The bounds come from the framework's own clock: time() reads a coarser clock that
    // may still show the previous second when the line is stamped.
    const auto before = static_cast<std::time_t>(epochSeconds());
    log->setInfo("abc");
    log->setInfo("def");
    const auto after = static_cast<std::time_t>(epochSeconds());
    ASSERT_EQ(log->getLogInfo().size(), 2u);
    // The listener receives the line as it is stored, stamp included, so the two lists must be
    // equal entry by entry.
    EXPECT_EQ(announced, log->getLogInfo());

    // The stamp is the "%c" text of a moment during the call.
    const std::string& line = log->getLogInfo()[0];
    ASSERT_TRUE(line.ends_with("  abc")) << line;
    bool matched = false;
    // The call may cross a second boundary, so each second of the interval is tried. With bounds
    // 100 and 101, both stamps are formatted and one of them must give the line.
    for (std::time_t moment = before; moment <= after && !matched; ++moment) {
        char stamp[128];
        std::tm local{};
        localtime_r(&moment, &local);
        std::strftime(stamp, sizeof stamp, "%c", &local);
        matched = line == std::string(stamp) + "  abc";
    }
    EXPECT_TRUE(matched) << line;
}

TEST_F(EventsTest, CleanForgetsLinesListenersAndTheCounter) {
    const auto log = CocosManager::getInstance()->getLogManager();
    int placed = 0;
    log->addListener(events->registerEvent("luaLog", [&](const Value*) { ++placed; }));
    log->addListener(events->registerEvent("luaLog", [&](const Value*) { ++placed; }));
    log->setLine(3);
    log->setInfo("one");
    EXPECT_EQ(placed, 2);

    // Listeners handed to addListener must leave the dispatcher too, not just the log's own list:
    // the count stays at 2 when the next line is set. The store itself stays usable and then holds
    // that one line.
    log->clean();
    log->setInfo("two");
    EXPECT_EQ(placed, 2);
    EXPECT_EQ(log->getLine(), 0);
    EXPECT_TRUE(log->getListenerList().empty());
    EXPECT_THAT(log->getLogInfo(), ElementsAre(::testing::EndsWith("  two")));
    EXPECT_FALSE(
        engine::Director::getInstance()->getEventDispatcher()->hasCustomEventListener("luaLog"));
}

}  // namespace
}  // namespace playdock
