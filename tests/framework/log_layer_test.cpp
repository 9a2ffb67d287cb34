// The log store's on-screen layer: its scroll view, the labels of stored and announced
// lines, the shared line counter, clean resets, and listeners whose layer or store is gone.
#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

#include "CoreFixture.h"
#include "core/CocosManager.h"
#include "core/LogManager.h"
#include "engine/GLView.h"
#include "engine/Label.h"
#include "engine/Layer.h"
#include "engine/Scene.h"
#include "engine/ScrollView.h"

namespace playdock {
namespace {

using engine::ui::ScrollView;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::IsEmpty;

// A window low enough that a container of 100 is taller than the view (120 - 30).
constexpr float kWinWidth = 300;
constexpr float kWinHeight = 120;

class LogLayerTest : public CoreFixture {
protected:
    // The window has to be in place before a test calls getLayer(), because the sizes and
    // positions expected below are worked out from it. The log member is already set by then, as
    // members are initialised before this body runs.
    LogLayerTest() {
        engine::Director::getInstance()->setOpenGLView(
            engine::GLView::create("log layer", engine::Size(kWinWidth, kWinHeight)));
    }

    // The scroll view of a log layer.
    static std::shared_ptr<ScrollView> viewOf(const std::shared_ptr<engine::Layer>& layer) {
        // A fatal ASSERT can't be used in a function that returns a value, so a wrong child count
        // is only recorded here and the helper goes on. The cast gives null for a child of another
        // type.
        EXPECT_EQ(layer->getChildrenCount(), 1u);
        return std::dynamic_pointer_cast<ScrollView>(layer->getChildren().at(0));
    }

    // The labels of a log layer, in the order they were placed.
    static std::vector<std::shared_ptr<engine::Label>> labelsOf(
        const std::shared_ptr<engine::Layer>& layer) {
        std::vector<std::shared_ptr<engine::Label>> labels;
        // A child that is not a label would show up as a null entry rather than being skipped, so
        // the indexes stay those of the children.
        for (const auto& child : viewOf(layer)->getInnerContainer()->getChildren()) {
            labels.push_back(std::dynamic_pointer_cast<engine::Label>(child));
        }
        return labels;
    }

    // The heights of a log layer's labels.
    static std::vector<float> heightsOf(const std::shared_ptr<engine::Layer>& layer) {
        std::vector<float> heights;
        for (const auto& label : labelsOf(layer)) {
            heights.push_back(label->getPosition().y);
        }
        return heights;
    }

    // This reference keeps the store alive for the whole test, unless the test resets it as the
    // last one does.
    std::shared_ptr<LogManager> log = CocosManager::getInstance()->getLogManager();
};

TEST_F(LogLayerTest, TheLayerHoldsAScrollViewOverTheWindow) {
    const auto layer = log->getLayer();
    EXPECT_FALSE(layer->isTouchEnabled());
    EXPECT_EQ(layer->getPosition(), engine::Vec2(0, 0));

    const auto view = viewOf(layer);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isTouchEnabled());
    EXPECT_FALSE(view->isSwallowTouches());
    EXPECT_TRUE(view->isBounceEnabled());
    EXPECT_EQ(view->getDirection(), ScrollView::Direction::BOTH);
    // With its anchor at the lower left corner the view covers the heights 20 to 110 (20 + 120 -
    // 30), which leaves 10 free at the top of the window.
    EXPECT_EQ(view->getContentSize(), engine::Size(kWinWidth, kWinHeight - 30));
    EXPECT_EQ(view->getAnchorPoint(), engine::Vec2(0, 0));
    EXPECT_EQ(view->getPosition(), engine::Vec2(0, 20));
    EXPECT_EQ(view->getScrollBarWidth(), 10);
    EXPECT_THAT(labelsOf(layer), IsEmpty());
    // The layer registers its listener as soon as it is made, even when the store has no lines
    // yet.
    EXPECT_EQ(log->getListenerList().size(), 1u);
}

TEST_F(LogLayerTest, StoredLinesStandOldestLowestAndNewLinesGoOnTop) {
    log->setInfo("one");
    log->setInfo("two");
    log->setInfo("three");
    const auto layer = log->getLayer();
    // Lines stand 50 apart from 0 upwards. The container is as high as the position of the newest
    // label, so three lines give 100 and not 150.
    EXPECT_THAT(heightsOf(layer), ElementsAre(0, 50, 100));
    EXPECT_EQ(viewOf(layer)->getInnerContainerSize(), engine::Size(4 * kWinWidth, 100));

    const auto labels = labelsOf(layer);
    EXPECT_THAT(labels[0]->getString(), EndsWith("  one"));
    EXPECT_THAT(labels[2]->getString(), EndsWith("  three"));
    for (const auto& label : labels) {
        EXPECT_EQ(label->getSystemFontName(), "Arial");
        EXPECT_EQ(label->getSystemFontSize(), 25);
        EXPECT_EQ(label->getAnchorPoint(), engine::Vec2(0, 0.5f));
        EXPECT_EQ(label->getTextColor(), engine::Color4B(255, 255, 255, 255));
    }

    // From here the line arrives through the layer's listener instead of being read from the store
    // by getLayer(). It must continue the same spacing: the counter stands at 3, so the label goes
    // to 3 * 50 = 150.
    log->setInfo("four");
    EXPECT_THAT(heightsOf(layer), ElementsAre(0, 50, 100, 150));
    EXPECT_THAT(labelsOf(layer).back()->getString(), EndsWith("  four"));
    EXPECT_EQ(viewOf(layer)->getInnerContainerSize(), engine::Size(4 * kWinWidth, 150));
    EXPECT_EQ(log->getLine(), 4);
}

TEST_F(LogLayerTest, EveryLayerOfAStoreSharesItsLineCounter) {
    for (const char* line : {"one", "two", "three"}) {
        log->setInfo(line);
    }
    const auto first = log->getLayer();
    const auto second = log->getLayer();
    // The first layer used up counts 0 to 2, so the second starts at 3 * 50 = 150. The next line
    // is placed once by each layer, at 6 * 50 = 300 and 7 * 50 = 350, which leaves the counter at
    // 8.
    EXPECT_THAT(heightsOf(second), ElementsAre(150, 200, 250));

    log->setInfo("four");
    EXPECT_THAT(heightsOf(first), ElementsAre(0, 50, 100, 300));
    EXPECT_THAT(heightsOf(second), ElementsAre(150, 200, 250, 350));
    EXPECT_EQ(log->getLine(), 8);
    EXPECT_EQ(log->getListenerList().size(), 2u);
}

TEST_F(LogLayerTest, AfterCleanNoLayerGrowsAndTheNextStartsAtTheBottom) {
    log->setInfo("old");
    const auto before = log->getLayer();
    log->clean();
    log->setInfo("new");
    // The label placed before the reset stays on the old layer, but clean() has cut the layer off
    // from later lines.
    EXPECT_THAT(heightsOf(before), ElementsAre(0));

    const auto after = log->getLayer();
    EXPECT_THAT(heightsOf(after), ElementsAre(0));
    EXPECT_THAT(labelsOf(after)[0]->getString(), EndsWith("  new"));
    EXPECT_EQ(log->getLine(), 1);
}

TEST_F(LogLayerTest, ALayerDestroyedAfterLeavingItsScenePlacesNothing) {
    const auto scene = engine::Scene::create();
    engine::Director::getInstance()->runWithScene(scene);
    scene->addChild(log->getLayer());
    const auto kept = log->getLayer();
    // The scene is the only holder of the first layer, so this destroys it while its listener is
    // still registered.
    scene->removeAllChildrenWithCleanup(true);

    log->setInfo("after");
    // The listener of the destroyed layer must not touch the counter either. If it did, the kept
    // layer would place its label second, at 50, and the counter would read 2.
    EXPECT_THAT(heightsOf(kept), ElementsAre(0));
    EXPECT_EQ(log->getLine(), 1);
    // The destroyed layer's listener stays until the store's clean.
    EXPECT_EQ(log->getListenerList().size(), 2u);
}

TEST_F(LogLayerTest, ALayerWhoseStoreIsGoneIgnoresTheNextStoresLines) {
    const auto layer = log->getLayer();
    // The fixture's own reference has to go first, or the old store would outlive the module reset
    // and the layer would still have it.
    log.reset();
    clearLoadedModules();  // the next launch's module manager and store

    const auto next = CocosManager::getInstance()->getLogManager();
    next->setInfo("next launch");
    EXPECT_THAT(labelsOf(layer), IsEmpty());
    EXPECT_EQ(next->getLine(), 0);
}

}  // namespace
}  // namespace playdock
