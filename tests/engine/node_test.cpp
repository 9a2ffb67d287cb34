// Node tree, geometry, colour cascading and life cycle, including handlers that change
// the tree while a notification runs.
#include <gmock/gmock.h>

#include "EngineFixture.h"
#include "engine/Actions.h"
#include "engine/EventDispatcher.h"
#include "engine/Layer.h"
#include "engine/Scheduler.h"
#include "engine/Touch.h"

namespace engine::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Builds small Node trees, changes them through public calls and compares child order, mapped
// points, displayed colours and notifications with literal expectations. The fixture supplies the
// director, a running scene and the journal. Tests about notifications attach trace to a node,
// which writes each NodeEvent as one journal line worded by eventText; ElementsAre then pins both
// the content and the order of the lines. A node must be traced before the step under test, and
// the journal is cleared where steps are checked apart, because lines pile up.
std::shared_ptr<Node> named(const std::string& name) {
    auto node = Node::create();
    node->setName(name);
    return node;
}

std::vector<std::string> childNames(const Node& node) {
    std::vector<std::string> names;
    for (const auto& child : node.getChildren()) {
        names.push_back(child->getName());
    }
    return names;
}

// The journal expectations are spelled with these words; entered stands for
// EnterTransitionFinished, which arrives after enter in a pass of its own. A value outside the
// enum ends at the question mark.
const char* eventText(NodeEvent event) {
    switch (event) {
        case NodeEvent::Enter:
            return "enter";
        case NodeEvent::EnterTransitionFinished:
            return "entered";
        case NodeEvent::ExitTransitionStarted:
            return "exiting";
        case NodeEvent::Exit:
            return "exit";
        case NodeEvent::Cleanup:
            return "cleanup";
    }
    return "?";
}

// Subscribes to a node's notifications, writing "<name> <event>" to the journal.
void trace(Node& node, Journal& journal) {
    // The handler holds a plain pointer because the node keeps the handler: a shared_ptr in it
    // would form a cycle and the node would live for good. The journal is held by reference, so it
    // has to outlive the handler.
    Node* traced = &node;
    node.registerLifecycleHandler([traced, &journal](NodeEvent event) {
        journal.add(traced->getName() + " " + eventText(event));
    });
}

class NodeTest : public EngineTest {};

// Siblings sort by ascending z-order and keep arrival order among equals. The z-orders 0, -1, 2,
// 0, -1 for a to e give b, e at -1, then a, d at 0, then c at 2.
TEST_F(NodeTest, ChildrenStayInDrawingOrderByZThenArrival) {
    auto parent = named("parent");
    parent->addChild(named("a"), 0);
    parent->addChild(named("b"), -1);
    parent->addChild(named("c"), 2);
    parent->addChild(named("d"), 0);
    parent->addChild(named("e"), -1);
    EXPECT_THAT(childNames(*parent), ElementsAre("b", "e", "a", "d", "c"));

    // A new z-order puts the node after the siblings that already have it.
    parent->getChildByName("a")->setLocalZOrder(2);
    EXPECT_THAT(childNames(*parent), ElementsAre("b", "e", "d", "c", "a"));
    parent->reorderChild(parent->getChildByName("c").get(), -5);
    EXPECT_THAT(childNames(*parent), ElementsAre("c", "b", "e", "d", "a"));

    // Negative z-orders are drawn before their parent; hidden subtrees can be skipped.
    parent->getChildByName("d")->addChild(named("d1"));
    parent->getChildByName("e")->setVisible(false);
    std::vector<std::string> visited;
    auto collect = [&visited](Node& node) { visited.push_back(node.getName()); };
    // c at -5 and b, e at -1 come before the parent, then d with its own child d1, then a at 2.
    // With the flag false the hidden e is still visited.
    parent->visitInDrawingOrder(collect, false);
    EXPECT_THAT(visited, ElementsAre("c", "b", "e", "parent", "d", "d1", "a"));
    visited.clear();
    parent->visitInDrawingOrder(collect, true);
    EXPECT_THAT(visited, ElementsAre("c", "b", "parent", "d", "d1", "a"));
}

// A refused addChild leaves the tree as it was, so the test makes all the bad calls first and
// reads counts and parents afterwards.
TEST_F(NodeTest, RefusesAdoptionsThatWouldBreakTheTree) {
    auto root = named("root");
    auto child = named("child");
    auto grandchild = named("grandchild");
    root->addChild(child);
    child->addChild(grandchild);
    auto other = named("other");

    other->addChild(nullptr);
    other->addChild(child);      // already has a parent
    grandchild->addChild(root);  // would make a cycle
    grandchild->addChild(grandchild);
    auto scene = runScene();
    other->addChild(scene);  // runs as a scene

    EXPECT_EQ(other->getChildrenCount(), 0u);
    EXPECT_EQ(child->getParent(), root.get());
    EXPECT_EQ(root->getParent(), nullptr);
    EXPECT_EQ(grandchild->getChildrenCount(), 0u);
}

// Two children share a name on purpose: lookup and removal by name act on the first match only.
// The count goes from 3 to 2, 1 and 0 as first, the tagged node and second leave.
TEST_F(NodeTest, FindsAndRemovesChildrenByNameAndTag) {
    auto parent = Node::create();
    auto first = Node::create();
    auto second = Node::create();
    parent->addChild(first, 0, "twin");
    parent->addChild(second, 0, "twin");
    parent->addChild(Node::create(), 0, 7);

    EXPECT_EQ(parent->getChildByName("twin"), first);
    EXPECT_EQ(parent->getChildByTag(7)->getTag(), 7);
    EXPECT_EQ(parent->getChildByName("none"), nullptr);
    EXPECT_EQ(parent->getChildByTag(8), nullptr);

    parent->removeChildByName("twin");
    EXPECT_EQ(parent->getChildByName("twin"), second);
    parent->removeChildByTag(7);
    EXPECT_EQ(parent->getChildrenCount(), 1u);
    second->removeFromParent();
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    EXPECT_EQ(second->getParent(), nullptr);
}

struct TransformCase {
    const char* name;
    Vec2 position;
    Vec2 anchor;
    Size size;
    Vec2 scale;
    float rotation;
    Vec2 local;
    Vec2 world;
};

// Test listings name a case, instead of dumping its bytes.
void PrintTo(const TransformCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

class NodeTransformTest : public EngineTest, public ::testing::WithParamInterface<TransformCase> {};

// A point maps to position + rotation(scale * (local - anchor * size)). In the row scaled around
// anchor, the anchor sits at (50, 25); the point (100, 50) is (50, 25) away from it, scaling by
// (2, 3) gives (100, 75), and adding the position (100, 100) gives (200, 175).
TEST_P(NodeTransformTest, MapsNodeSpaceToParentSpace) {
    const TransformCase& c = GetParam();
    auto node = Node::create();
    node->setPosition(c.position);
    node->setAnchorPoint(c.anchor);
    node->setContentSize(c.size);
    node->setScale(c.scale.x, c.scale.y);
    node->setRotation(c.rotation);
    const Vec2 world = node->convertToWorldSpace(c.local);
    EXPECT_NEAR(world.x, c.world.x, 1e-3) << c.name;
    EXPECT_NEAR(world.y, c.world.y, 1e-3) << c.name;
    // Feeds back the computed point, not the expected one, so this checks the inverse mapping on
    // its own.
    const Vec2 back = node->convertToNodeSpace(world);
    EXPECT_NEAR(back.x, c.local.x, 1e-3) << c.name;
    EXPECT_NEAR(back.y, c.local.y, 1e-3) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NodeTransformTest,
    ::testing::Values(
        TransformCase{"plain", {10, 20}, {0, 0}, {100, 50}, {1, 1}, 0, {5, 5}, {15, 25}},
        TransformCase{
            "anchor centre", {10, 20}, {0.5f, 0.5f}, {100, 50}, {1, 1}, 0, {0, 0}, {-40, -5}},
        TransformCase{"scaled around anchor",
                      {100, 100},
                      {0.5f, 0.5f},
                      {100, 50},
                      {2, 3},
                      0,
                      {100, 50},
                      {200, 175}},
        TransformCase{"rotated clockwise", {0, 0}, {0, 0}, {10, 10}, {1, 1}, 90, {1, 0}, {0, -1}},
        TransformCase{"rotated about anchor",
                      {50, 50},
                      {0.5f, 0.5f},
                      {20, 20},
                      {1, 1},
                      90,
                      {20, 10},
                      {50, 40}}),
    [](const auto& info) {
        std::string name = info.param.name;
        // GoogleTest refuses test names with spaces, so anchor centre becomes anchor_centre. Names
        // must stay unique after the change.
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST_F(NodeTest, ComposesTransformsUpTheTreeAndBoundsInParentSpace) {
    auto parent = Node::create();
    parent->setPosition(100, 200);
    parent->setScale(2);
    auto child = Node::create();
    child->setPosition(10, 10);
    child->setContentSize(Size(30, 20));
    child->setAnchorPoint(Vec2(0.5f, 0.5f));
    parent->addChild(child);

    // The child's anchor is (15, 10) inside it, so its lower left corner lies at (-5, 0) in the
    // parent; the parent doubles that and adds (100, 200), giving (90, 200).
    EXPECT_EQ(child->convertToWorldSpace(Vec2(0, 0)),
              Vec2(100 + 2 * (10 - 15), 200 + 2 * (10 - 10)));
    // The AR variants count from the anchor point instead of the corner. The anchor lies at the
    // child's position (10, 10), hence 100 + 2 * 10 and 200 + 2 * 10; the touch at that world
    // point reads (15, 10) from the corner.
    EXPECT_EQ(child->convertToWorldSpaceAR(Vec2(0, 0)), Vec2(120, 220));
    EXPECT_EQ(child->convertToNodeSpaceAR(Vec2(120, 220)), Vec2(0, 0));
    Touch touch(1, Vec2(120, 220));
    EXPECT_EQ(child->convertTouchToNodeSpace(touch), Vec2(15, 10));
    EXPECT_EQ(child->getBoundingBox(), Rect(-5, 0, 30, 20));

    // The quarter turn swaps the sides to 20 x 30 around the fixed centre (10, 10), so the box
    // starts at (10 - 10, 10 - 15) = (0, -5). The parent's scale of 2 does not enter, as the box
    // is in parent space.
    child->setRotation(90);
    const Rect turned = child->getBoundingBox();
    EXPECT_NEAR(turned.origin.x, 0, 1e-4);
    EXPECT_NEAR(turned.origin.y, -5, 1e-4);
    EXPECT_NEAR(turned.size.width, 20, 1e-4);
    EXPECT_NEAR(turned.size.height, 30, 1e-4);
}

// Scaling keeps the centre (375, 667) fixed, yet the unscaled corner stays at the origin; a plain
// node with a centred anchor would have its corner moved by half its size. At scale 0.5 the corner
// moves half way to the centre, to (187.5, 333.5).
TEST_F(NodeTest, ScenesAndLayersSitAtTheOriginAndScaleAroundTheirCentre) {
    auto scene = Scene::create();
    EXPECT_EQ(scene->getContentSize(), Size(750, 1334));
    EXPECT_EQ(scene->getPosition(), Vec2(0, 0));
    EXPECT_EQ(scene->convertToWorldSpace(Vec2(30, 40)), Vec2(30, 40));
    scene->setScale(0.5f);
    EXPECT_EQ(scene->convertToWorldSpace(Vec2(375, 667)), Vec2(375, 667));
    EXPECT_EQ(scene->convertToWorldSpace(Vec2(0, 0)), Vec2(187.5f, 333.5f));
    auto layer = Layer::create();
    EXPECT_EQ(layer->getContentSize(), Size(750, 1334));
    EXPECT_EQ(layer->getBoundingBox(), Rect(0, 0, 750, 1334));
}

// While a parent cascades, a child displays its own value times the parent's displayed value over
// 255, otherwise just its own. With 128 on both, 128 * 128 / 255 is 64.25, shown as 64.
TEST_F(NodeTest, CascadesOpacityAndColourToChildrenWhenEnabled) {
    auto parent = Node::create();
    auto child = Node::create();
    auto grandchild = Node::create();
    parent->addChild(child);
    child->addChild(grandchild);
    parent->setOpacity(128);
    child->setOpacity(128);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);  // not cascading yet

    parent->setCascadeOpacityEnabled(true);
    EXPECT_EQ(child->getDisplayedOpacity(), 64);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 255);  // the child does not cascade
    child->setCascadeOpacityEnabled(true);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 64);
    parent->setOpacity(0);
    EXPECT_EQ(child->getDisplayedOpacity(), 0);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 0);
    // The node's own opacity survives the parent's 0, which lets the displayed value return to 128
    // once the parent stops cascading.
    EXPECT_EQ(child->getOpacity(), 128);

    auto late = Node::create();
    parent->addChild(late);
    EXPECT_EQ(late->getDisplayedOpacity(), 0);
    late->removeFromParent();
    EXPECT_EQ(late->getDisplayedOpacity(), 255);
    parent->setCascadeOpacityEnabled(false);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 128);

    parent->setColor(Color3B{255, 128, 0});
    parent->setCascadeColorEnabled(true);
    child->setColor(Color3B{128, 255, 255});
    EXPECT_EQ(child->getDisplayedColor(), (Color3B{128, 128, 0}));
    EXPECT_EQ(child->getColor(), (Color3B{128, 255, 255}));
    parent->setCascadeColorEnabled(false);
    EXPECT_EQ(child->getDisplayedColor(), (Color3B{128, 255, 255}));
}

// Enter and Exit reach the child before the parent, while the two transition events and Cleanup
// reach the parent first.
TEST_F(NodeTest, AddingAndRemovingSubtreesOnStageSendsTheNotificationsInOrder) {
    auto scene = runScene();
    auto parent = named("parent");
    auto child = named("child");
    parent->addChild(child);
    trace(*parent, journal);
    trace(*child, journal);

    scene->addChild(parent);
    EXPECT_TRUE(parent->isRunning());
    EXPECT_TRUE(child->isRunning());
    EXPECT_THAT(journal.entries,
                ElementsAre("child enter", "parent enter", "parent entered", "child entered"));

    journal.entries.clear();
    // The false argument leaves out Cleanup. The handlers stay registered, which is why putting
    // the subtree back is journalled again.
    scene->removeChild(parent, false);
    EXPECT_FALSE(child->isRunning());
    EXPECT_THAT(journal.entries,
                ElementsAre("parent exiting", "child exiting", "child exit", "parent exit"));

    journal.entries.clear();
    scene->addChild(parent);  // put back: enters again
    parent->removeFromParent();
    EXPECT_THAT(journal.entries,
                ElementsAre("child enter", "parent enter", "parent entered", "child entered",
                            "parent exiting", "child exiting", "child exit", "parent exit",
                            "parent cleanup", "child cleanup"));

    journal.entries.clear();
    auto offStage = named("offStage");
    trace(*offStage, journal);
    parent->addChild(offStage);
    parent->removeChild(offStage);
    EXPECT_THAT(journal.entries, ElementsAre("offStage cleanup"));
}

// A handler removed before its turn is not called for the current event, and one added during an
// event is first called for the next. So second leaves no line at all, and late starts at entered.
TEST_F(NodeTest, LifecycleHandlersCanBeRemovedAndAddedDuringANotification) {
    auto scene = runScene();
    auto node = named("node");
    // Declared ahead because the first handler captures it by reference and reads the id when
    // Enter arrives, after the second registration has stored it.
    LifecycleHandlerId second = 0;
    node->registerLifecycleHandler([&](NodeEvent event) {
        journal.add(std::string("first ") + eventText(event));
        if (event == NodeEvent::Enter) {
            node->unregisterLifecycleHandler(second);
            node->registerLifecycleHandler(
                [&](NodeEvent later) { journal.add(std::string("late ") + eventText(later)); });
        }
    });
    second = node->registerLifecycleHandler(
        [&](NodeEvent event) { journal.add(std::string("second ") + eventText(event)); });
    EXPECT_EQ(node->registerLifecycleHandler(nullptr), 0u);

    scene->addChild(node);
    EXPECT_THAT(journal.entries, ElementsAre("first enter", "first entered", "late entered"));
}

// The group passes Enter to its children in turn, and quitter changes that very list in the
// middle. The walk must skip the removed victim, still reach survivor, and leave newcomer running
// although it was absent at the start.
TEST_F(NodeTest, HandlersMayRemoveTheirNodeOrSiblingsWhileTheTreeIsEntered) {
    auto scene = Scene::create();
    auto group = named("group");
    auto quitter = named("quitter");
    auto victim = named("victim");
    auto survivor = named("survivor");
    for (const auto& node : {group, quitter, victim, survivor}) {
        trace(*node, journal);
    }
    group->addChild(quitter);
    group->addChild(victim);
    group->addChild(survivor);
    scene->addChild(group);
    quitter->registerLifecycleHandler([&](NodeEvent event) {
        if (event == NodeEvent::Enter) {
            quitter->removeFromParent();
            group->removeChild(victim);  // not entered yet: only cleaned up
            group->addChild(named("newcomer"));
        }
    });

    director->runWithScene(scene);
    EXPECT_FALSE(quitter->isRunning());
    EXPECT_FALSE(victim->isRunning());
    EXPECT_TRUE(survivor->isRunning());
    EXPECT_THAT(childNames(*group), ElementsAre("survivor", "newcomer"));
    EXPECT_TRUE(group->getChildByName("newcomer")->isRunning());
    EXPECT_THAT(journal.entries, ElementsAre("quitter enter", "quitter exiting", "quitter exit",
                                             "quitter cleanup", "victim cleanup", "survivor enter",
                                             "group enter", "group entered", "survivor entered"));
}

// The handler drops the parent while the parent's own removeChild is still on the call stack, so
// the nodes must stay alive until that call is done with them. Afterwards both must be gone, as
// the weak pointers show.
TEST_F(NodeTest, HandlerMayDropTheLastReferenceToItsAncestorDuringExit) {
    auto scene = runScene();
    std::weak_ptr<Node> weakParent;
    std::weak_ptr<Node> weakChild;
    Node* parentNode = nullptr;
    Node* childNode = nullptr;
    {
        auto parent = named("parent");
        auto child = named("child");
        parent->addChild(child);
        scene->addChild(parent);
        weakParent = parent;
        weakChild = child;
        parentNode = parent.get();
        childNode = child.get();
    }
    Node* sceneNode = scene.get();
    childNode->registerLifecycleHandler([sceneNode, parentNode](NodeEvent event) {
        if (event == NodeEvent::Exit) {
            sceneNode->removeChild(parentNode);  // the scene holds the parent's last reference
        }
    });
    parentNode->removeChild(childNode);
    EXPECT_TRUE(weakParent.expired());
    EXPECT_TRUE(weakChild.expired());
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

// The local shared_ptr keeps the child alive after the removal, so it is Cleanup, passed down from
// the parent, and not destruction that must end its action, timer and listener.
TEST_F(NodeTest, CleanupEndsActionsScheduledCallsAndListenersOfTheSubtree) {
    auto scene = runScene();
    auto parent = Node::create();
    auto child = Node::create();
    parent->addChild(child);
    scene->addChild(parent);
    int fired = 0;
    child->runAction(RepeatForever::create(MoveBy::create(1, Vec2(1, 0))));
    child->schedule([&fired](float) { ++fired; }, "tick");
    auto listener = EventListenerKeyboard::create();
    listener->onKeyPressed = [&fired](KeyCode, Event*) { ++fired; };
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, child.get());

    parent->removeFromParent();
    EXPECT_EQ(child->getNumberOfRunningActions(), 0u);
    EXPECT_FALSE(child->isScheduled("tick"));
    EXPECT_FALSE(listener->isRegistered());
    director->mainLoop(0.1f);
    director->getEventDispatcher()->dispatchKeyboard(KeyCode::KEY_A, true);
    EXPECT_EQ(fired, 0);
}

// Removal without cleanup sends no Cleanup event, so the node's destruction has to end its work.
// The callbacks use a plain pointer: a shared_ptr would keep the node alive, and a call after its
// end would touch freed memory.
TEST_F(NodeTest, NodeDestroyedWithoutCleanupTakesItsWorkWithIt) {
    auto scene = runScene();
    std::weak_ptr<Node> weak;
    int fired = 0;
    {
        auto node = Node::create();
        weak = node;
        scene->addChild(node);
        node->runAction(RepeatForever::create(MoveBy::create(1, Vec2(1, 0))));
        Node* raw = node.get();
        node->schedule(
            [raw, &fired](float) {
                raw->setPositionX(1);
                ++fired;
            },
            "tick");
        auto listener = EventListenerKeyboard::create();
        listener->onKeyPressed = [raw](KeyCode, Event*) { raw->setVisible(false); };
        director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, raw);
        scene->removeChild(node, false);
    }
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(director->getEventDispatcher()->getListenerCount(), 0u);
    director->mainLoop(0.1f);
    director->getEventDispatcher()->dispatchKeyboard(KeyCode::KEY_A, true);
    EXPECT_EQ(fired, 0);
}

// Destroying the director ends the running state but leaves the tree linked. The nodes are
// released while no director exists, so their destruction must not need one, even after an action
// and a scheduled call.
TEST_F(NodeTest, NodesOutliveTheDirectorSafely) {
    auto scene = runScene();
    auto node = Node::create();
    scene->addChild(node);
    node->runAction(MoveBy::create(1, Vec2(10, 0)));
    node->scheduleOnce([](float) {}, 1, "later");
    Director::destroyInstance();
    EXPECT_FALSE(node->isRunning());
    EXPECT_EQ(node->getParent(), scene.get());
    node.reset();
    scene.reset();
    // Replaces the fixture's pointer, which still names the destroyed instance.
    director = Director::getInstance();
    EXPECT_EQ(director->getRunningScene(), nullptr);
}

}  // namespace
}  // namespace engine::testing
