// Scroll views: children in the inner container, its size and start position, dragging
// along the direction within bounds, the stored settings, clipping of drawing, and
// touches kept from widgets that the view clips away.
#include <gtest/gtest.h>

#include "engine/Button.h"
#include "engine/LayerColor.h"
#include "engine/ScrollView.h"
#include "visual_test_util.h"

namespace {

using engine::Color4B;
using engine::LayerColor;
using engine::Node;
using engine::Size;
using engine::Vec2;
using engine::ui::ScrollView;
using Code = engine::EventTouch::EventCode;
using Direction = ScrollView::Direction;
using visual_test::colorNear;
using visual_test::kBlack;
using visual_test::kRed;

// Gives each test a 40 by 30 view with a 100 by 90 container in a running scene, so it can scroll
// on both axes. The container's offset then ranges from 40 - 100 = -60 to 0 in x and from 30 - 90
// = -60 to 0 in y; the expected positions below follow from these limits.
class ScrollViewTest : public visual_test::VisualTest {
protected:
    void SetUp() override {
        VisualTest::SetUp();
        view = ScrollView::create();
        view->setPosition(10, 10);
        view->setContentSize(Size(40, 30));  // scene rectangle [10, 50] x [10, 40]
        view->setInnerContainerSize(Size(100, 90));
        runScene()->addChild(view);
    }

    // Drags a touch from one scene point to another in one move.
    static void drag(Vec2 from, Vec2 to) {
        // The start point decides whether the view takes the drag. The single MOVED carries the
        // whole displacement, and ENDED repeats its point so that the release adds none.
        touch(Code::BEGAN, from.x, from.y);
        touch(Code::MOVED, to.x, to.y);
        touch(Code::ENDED, to.x, to.y);
    }

    std::shared_ptr<ScrollView> view;
};

TEST_F(ScrollViewTest, ChildrenGoIntoTheInnerContainer) {
    auto child = Node::create();
    view->addChild(child, 0, "item");
    Node* inner = view->getInnerContainer();
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(child->getParent(), inner);
    EXPECT_EQ(view->getChildrenCount(), 1u) << "only the container itself";
    EXPECT_EQ(inner->getChildByName("item"), child);
    // The child's parent is the container, so the view has to pass removals on as it does
    // additions. removeAllChildren likewise empties the container but keeps the container itself.
    view->removeChild(child);
    EXPECT_EQ(inner->getChildrenCount(), 0u);
    view->addChild(Node::create());
    view->removeAllChildren();
    EXPECT_EQ(inner->getChildrenCount(), 0u);
    EXPECT_EQ(view->getChildrenCount(), 1u);
}

TEST_F(ScrollViewTest, ContainerIsAtLeastTheViewAndStartsAtTheTopLeft) {
    EXPECT_EQ(view->getInnerContainerSize(), Size(100, 90));
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, -60));
    // A size below the view's is raised to 40 by 30, which leaves no room to scroll, so the offset
    // becomes zero on both axes.
    view->setInnerContainerSize(Size(10, 10));
    EXPECT_EQ(view->getInnerContainerSize(), Size(40, 30));
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, 0));
    view->setInnerContainerSize(Size(40, 200));
    // Growing the view applies both rules again: the width is raised from 40 to 60, the height of
    // 200 is kept, and top alignment gives y = 50 - 200 = -150.
    view->setContentSize(Size(60, 50));
    EXPECT_EQ(view->getInnerContainerSize(), Size(60, 200));
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, -150));
}

TEST_F(ScrollViewTest, DraggingMovesAlongTheDirectionWithinBounds) {
    struct Case {
        Direction direction;
        Vec2 from;
        Vec2 to;
        Vec2 expected;
    };
    // Every case starts at (0, -60); the displacement is added and then clamped. In the second row
    // 39 - 20 = 19 gives y = -41. In the fourth, -28 would give -88 and is held at -60.
    const Case cases[] = {
        {Direction::VERTICAL, {20, 20}, {35, 30}, {0, -50}},  // x is ignored
        {Direction::VERTICAL, {20, 20}, {20, 39}, {0, -41}},
        {Direction::VERTICAL, {20, 11}, {20, 39}, {0, -32}},
        {Direction::VERTICAL, {20, 39}, {20, 11}, {0, -60}},  // the top stays at the top
        {Direction::HORIZONTAL, {45, 20}, {15, 35}, {-30, -60}},
        {Direction::BOTH, {45, 39}, {11, 11}, {-34, -60}},
        {Direction::BOTH, {11, 11}, {49, 39}, {0, -32}},  // never past the left edge
        {Direction::NONE, {20, 20}, {40, 39}, {0, -60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "direction " << static_cast<int>(c.direction) << " to "
                                        << c.to.x << "," << c.to.y);
        // The cases share one view, so the offset left by the previous drag has to be undone or it
        // would add to the next.
        view->jumpToTop();
        view->jumpToLeft();
        view->setDirection(c.direction);
        drag(c.from, c.to);
        EXPECT_EQ(view->getInnerContainerPosition(), c.expected);
    }
    view->setDirection(Direction::BOTH);
    // Each drag moves by (-38, 28), so x reaches -60 in the second drag and y reaches 0 in the
    // third; the rest push against the corner.
    for (int step = 0; step < 10; ++step) {
        drag({49, 11}, {11, 39});
    }
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(-60, 0)) << "the far corner and no further";
    view->jumpToTop();
    view->jumpToLeft();
    // The touch begins at x = 60, right of the view's edge at 50, and entering the view afterwards
    // must not start a scroll.
    drag({60, 20}, {20, 39});
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, -60)) << "a touch outside the view";
    view->setTouchEnabled(false);
    drag({20, 20}, {20, 39});
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, -60));
}

TEST_F(ScrollViewTest, StoresItsSettings) {
    EXPECT_EQ(view->getDirection(), Direction::VERTICAL);
    view->setBounceEnabled(true);
    view->setScrollBarWidth(7);
    view->setScrollBarEnabled(false);
    view->setSwallowTouches(false);
    EXPECT_TRUE(view->isBounceEnabled());
    EXPECT_EQ(view->getScrollBarWidth(), 7);
    EXPECT_FALSE(view->isScrollBarEnabled());
    EXPECT_FALSE(view->isSwallowTouches());
    EXPECT_TRUE(view->isTouchEnabled());
    EXPECT_TRUE(view->isClippingEnabled());
}

TEST_F(ScrollViewTest, ChildrenAreClippedToTheView) {
    auto content = LayerColor::create(Color4B(255, 0, 0, 255), 100, 90);
    content->setPosition(0, 0);
    view->addChild(content);
    const auto& frame = drawFrame();
    // These are the first and last pixels inside the view; 50, 40 and 9 below lie just outside, so
    // a clip rectangle wrong by one pixel fails.
    EXPECT_TRUE(colorNear(frame.getPixel(10, 10), kRed));
    EXPECT_TRUE(colorNear(frame.getPixel(49, 39), kRed));
    EXPECT_TRUE(colorNear(frame.getPixel(50, 20), kBlack));
    EXPECT_TRUE(colorNear(frame.getPixel(20, 40), kBlack));
    EXPECT_TRUE(colorNear(frame.getPixel(9, 20), kBlack));
    view->setClippingEnabled(false);
    EXPECT_TRUE(colorNear(pixelAt(90, 30), kRed)) << "unclipped, the container shows whole";
}

TEST_F(ScrollViewTest, WidgetsClippedAwayTakeNoTouch) {
    auto image = writeImage("red.png", visual_test::solidImage(10, 10, kRed));
    auto button = engine::ui::Button::create(image);
    ASSERT_NE(button, nullptr);
    button->setPosition(20, 80);  // container space; scene (30, 30) inside the view
    view->addChild(button);
    int clicks = 0;
    button->addClickEventListener([&](Node*) { ++clicks; });
    tap(30, 30);
    EXPECT_EQ(clicks, 1);
    // The offset of -80 lies past the -60 where a drag stops, so the test needs this setter to
    // take it unclamped; at -60 the next tap would miss the button.
    view->setInnerContainerPosition(Vec2(0, -80));  // the button now sits at scene y 10
    tap(30, 10);
    EXPECT_EQ(clicks, 2);
    tap(30, 6);  // still on the button, but below the view
    EXPECT_EQ(clicks, 2);
}

}  // namespace
