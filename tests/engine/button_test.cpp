// Buttons and touch blocking: the order and codes of touch callbacks on injected touches,
// hit tests in scene space, the pressed and disabled images, frame-name images,
// swallowing, and layers that block the touches below them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/Button.h"
#include "engine/Font.h"
#include "engine/Label.h"
#include "engine/Layer.h"
#include "visual_test_util.h"

namespace {

using engine::Color4B;
using engine::Layer;
using engine::Node;
using engine::Size;
using engine::SpriteFrame;
using engine::SpriteFrameCache;
using engine::TextureCache;
using engine::Vec2;
using engine::ui::Button;
using engine::ui::TextureResType;
using engine::ui::Widget;
using Code = engine::EventTouch::EventCode;
using visual_test::colorNear;
using visual_test::kBlue;
using visual_test::kGreen;
using visual_test::kRed;

// Fixture shared by the tests below. Each button state has an image of its own solid colour (red
// normal, green pressed, blue disabled), so reading one pixel tells which image is shown. The
// three images have the same size, so the button's rectangle doesn't depend on its state.
class ButtonTest : public visual_test::VisualTest {
protected:
    void SetUp() override {
        VisualTest::SetUp();
        normal = writeImage("normal.png", visual_test::solidImage(20, 10, kRed));
        pressed = writeImage("pressed.png", visual_test::solidImage(20, 10, kGreen));
        disabled = writeImage("disabled.png", visual_test::solidImage(20, 10, kBlue));
        scene = runScene();
    }

    // A button at (50, 40) (centre anchor: covering [40, 60] x [35, 45]) that records
    // its callbacks as "<name>:<code>" and "<name>:click".
    std::shared_ptr<Button> recordingButton(const std::string& name) {
        // A non-fatal check, because the fatal ASSERT macros only compile in functions that return
        // void, and this one returns the button.
        auto button = Button::create(normal, pressed, disabled);
        EXPECT_NE(button, nullptr);
        button->setPosition(50, 40);
        // The name is captured by value: the listener outlives this call, so a reference to the
        // parameter would dangle by the first touch. The log itself lives in the fixture, reached
        // through `this`, so several buttons can write to one list and their relative order shows.
        button->addTouchEventListener([this, name](Node* sender, Widget::TouchEventType type) {
            EXPECT_NE(sender, nullptr);
            events.push_back(name + ":" + std::to_string(static_cast<int>(type)));
        });
        button->addClickEventListener([this, name](Node*) { events.push_back(name + ":click"); });
        scene->addChild(button);
        return button;
    }

    std::string normal;
    std::string pressed;
    std::string disabled;
    std::shared_ptr<engine::Scene> scene;
    // Callback log in the order of arrival. It's never emptied by the helpers, so a test with
    // several phases clears it before the next comparison.
    std::vector<std::string> events;
};

TEST_F(ButtonTest, TouchCodesAreTheFamiliarNumbers) {
    // The expected logs in this suite spell these codes as digits ("b:0", "b:2"), so a renumbered
    // enum would break them all; this test names the cause directly.
    EXPECT_EQ(static_cast<int>(Widget::TouchEventType::BEGAN), 0);
    EXPECT_EQ(static_cast<int>(Widget::TouchEventType::MOVED), 1);
    EXPECT_EQ(static_cast<int>(Widget::TouchEventType::ENDED), 2);
    EXPECT_EQ(static_cast<int>(Widget::TouchEventType::CANCELED), 3);
    EXPECT_EQ(static_cast<int>(TextureResType::LOCAL), 0);
    EXPECT_EQ(static_cast<int>(TextureResType::PLIST), 1);
}

TEST_F(ButtonTest, CallbacksFireInOrderForInjectedTouches) {
    auto button = recordingButton("b");
    EXPECT_EQ(button->getContentSize(), Size(20, 10));
    struct Case {
        const char* name;
        std::vector<std::pair<Code, Vec2>> touches;
        std::vector<std::string> expected;
    };
    // The rectangle is [40, 60] x [35, 45], so x = 39 and y = 34 miss by one unit. The beginning
    // decides whether the button takes the touch at all: after a miss, even an end at the centre
    // logs nothing. A taken touch still reports moves outside, such as (70, 40). Where it ends
    // then chooses between 2 plus a click and 3 without one, so coming back needs no extra move
    // before the end.
    const Case cases[] = {
        {"tap inside",
         {{Code::BEGAN, {50, 40}}, {Code::ENDED, {51, 41}}},
         {"b:0", "b:2", "b:click"}},
        {"drag within",
         {{Code::BEGAN, {41, 36}}, {Code::MOVED, {45, 38}}, {Code::ENDED, {59, 44}}},
         {"b:0", "b:1", "b:2", "b:click"}},
        {"end outside",
         {{Code::BEGAN, {50, 40}}, {Code::MOVED, {70, 40}}, {Code::ENDED, {70, 40}}},
         {"b:0", "b:1", "b:3"}},
        {"come back before the end",
         {{Code::BEGAN, {50, 40}}, {Code::MOVED, {70, 40}}, {Code::ENDED, {50, 40}}},
         {"b:0", "b:1", "b:2", "b:click"}},
        {"cancelled", {{Code::BEGAN, {50, 40}}, {Code::CANCELLED, {50, 40}}}, {"b:0", "b:3"}},
        {"starts outside", {{Code::BEGAN, {39, 40}}, {Code::ENDED, {50, 40}}}, {}},
        {"starts below", {{Code::BEGAN, {50, 34}}, {Code::ENDED, {50, 40}}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One button and one log serve all the cases, so leftovers would count against the next
        // case.
        events.clear();
        for (const auto& [code, where] : c.touches) {
            touch(code, where.x, where.y);
        }
        EXPECT_EQ(events, c.expected);
        // However the touch finished, the pressed state must be gone, including after a cancel or
        // a touch that was never taken.
        EXPECT_FALSE(button->isHighlighted());
    }
}

TEST_F(ButtonTest, HitTestUsesTheSceneTransform) {
    auto holder = Node::create();
    holder->setPosition(10, 10);
    holder->setScale(2);
    scene->addChild(holder);
    auto button = Button::create(normal);
    ASSERT_NE(button, nullptr);
    button->setAnchorPoint(Vec2());
    // With a zero anchor the position is the lower left corner. Through the holder it becomes 10 +
    // 2 * 5 = 20 on both axes, and the 20 x 10 image doubles to 40 x 20. The tap at (58, 38) is
    // thus (19, 9) in the button's own space, just inside, while x = 61 and y = 19 are one unit
    // out.
    button->setPosition(5, 5);  // scene rectangle [20, 60] x [20, 40]
    holder->addChild(button);
    int clicks = 0;
    button->addClickEventListener([&](Node*) { ++clicks; });
    tap(58, 38);
    EXPECT_EQ(clicks, 1);
    tap(61, 30);
    tap(30, 19);
    EXPECT_EQ(clicks, 1);
    // The button's own visible flag isn't touched and (30, 30) lies inside its rectangle, so only
    // the hidden parent can explain the missing click.
    holder->setVisible(false);
    tap(30, 30);
    EXPECT_EQ(clicks, 1) << "a hidden ancestor hides the button from touches";
}

TEST_F(ButtonTest, ShowsThePressedImageWhilePressedAndTheDisabledOneWhenDisabled) {
    auto button = recordingButton("b");
    EXPECT_TRUE(colorNear(pixelAt(50, 40), kRed));
    touch(Code::BEGAN, 50, 40);
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_TRUE(colorNear(pixelAt(50, 40), kGreen));
    // Leaving the rectangle changes the image but doesn't give up the touch: the next move back
    // inside shows the pressed image again without a new beginning.
    touch(Code::MOVED, 80, 40);
    EXPECT_TRUE(colorNear(pixelAt(50, 40), kRed)) << "outside: not pressed any more";
    touch(Code::MOVED, 50, 40);
    EXPECT_TRUE(colorNear(pixelAt(50, 40), kGreen));
    touch(Code::ENDED, 50, 40);
    EXPECT_TRUE(colorNear(pixelAt(50, 40), kRed));

    events.clear();
    button->setEnabled(false);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(colorNear(pixelAt(50, 40), kBlue));
    tap(50, 40);
    EXPECT_TRUE(events.empty()) << "a disabled button takes no touch";
    button->setEnabled(true);
    // Brightness only picks the image. The button looks disabled, yet it's enabled and the tap
    // below gives the full sequence, unlike after setEnabled(false).
    button->setBright(false);
    EXPECT_TRUE(colorNear(pixelAt(50, 40), kBlue));
    tap(50, 40);
    EXPECT_EQ(events, (std::vector<std::string>{"b:0", "b:2", "b:click"}));
}

TEST_F(ButtonTest, ImagesFromFrameNamesAndFallbacks) {
    auto texture = TextureCache::getInstance()->addImage(pressed);
    // The frame is made from the green image and cached under a name that isn't a file, so it can
    // be found only through the frame cache.
    SpriteFrameCache::getInstance()->addSpriteFrame(SpriteFrame::createWithTexture(texture),
                                                    "green frame");
    auto fromFrame =
        Button::create("green frame", "green frame", "green frame", TextureResType::PLIST);
    ASSERT_NE(fromFrame, nullptr);
    EXPECT_EQ(fromFrame->getContentSize(), Size(20, 10));
    // A normal image that can't be found makes creation fail, for frame names and files alike; a
    // missing pressed image, further down, doesn't.
    EXPECT_EQ(Button::create("absent frame", "", "", TextureResType::PLIST), nullptr);
    EXPECT_EQ(Button::create("absent.png"), nullptr);
    EXPECT_EQ(Button::create("green frame"), nullptr) << "a frame name is not a file";

    auto onlyNormal = Button::create(normal, "absent.png");
    ASSERT_NE(onlyNormal, nullptr) << "a missing pressed image falls back to the normal one";
    onlyNormal->setPosition(50, 40);
    scene->addChild(onlyNormal);
    touch(Code::BEGAN, 50, 40);
    // The touch is still held here, so red shows that the normal image stands in for the pressed
    // one.
    EXPECT_TRUE(colorNear(pixelAt(50, 40), kRed));
    touch(Code::ENDED, 50, 40);
    // The result is false when a named image is missing, even though the button stays usable. An
    // empty name isn't counted as missing, as the next call shows.
    EXPECT_FALSE(onlyNormal->loadTextures(normal, "absent.png", ""));
    EXPECT_TRUE(onlyNormal->loadTextures("", pressed, disabled));
}

TEST_F(ButtonTest, StretchesOrSlicesToASetSizeAndShowsATitle) {
    auto button = Button::create(normal);
    ASSERT_NE(button, nullptr);
    button->setAnchorPoint(Vec2());
    button->setPosition(0, 0);
    button->setContentSize(Size(60, 30));
    scene->addChild(button);
    EXPECT_TRUE(colorNear(pixelAt(59, 29), kRed));
    button->setScale9Enabled(true);
    // The insets give the stretchable centre: 2 + 16 + 2 = 20 across and 2 + 6 + 2 = 10 up, which
    // leaves a fixed border of 2 on each side. Pixel (59, 29) is the last one inside the 60 x 30
    // size and (60, 30) the first one beyond it.
    button->setCapInsets(engine::Rect(2, 2, 16, 6));
    EXPECT_TRUE(colorNear(pixelAt(59, 29), kRed));
    EXPECT_TRUE(colorNear(pixelAt(60, 30), visual_test::kBlack));
    button->setTitleText("OK");
    button->setTitleColor(engine::Color3B{0, 0, 255});
    EXPECT_EQ(button->getTitleText(), "OK");
    ASSERT_NE(button->getTitleRenderer(), nullptr);
    const auto& frame = drawFrame();
    // Glyph shapes and smoothed edges vary with the font, so no single pixel is tested. Instead,
    // clearly blue pixels are counted in a 20 x 20 window around the button's centre (30, 15); the
    // red background can't pass the test on both channels.
    int blue = 0;
    for (int x = 20; x < 40; ++x) {
        for (int y = 5; y < 25; ++y) {
            const Color4B c = frame.getPixel(x, y);
            blue += c.b > 150 && c.r < 100 ? 1 : 0;
        }
    }
    EXPECT_GT(blue, 10) << "the title is drawn on the button's centre";
}

TEST_F(ButtonTest, SwallowingDecidesWhetherTouchesReachWhatLiesBelow) {
    auto lower = recordingButton("lower");
    auto upper = recordingButton("upper");  // added later: drawn on top, hears first
    tap(50, 40);
    EXPECT_EQ(events, (std::vector<std::string>{"upper:0", "upper:2", "upper:click"}));
    events.clear();
    upper->setSwallowTouches(false);
    tap(50, 40);
    // Each phase goes through both buttons before the next phase starts, and the upper button's
    // click comes before the lower one hears the end.
    EXPECT_EQ(events, (std::vector<std::string>{"upper:0", "lower:0", "upper:2", "upper:click",
                                                "lower:2", "lower:click"}));
}

TEST_F(ButtonTest, SwallowingLayerBlocksTouchesBelowIt) {
    recordingButton("b");
    auto layer = Layer::create();
    // The order 10 puts the layer above the button, so it's offered touches first.
    scene->addChild(layer, 10);
    layer->setTouchEnabled(true);
    EXPECT_TRUE(layer->isTouchEnabled());
    tap(50, 40);
    EXPECT_TRUE(events.empty()) << "the layer claims and swallows every touch";
    layer->setSwallowsTouches(false);
    tap(50, 40);
    EXPECT_EQ(events, (std::vector<std::string>{"b:0", "b:2", "b:click"}));
    events.clear();
    // Swallowing is switched on again first, so the button's events below can only come from touch
    // handling being off.
    layer->setSwallowsTouches(true);
    layer->setTouchEnabled(false);
    EXPECT_FALSE(layer->isTouchEnabled());
    tap(50, 40);
    EXPECT_EQ(events, (std::vector<std::string>{"b:0", "b:2", "b:click"}));
    events.clear();
    // Touch handling is back on, which leaves the hidden state as the only reason for the tap to
    // get through.
    layer->setTouchEnabled(true);
    layer->setVisible(false);
    tap(50, 40);
    EXPECT_EQ(events.size(), 3u) << "a hidden layer blocks nothing";
}

TEST_F(ButtonTest, TouchHandlingSurvivesACleanUpAndReturnToTheStage) {
    auto button = recordingButton("b");
    auto layer = Layer::create();
    layer->setTouchEnabled(true);
    // The local shared pointers keep the button and the layer alive while they are off the stage.
    // Adding them again must restore touch handling by itself, since nothing here sets the
    // listeners or the touch flag a second time.
    button->removeFromParent();  // with clean-up: the dispatcher drops their listeners
    scene->addChild(layer);
    layer->removeFromParent();
    scene->addChild(button);
    tap(50, 40);
    EXPECT_EQ(events, (std::vector<std::string>{"b:0", "b:2", "b:click"}));
    events.clear();
    scene->addChild(layer, 10);
    tap(50, 40);
    EXPECT_TRUE(events.empty()) << "the layer blocks again once back on the stage";
    // The button is switched off before the blocking layer goes, so the last tap meets no layer
    // and the empty log is due to this setting alone.
    button->setTouchEnabled(false);
    layer->removeFromParent();
    tap(50, 40);
    EXPECT_TRUE(events.empty()) << "touch handling off";
}

TEST_F(ButtonTest, CallbackMayRemoveTheButton) {
    auto button = recordingButton("b");
    std::weak_ptr<Button> watch = button;
    // This replaces the recording touch listener but leaves the click listener, hence the log of
    // "0" and "2" without a prefix, then "b:click".
    button->addTouchEventListener([&](Node* sender, Widget::TouchEventType type) {
        events.push_back(std::to_string(static_cast<int>(type)));
        if (type == Widget::TouchEventType::ENDED) {
            sender->removeFromParent();
        }
    });
    // Now the scene holds the button, and removal inside the callback ends that ownership in the
    // middle of the dispatch. The click must still arrive after the end, so the button has to live
    // until its handling is done, and be freed by the time the tap returns.
    button.reset();
    tap(50, 40);
    EXPECT_EQ(events, (std::vector<std::string>{"0", "2", "b:click"}));
    EXPECT_TRUE(watch.expired());
    tap(50, 40);
    EXPECT_EQ(events.size(), 3u);
}

TEST_F(ButtonTest, TitleTakesItsFontFileOrFallsBackToTheSystemFont) {
    // The test needs this font installed on the machine and stops here without it.
    const auto sans = engine::FontCache::getInstance()->findSystemFontFile("DejaVu Sans");
    ASSERT_TRUE(sans.has_value());
    std::filesystem::copy_file(sans->path, folder.folder() + "title.ttf");
    struct Case {
        const char* fontName;
        const char* fontFile;  // the title's TrueType file; "" for a system font
    };
    // An existing file is used as a TrueType font. A file name that doesn't exist and a font
    // family name both end in a system font, so the title never stays without one.
    const Case cases[] = {{"title.ttf", "title.ttf"}, {"absent.ttf", ""}, {"DejaVu Sans", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fontName);
        auto button = Button::create(normal);
        button->setTitleFontName(c.fontName);
        button->setTitleFontSize(20);
        button->setTitleText("Play");
        const engine::Label* title = button->getTitleRenderer();
        ASSERT_NE(title, nullptr);
        EXPECT_TRUE(title->hasFont());
        EXPECT_EQ(title->usesTrueTypeFile() ? title->getTTFConfig().fontFilePath : "", c.fontFile);
        // A width above 20 for four letters at size 20 shows that the text was really laid out,
        // not just that a label exists.
        EXPECT_GT(title->getContentSize().width, 20);
    }
}

}  // namespace
