// The coin reward layer: the counter box and its re-laying, the number format, the count
// conversion, the counter and bonus label of each kind of reward, the frame-exact timeline
// with pausing, missing resources, and the scene's reward hooks.
#include "game/CoinRewardLayer.h"

#include <gmock/gmock.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "LaunchFixture.h"
#include "TempDir.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"

namespace playdock {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::IsEmpty;

// The screen size that the expected positions are computed from. Positions count from the bottom
// left, so a distance from the top or the right edge is subtracted from these.
constexpr float kWidth = 750;
constexpr float kHeight = 1334;
// A frame time that divides every duration of the animation.
constexpr float kFrame = 0.05f;

// The trailing slash lets tests append a relative file name directly. The folder itself comes from
// the build.
const std::string kResources = PLAYDOCK_RESOURCE_DIR "/";

class CoinRewardTest : public LaunchFixture {
protected:
    // The search path has to be set before a layer is created, because a layer looks up its images
    // and font then. The frame of zero seconds lets the director take the scene without moving any
    // time, and the clear drops start-up output so tests can compare printed lines exactly. The
    // scene already exists, since member initializers run before this body.
    CoinRewardTest() {
        engine::FileUtils::getInstance()->setSearchPaths({kResources});
        engine::Director::getInstance()->runWithScene(scene);
        engine::Director::getInstance()->mainLoop(0);
        host.clear();
    }

    // A new layer on the scene, at the reward layers' drawing order.
    std::shared_ptr<CoinRewardLayer> addLayer() {
        auto layer = CoinRewardLayer::create();
        scene->addChild(layer, REWARD_LAYER);
        return layer;
    }

    // Runs frames of kFrame for the seconds.
    static void advance(double seconds) {
        // Rounds instead of truncating because 0.05f is slightly larger than 0.05: 0.15 / kFrame
        // is just under 3, and cutting it off would run two frames instead of three.
        for (long frame = std::lround(seconds / kFrame); frame > 0; --frame) {
            engine::Director::getInstance()->mainLoop(kFrame);
        }
    }

    // The counter text at the start and after each of the three landings.
    static std::vector<std::string> counterTexts(CoinRewardLayer& layer) {
        // Must start in the frame of onShow, since the waits lead to the landings at 0.8, 1.0 and
        // 1.2 s. It leaves the animation at 1.2 s, so the caller still has to run out the rest.
        std::vector<std::string> texts = {layer.getCoinLabel()->getString()};
        advance(0.8);
        texts.push_back(layer.getCoinLabel()->getString());
        advance(0.2);
        texts.push_back(layer.getCoinLabel()->getString());
        advance(0.2);
        texts.push_back(layer.getCoinLabel()->getString());
        return texts;
    }

    // The flying coins: the layer's children after the box and the bonus coin.
    static std::vector<engine::Node*> flyingCoins(const CoinRewardLayer& layer) {
        // Keeps the children's order, so the newest coin is last. Landed coins remain children
        // after fading out, which keeps the index of a coin stable. The raw pointers are good only
        // while the layer holds the coins.
        std::vector<engine::Node*> coins;
        for (const auto& child : layer.getChildren()) {
            if (child != layer.getBackground() && child != layer.getCoinLabel() &&
                child != layer.getCoinSprite() && child != layer.getInitCoinSprite()) {
                coins.push_back(child.get());
            }
        }
        return coins;
    }

    std::shared_ptr<engine::Scene> scene = engine::Scene::create();
};

TEST_F(CoinRewardTest, CounterBoxIsLaidOutFromTheTopRightCorner) {
    const auto layer = addLayer();
    ASSERT_TRUE(layer->hasCounterBox());
    const auto& label = layer->getCoinLabel();
    const auto& coin = layer->getCoinSprite();
    const auto& background = layer->getBackground();
    const engine::Size coinSize = coin->getContentSize();
    const float labelWidth = label->getContentSize().width;
    // The anchor is at half height, so this puts the top of the coin 32 below the top of the
    // screen. Label and background share the same centre line.
    const float y = kHeight - coinSize.height / 2 - 32;

    // A new layer is present but invisible until onShow fades it in. Cascading is needed for that,
    // because the fade changes the layer's opacity and the box nodes must follow it.
    EXPECT_EQ(layer->getOpacity(), 0);
    EXPECT_TRUE(layer->isCascadeOpacityEnabled());
    // The order counts: the background comes first in the list so that label and coin lie over it.
    EXPECT_THAT(layer->getChildren(), ElementsAre(background, label, coin));
    EXPECT_EQ(label->getString(), "0");
    EXPECT_EQ(label->getTextColor(), engine::Color4B(255, 255, 255, 255));
    EXPECT_THAT(label->getTTFConfig().fontFilePath, EndsWith("coin/din-bold.ttf"));
    EXPECT_EQ(label->getTTFConfig().fontSize, 50);
    const std::vector<engine::Node*> boxNodes = {label.get(), coin.get(), background.get()};
    for (engine::Node* node : boxNodes) {
        EXPECT_EQ(node->getAnchorPoint(), engine::Vec2(1, 0.5f));
        EXPECT_FLOAT_EQ(node->getPositionY(), y);
    }
    // With the anchor on the right, x is the right edge. The label ends at 750 - 30 - 35 = 685,
    // the coin ends 10 to the left of the label, and the background ends at 720.
    EXPECT_FLOAT_EQ(label->getPositionX(), kWidth - 30 - 35);
    EXPECT_FLOAT_EQ(coin->getPositionX(), kWidth - 30 - 35 - labelWidth - 10);
    EXPECT_FLOAT_EQ(background->getPositionX(), kWidth - 30);
    // From left to right: 15 of padding, the coin, a gap of 10, the label and 35 of padding. A
    // wider label therefore widens the background by the same amount.
    EXPECT_EQ(background->getContentSize(),
              engine::Size(15 + coinSize.width + 10 + labelWidth + 35, 90));
    // Restricts the stretching to one pixel in the middle of the image, so the corners keep their
    // shape when the box widens.
    EXPECT_EQ(background->getCapInsets(), engine::Rect(46, 46, 1, 1));
    EXPECT_THAT(host.printed(), IsEmpty());
}

// Winning 9 of 105 starts the counter at 96 and adds 3 per landing: 96, 99, 102, 105. The second
// landing brings the third digit, so the values before and after it show the re-laying.
TEST_F(CoinRewardTest, GainingADigitMovesTheCoinLeftAndWidensTheBackground) {
    const auto layer = addLayer();
    const Value won = 9;
    const Value total = 105;
    layer->onShow(&won, &total);
    const auto& label = layer->getCoinLabel();
    const auto& coin = layer->getCoinSprite();
    const auto& background = layer->getBackground();
    advance(0.8);
    ASSERT_EQ(label->getString(), "99");
    const float coinX = coin->getPositionX();
    const float backgroundWidth = background->getContentSize().width;
    const float labelWidth = label->getContentSize().width;

    advance(0.2);
    ASSERT_EQ(label->getString(), "102");
    const float extra = label->getContentSize().width - labelWidth;
    EXPECT_GT(extra, 0);
    // The right edges of label and background stay fixed, so the whole extra width goes to the
    // left.
    EXPECT_FLOAT_EQ(coin->getPositionX(), coinX - extra);
    EXPECT_FLOAT_EQ(background->getContentSize().width, backgroundWidth + extra);
    EXPECT_FLOAT_EQ(label->getPositionX(), kWidth - 65);
    EXPECT_FLOAT_EQ(background->getPositionX(), kWidth - 30);
    // The coin that leaves now flies to where the box coin is after the re-laying.
    advance(0.2);
    EXPECT_EQ(flyingCoins(*layer).back()->getPosition(), coin->getPosition());
}

// From 100000 on, the number is given in units of 10000 with a "w", and a "+" marks a remainder.
// For 123456 that is 12 units and 3456 / 10000 = 0.3456, hence "12w+"; 5000000 divides evenly and
// gets no "+".
TEST_F(CoinRewardTest, NumberFormatClampsToTheTotalAndShortensLargeNumbers) {
    struct Case {
        std::int64_t number;
        std::string text;
        std::vector<std::string> printed;
    };
    const Case cases[] = {
        {0, "0", {}},
        {99999, "99999", {}},
        {100000, "10w", {"wNum:10 mod:0"}},
        {123456, "12w+", {"wNum:12 mod:0.3456"}},
        {1234567, "123w+", {"wNum:123 mod:0.4567"}},
        {5000000, "500w", {"wNum:500 mod:0"}},
        {2000000000000, "100000000w", {"wNum:100000000 mod:0"}},
    };
    const auto layer = addLayer();
    const Value won = 0;
    // High enough to leave all rows but the last alone. That one, 2000000000000, is cut to this
    // total first, and 1000000000000 / 10000 gives the 100000000 in its text.
    const Value total = 1000000000000;
    // The clamp uses the total taken over by onShow, so the layer has to be shown before
    // getNumberStr is asked for these numbers.
    layer->onShow(&won, &total);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        // Drops the line of the row before, so the printed text is compared for this number alone.
        host.clear();
        EXPECT_EQ(layer->getNumberStr(c.number), c.text);
        EXPECT_EQ(host.printed(), c.printed);
    }

    // A layer with a total of 5 shows the clamp in the small range: 10 becomes "5", while 3 is
    // below the total and stays.
    const auto small = addLayer();
    const Value smallTotal = 5;
    small->onShow(&won, &smallTotal);
    EXPECT_EQ(small->getNumberStr(10), "5");
    EXPECT_EQ(small->getNumberStr(3), "3");
}

TEST_F(CoinRewardTest, CountsConvertOnlyFromNumbersAndWholeDecimalTexts) {
    struct Case {
        std::optional<Value> count;
        // No value means the count is unreadable, which is not the same as 0: a negative number is
        // readable and gives 0.
        std::optional<std::int64_t> coins;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // Fractions are cut, so 10.7 gives 10, and results are held between 0 and 1000000000000. Text
    // may have surrounding blanks, one sign, a fraction and an exponent, but must be a number as a
    // whole, which rules out "5 5" and "0x10". Twenty nines are cut to the maximum, while 200000
    // nines are beyond the range of a double and give no count. Leading zeros do no harm, whatever
    // their number.
    const Case cases[] = {
        {Value(10), 10},
        {Value(10.7), 10},
        {Value(-5), 0},
        {Value(1e13), 1000000000000},
        {Value(nan), std::nullopt},
        {Value(infinity), std::nullopt},
        {Value("42"), 42},
        {Value(" 42\t"), 42},
        {Value("+5"), 5},
        {Value("-5"), 0},
        {Value("12.9"), 12},
        {Value(".5"), 0},
        {Value("1e3"), 1000},
        {Value("99999999999999999999"), 1000000000000},
        {Value(std::string(200000, '0') + "7"), 7},
        {Value(std::string(200000, '9')), std::nullopt},
        {Value(std::string(200000, '9') + "x"), std::nullopt},
        {Value("+-5"), std::nullopt},
        {Value("0x10"), std::nullopt},
        {Value("inf"), std::nullopt},
        {Value("nan"), std::nullopt},
        {Value("5 5"), std::nullopt},
        {Value("10 coins"), std::nullopt},
        {Value(""), std::nullopt},
        {Value("  "), std::nullopt},
        {Value(true), std::nullopt},
        {Value(nullptr), std::nullopt},
        {Value::array({1}), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // Cuts the label for failure messages, because some rows are 200000 characters long.
        SCOPED_TRACE(c.count ? c.count->dump().substr(0, 40) : "absent");
        EXPECT_EQ(CoinRewardLayer::coinCountOf(c.count ? &*c.count : nullptr), c.coins);
    }
}

// The counter starts at the total minus the coins won, but not below 0, and gains a third of the
// winnings, rounded up, at each landing without passing the total. Counts that cannot be read act
// as 0.
TEST_F(CoinRewardTest, CounterCountsUpToTheTotalAndTheBonusLabelShowsTheCoinsWon) {
    struct Case {
        std::optional<Value> won;
        std::optional<Value> total;
        std::int64_t step;
        std::vector<std::string> counter;
        std::string bonus;
    };
    // Winning 10 gives steps of 4: with a total of 100 the texts are 90, 94, 98, and 102 cut to
    // 100. With a total of 5 the start would be -5 and becomes 0, then 4, then 8 cut to 5, and the
    // bonus label is cut to "+5" too. A total of -3 counts as 0, yet the step of 2 still comes
    // from the uncut winnings.
    const Case cases[] = {
        {10, 100, 4, {"90", "94", "98", "100"}, "+10"},
        {10, 5, 4, {"0", "4", "5", "5"}, "+5"},
        {2, 50, 1, {"48", "49", "50", "50"}, "+2"},
        {0, 7, 0, {"7", "7", "7", "7"}, "+0"},
        {30, 123456, 10, {"12w+", "12w+", "12w+", "12w+"}, "+30"},
        {"10", " 100 ", 4, {"90", "94", "98", "100"}, "+10"},
        {std::nullopt, std::nullopt, 0, {"0", "0", "0", "0"}, "+0"},
        {"lots", 20, 0, {"20", "20", "20", "20"}, "+0"},
        {-5, 100, 0, {"100", "100", "100", "100"}, "+0"},
        {6, -3, 2, {"0", "0", "0", "0"}, "+0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.won ? c.won->dump() : "absent") + " of " +
                     (c.total ? c.total->dump() : "absent"));
        const auto layer = addLayer();
        // An absent count is passed as a null pointer, which onShow has to accept for either
        // argument.
        layer->onShow(c.won ? &*c.won : nullptr, c.total ? &*c.total : nullptr);
        EXPECT_EQ(layer->getPerAddCoinNum(), c.step);
        EXPECT_EQ(counterTexts(*layer), c.counter);
        // The bonus label does not exist before the bonus coin appears at 0.3 s, so this check has
        // to follow counterTexts, which has run the clock to 1.2 s.
        ASSERT_NE(layer->getAddLabel(), nullptr);
        EXPECT_EQ(layer->getAddLabel()->getString(), c.bonus);
        // Brings the row to 1.5 s, past the end at 1.4 s, so the layer has left the scene before
        // the next row adds its own.
        advance(0.3);
    }
}

// Steps through a single showing and checks the state at the frame where each phase begins or
// ends, plus some midpoints. The waits add up, so changing one shifts all the checks after it.
TEST_F(CoinRewardTest, TimelineHoldsToTheFrame) {
    const auto layer = addLayer();
    const Value won = 10;
    const Value total = 100;
    layer->onShow(&won, &total);
    const auto& counter = layer->getCoinLabel();
    const float top = kHeight;
    // Taken once and valid for all three coins: the counter keeps two digits, 90, 94 and 98, until
    // the last landing turns it into 100, so the box coin does not move before coin 3 has arrived.
    const engine::Vec2 end = layer->getCoinSprite()->getPosition();
    // The bonus coin's resting place and the point where the flying coins leave: 1334 - 380 = 954,
    // straight below the box coin.
    const engine::Vec2 start(end.x, top - 380);

    // 0 s: the start value; the fade-in begins.
    EXPECT_EQ(counter->getString(), "90");
    EXPECT_EQ(layer->getOpacity(), 0);
    EXPECT_EQ(layer->getInitCoinSprite(), nullptr);
    advance(0.15);
    // Half of the 0.3 s fade is half of 255, which is 127.5; the tolerance accepts rounding either
    // way.
    EXPECT_NEAR(layer->getOpacity(), 127, 1);

    // 0.3 s: faded in; the bonus coin appears 430 below the top, transparent.
    advance(0.15);
    EXPECT_EQ(layer->getOpacity(), 255);
    const auto bonus = layer->getInitCoinSprite();
    ASSERT_NE(bonus, nullptr);
    EXPECT_EQ(bonus->getPosition(), engine::Vec2(start.x, top - 430));
    EXPECT_EQ(bonus->getOpacity(), 0);
    EXPECT_EQ(bonus->getAnchorPoint(), engine::Vec2(1, 0.5f));
    EXPECT_EQ(layer->getInitFlyCoinPos(), start);
    const auto& bonusLabel = layer->getAddLabel();
    EXPECT_EQ(bonusLabel->getParent(), bonus.get());
    EXPECT_EQ(bonusLabel->getAnchorPoint(), engine::Vec2(0, 0.5f));
    EXPECT_EQ(bonusLabel->getPosition(),
              engine::Vec2(bonus->getContentSize().width + 10, bonus->getContentSize().height / 2));
    EXPECT_EQ(bonusLabel->getTextColor(), engine::Color4B(0xFA, 0x6C, 0x00, 255));
    EXPECT_EQ(bonusLabel->getOutlineSize(), 2);
    EXPECT_EQ(bonusLabel->getTTFConfig().fontSize, 60);
    advance(0.1);
    // The bonus coin rises 50 in 0.2 s, from 430 to 380 below the top, so half the time brings it
    // 25 up, to 405.
    EXPECT_FLOAT_EQ(bonus->getPositionY(), top - 405);
    // Reads the displayed opacity because the label fades through its parent, the bonus coin, and
    // its own opacity would not show that.
    EXPECT_NEAR(bonusLabel->getDisplayedOpacity(), 127, 1);

    // 0.5 s: the rise ends at the start point; no coin flies yet.
    advance(0.1);
    EXPECT_EQ(bonus->getPosition(), start);
    EXPECT_EQ(bonus->getOpacity(), 255);
    EXPECT_THAT(flyingCoins(*layer), IsEmpty());

    // 0.6 s: coin 1 leaves the start point.
    advance(0.1);
    ASSERT_EQ(flyingCoins(*layer).size(), 1u);
    engine::Node* coin1 = flyingCoins(*layer)[0];
    EXPECT_EQ(coin1->getPosition(), start);
    EXPECT_EQ(coin1->getAnchorPoint(), engine::Vec2(1, 0.5f));
    advance(0.1);
    // Half of the 0.2 s flight is half the distance, so the coin moves at an even speed.
    EXPECT_FLOAT_EQ(coin1->getPositionY(), (start.y + end.y) / 2);
    EXPECT_EQ(counter->getString(), "90");

    // 0.8 s: coin 1 lands, coin 2 leaves.
    advance(0.1);
    EXPECT_EQ(coin1->getPosition(), end);
    EXPECT_EQ(counter->getString(), "94");
    ASSERT_EQ(flyingCoins(*layer).size(), 2u);
    engine::Node* coin2 = flyingCoins(*layer)[1];
    EXPECT_EQ(coin2->getPosition(), start);
    advance(0.05);
    // A landed coin is half faded after 0.05 s, so its fade-out takes 0.1 s and is over well
    // before coin 2 lands.
    EXPECT_NEAR(coin1->getOpacity(), 127, 1);

    // 1.0 s: coin 2 lands, coin 3 leaves; coin 1 has faded out.
    advance(0.15);
    EXPECT_EQ(coin1->getOpacity(), 0);
    EXPECT_EQ(coin2->getPosition(), end);
    EXPECT_EQ(counter->getString(), "98");
    // Coin 1 is invisible by now but still a child, so the count goes on rising and coin 3 has
    // index 2.
    ASSERT_EQ(flyingCoins(*layer).size(), 3u);
    engine::Node* coin3 = flyingCoins(*layer)[2];
    EXPECT_EQ(coin3->getPosition(), start);

    // 1.2 s: coin 3 lands on the total; no fourth coin; the pause before the fade-out.
    advance(0.2);
    EXPECT_EQ(coin3->getPosition(), end);
    EXPECT_EQ(counter->getString(), "100");
    EXPECT_EQ(flyingCoins(*layer).size(), 3u);
    EXPECT_EQ(layer->getOpacity(), 255);

    // 1.3 s: the layer starts fading out.
    advance(0.1);
    // Still full: the fade-out begins in this frame, 0.1 s after the last landing, and shows its
    // first effect in the next one.
    EXPECT_EQ(layer->getOpacity(), 255);
    EXPECT_EQ(bonus->getPosition(), start);
    advance(0.05);
    EXPECT_NEAR(layer->getOpacity(), 127, 1);
    EXPECT_TRUE(layer->isVisible());
    EXPECT_EQ(layer->getParent(), scene.get());

    // 1.4 s: hidden and taken off the scene.
    advance(0.05);
    EXPECT_EQ(layer->getOpacity(), 0);
    EXPECT_FALSE(layer->isVisible());
    // The layer can still be read after leaving the scene because the test holds its own shared
    // pointer to it.
    EXPECT_EQ(layer->getParent(), nullptr);
    EXPECT_EQ(layer->getCurCount(), 3);
}

TEST_F(CoinRewardTest, PausingTheDirectorHoldsTheAnimationAndResumingContinuesIt) {
    const auto layer = addLayer();
    const Value won = 10;
    const Value total = 100;
    layer->onShow(&won, &total);
    engine::Director* director = engine::Director::getInstance();
    // At 0.7 s coin 1 is halfway through its flight, so motion that went on during the pause would
    // show in its position.
    advance(0.7);
    ASSERT_EQ(flyingCoins(*layer).size(), 1u);
    engine::Node* coin1 = flyingCoins(*layer)[0];
    const engine::Vec2 halfway = coin1->getPosition();

    director->pause();
    // Three seconds of frames are far more than the 0.7 s the animation has left. If it ran on,
    // all three coins would have flown and the layer would be gone.
    advance(3);
    EXPECT_EQ(coin1->getPosition(), halfway);
    EXPECT_EQ(layer->getCoinLabel()->getString(), "90");
    EXPECT_EQ(flyingCoins(*layer).size(), 1u);

    director->resume();
    // The remaining half of the flight takes 0.1 s, as if the pause had not happened; another 0.6
    // s then reach the normal end at 1.4 s.
    advance(0.1);
    EXPECT_EQ(coin1->getPosition(), layer->getCoinSprite()->getPosition());
    EXPECT_EQ(layer->getCoinLabel()->getString(), "94");
    advance(0.6);
    EXPECT_EQ(layer->getParent(), nullptr);
}

TEST_F(CoinRewardTest, ALayerPlaysOnceAndASecondShowDoesNothing) {
    const auto layer = addLayer();
    const Value won = 10;
    const Value total = 100;
    layer->onShow(&won, &total);
    advance(1.5);
    ASSERT_EQ(layer->getParent(), nullptr);
    // The finished layer goes back on the scene, so a second animation would have a place to run
    // and would be noticed.
    scene->addChild(layer, REWARD_LAYER);

    const Value more = 50;
    layer->onShow(&more, &more);
    advance(1.5);
    // The second call must leave everything from the first showing as it was: no action, still
    // hidden, the counter at 100 and the winnings at 10, not 50.
    EXPECT_EQ(layer->getNumberOfRunningActions(), 0u);
    EXPECT_FALSE(layer->isVisible());
    EXPECT_EQ(layer->getCoinLabel()->getString(), "100");
    EXPECT_EQ(layer->getAddCoinNum(), 10);
}

// The local pointer ends with the inner block, which leaves the scene as the owner the test knows
// of. If the animation's callbacks owned the layer, it would outlive its removal and the weak
// pointer would not expire.
TEST_F(CoinRewardTest, AFinishedLayerThatOnlyItsSceneHeldIsGone) {
    std::weak_ptr<CoinRewardLayer> weakLayer;
    {
        const auto layer = addLayer();
        const Value won = 10;
        const Value total = 100;
        // Both values end with this block too, while the animation runs on, so onShow has to take
        // its counts before it returns and may not keep the pointers.
        layer->onShow(&won, &total);
        weakLayer = layer;
    }
    // One frame before the end the layer must still exist; the next frame removes it from the
    // scene and thereby destroys it.
    advance(1.35);
    ASSERT_FALSE(weakLayer.expired());
    advance(0.05);
    EXPECT_TRUE(weakLayer.expired());
    EXPECT_THAT(scene->getChildren(), IsEmpty());
}

// A missing font is replaced and the box stays, but a missing image leaves no box, and onShow then
// starts nothing.
TEST_F(CoinRewardTest, MissingResourcesArePrintedAndMissingImagesLeaveTheLayerEmpty) {
    struct Case {
        std::string missing;
        std::vector<std::string> printed;
        bool box;
    };
    const Case cases[] = {
        {"coin/din-bold.ttf", {"file path not exist = coin/din-bold.ttf"}, true},
        {"coin/coin.png", {"file path not exist = coin/coin.png"}, false},
        {"coin/coin_bg.png", {"file path not exist = coin/coin_bg.png"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        testsupport::TempDir folder;
        for (const char* file : {"coin/coin.png", "coin/coin_bg.png", "coin/din-bold.ttf"}) {
            // Compares contents, not pointers, since one side is a std::string. The two other
            // files are copied, so exactly one is absent.
            if (file != c.missing) {
                folder.makeDirectory("coin");
                std::filesystem::copy_file(kResources + file, folder.path() / file);
            }
        }
        engine::FileUtils::getInstance()->setSearchPaths({folder.folder()});
        // Drops remembered lookups, which could still lead to the complete resource folder and
        // hide the missing file.
        engine::FileUtils::getInstance()->purgeCachedEntries();
        host.clear();

        const auto layer = addLayer();
        EXPECT_EQ(host.printed(), c.printed);
        EXPECT_EQ(layer->hasCounterBox(), c.box);
        const Value won = 10;
        const Value total = 100;
        layer->onShow(&won, &total);
        // Goes past 0.3 s, where the bonus label is made, so that the font is looked up a second
        // time.
        advance(0.6);
        if (c.box) {
            EXPECT_EQ(layer->getCoinLabel()->getSystemFontName(), "Arial");
            EXPECT_EQ(layer->getCoinLabel()->getSystemFontSize(), 50);
            EXPECT_EQ(layer->getAddLabel()->getSystemFontName(), "Arial");
            EXPECT_EQ(layer->getAddLabel()->getSystemFontSize(), 60);
            const std::vector<std::string> printed = host.printed();
            // One line comes from the counter at creation and one from the bonus label, because
            // each label looks for the font itself.
            EXPECT_EQ(std::count(printed.begin(), printed.end(),
                                 "file path not exist = coin/din-bold.ttf"),
                      2);
        } else {
            EXPECT_THAT(layer->getChildren(), IsEmpty());
            EXPECT_EQ(layer->getOpacity(), 0);
            EXPECT_EQ(layer->getNumberOfRunningActions(), 0u);
            // Still the single line from creation: showing a layer without a box does not look for
            // the image again.
            EXPECT_EQ(host.printed(), c.printed);
        }
        advance(1);
        // A layer without its images never plays and so does not leave by itself; without this it
        // would still be on the scene in the next row.
        scene->removeAllChildren();
    }
    engine::FileUtils::getInstance()->setSearchPaths({kResources});
    const auto layer = CoinRewardLayer::create();
    host.clear();
    // A name without a known file gives an empty path and a message about the key, unlike the
    // message about the path for a known file that is missing.
    EXPECT_EQ(layer->getPath("coin_sound"), "");
    EXPECT_THAT(host.printed(), ElementsAre("file key not exist = coin_sound"));
}

// A scene of the base class, as a game's scene would be.
class RewardScene : public BaseScene {
public:
    using BaseScene::BaseScene;
};

TEST_F(CoinRewardTest, SceneHooksAddFreshLayersAndPlayTheNewest) {
    // The empty onCreate keeps the manager from starting anything, so what the scene shows comes
    // from the reward hooks.
    class NoGame : public GameManager {
    public:
        using GameManager::GameManager;
        void onCreate() override {}
    };
    const auto config = std::make_shared<Value>(Value::object());
    const auto manager = GameManager::create<NoGame>(config);
    const auto gameScene = BaseScene::create<RewardScene>(manager, config);
    // The new scene takes over with the next frame, so one is run before the hooks are called; a
    // layer on a scene that is not running would not animate.
    engine::Director::getInstance()->replaceScene(gameScene);
    advance(kFrame);
    const Value won = 3;
    const Value total = 30;

    // One call makes the layer, puts it on the scene and starts it with these counts.
    gameScene->onCoinRewardShow(&won, &total);
    const auto first = gameScene->getRewardLayer();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getParent(), gameScene.get());
    EXPECT_EQ(first->getLocalZOrder(), REWARD_LAYER);
    EXPECT_EQ(first->getAddCoinNum(), 3);

    // Makes a second layer without starting it. The scene then names the new one as its reward
    // layer, but the first stays a child and plays on.
    gameScene->onCoinRewardInit();
    const auto second = gameScene->getRewardLayer();
    EXPECT_NE(second, first);
    EXPECT_EQ(second->getParent(), gameScene.get());
    EXPECT_EQ(first->getParent(), gameScene.get());

    // 1.5 s is past the end of the first layer, which removes itself, while the second, not yet
    // shown, waits on the scene at opacity 0.
    advance(1.5);
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_EQ(second->getParent(), gameScene.get());
    EXPECT_EQ(second->getOpacity(), 0);
}

}  // namespace
}  // namespace playdock
