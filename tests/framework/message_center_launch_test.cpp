// The message center's "load" message starts a real launch through the entry script, at
// the end of the frame in which it arrived.
#include <gtest/gtest.h>

#include "LaunchFixture.h"
#include "bridge/MessageCenter.h"

namespace playdock {
namespace {

class MessageCenterLaunchTest : public LaunchFixture {};

TEST_F(MessageCenterLaunchTest, LoadMessageLaunchesTheGameAtTheEndOfTheFrame) {
    load(testGameConfig("first"));
    const std::shared_ptr<GameManager> firstGame = cocosManager()->getGameManager();
    ASSERT_NE(firstGame, nullptr);

    const Value record{{"mainScript", "TestManager"},
                       {"path", "second/TestGame"},
                       {"configJson", Value{{"log_params", {{"cocosid", "c2"}}}}.dump()}};
    MessageCenter::sendMessage("load", record.dump());
    EXPECT_EQ(cocosManager()->getGameManager(), firstGame);

    engine::Director::getInstance()->mainLoop(1.0f / 30);
    const std::shared_ptr<CocosManager> manager = cocosManager();
    EXPECT_EQ(manager->getCocosState(), CocosState::GMLOADED);
    ASSERT_NE(manager->getGameManager(), nullptr);
    EXPECT_NE(manager->getGameManager(), firstGame);
    EXPECT_EQ(manager->getPath(), "second/TestGame");
    EXPECT_EQ((*manager->getConfigJson())["log_params"]["cocosid"], "c2");
}

}  // namespace
}  // namespace playdock
