// The event dispatcher: delivery order, changes to the listeners during a dispatch,
// custom user data, keyboard, and touches by drawing order with claims and swallowing.
#include "engine/EventDispatcher.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <stdexcept>

#include "EngineFixture.h"
#include "engine/Layer.h"
#include "engine/Touch.h"

namespace engine::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each test starts with a running scene, since listeners bound to a node hear events only while
// that node is on stage. The helpers build listeners that write to the shared journal, so delivery
// order can be read from its entries.
class EventDispatcherTest : public EngineTest {
protected:
    void SetUp() override {
        // The base set-up comes first, because running a scene needs the director it prepares.
        EngineTest::SetUp();
        scene = runScene();
    }

    EventDispatcher& dispatcher() { return *director->getEventDispatcher(); }

    // The listener is created but not registered: the caller picks fixed or scene graph priority,
    // or leaves it unregistered to test refusals.
    std::shared_ptr<EventListenerCustom> customListener(const std::string& eventName,
                                                        const std::string& entry) {
        return EventListenerCustom::create(eventName,
                                           [this, entry](EventCustom*) { journal.add(entry); });
    }

    // A touch listener on the node that records "<name> <phase>" and claims touches.
    std::shared_ptr<EventListenerTouchOneByOne> touchListener(Node& node, const std::string& name,
                                                              bool swallow, bool claim = true) {
        auto listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(swallow);
        // Name and claim are captured by value because the handlers run long after this function
        // has returned. The claim is simply the result of onTouchBegan and is independent of the
        // swallow flag.
        listener->onTouchBegan = [this, name, claim](Touch*, Event*) {
            journal.add(name + " began");
            return claim;
        };
        listener->onTouchMoved = [this, name](Touch*, Event*) { journal.add(name + " moved"); };
        listener->onTouchEnded = [this, name](Touch*, Event*) { journal.add(name + " ended"); };
        listener->onTouchCancelled = [this, name](Touch*, Event*) {
            journal.add(name + " cancelled");
        };
        dispatcher().addEventListenerWithSceneGraphPriority(listener, &node);
        return listener;
    }

    std::shared_ptr<Node> child(Node& parent, int localZOrder = 0) {
        auto node = Node::create();
        parent.addChild(node, localZOrder);
        return node;
    }

    // Begins and ends the touch under one id, so no touch stays open for the steps that follow.
    void tap(int id, const Vec2& location) {
        dispatcher().dispatchTouch(EventTouch::EventCode::BEGAN, id, location);
        dispatcher().dispatchTouch(EventTouch::EventCode::ENDED, id, location);
    }

    std::shared_ptr<Scene> scene;
};

TEST_F(EventDispatcherTest, DeliversByPriorityAroundNodeBoundListeners) {
    // Listeners are added out of order on purpose, so that the expected sequence cannot come from
    // the order of adding.
    dispatcher().addEventListenerWithFixedPriority(customListener("e", "fixed 10"), 10);
    dispatcher().addEventListenerWithFixedPriority(customListener("e", "fixed -5"), -5);
    dispatcher().addCustomEventListener("e", [this](EventCustom*) { journal.add("custom 1a"); });
    dispatcher().addEventListenerWithFixedPriority(customListener("e", "fixed 0"), 0);
    dispatcher().addCustomEventListener("e", [this](EventCustom*) { journal.add("custom 1b"); });
    auto below = child(*scene);
    auto above = child(*scene, 1);
    dispatcher().addEventListenerWithSceneGraphPriority(customListener("e", "below"), below.get());
    dispatcher().addEventListenerWithSceneGraphPriority(customListener("e", "above"), above.get());
    dispatcher().addCustomEventListener("other", [this](EventCustom*) { journal.add("other"); });

    dispatcher().dispatchCustomEvent("e");
    // Negative priorities come first, then node-bound listeners with the topmost node leading,
    // then zero and above. "custom 1a" was added before "fixed 0" but is heard after it, so
    // addCustomEventListener does not use priority 0. Its two listeners have equal priority and
    // keep their order of adding.
    EXPECT_THAT(journal.entries, ElementsAre("fixed -5", "above", "below", "fixed 0", "custom 1a",
                                             "custom 1b", "fixed 10"));
}

TEST_F(EventDispatcherTest, PassesUserDataThroughUncopied) {
    const nlohmann::json data = {{"key", "value"}};
    std::vector<const nlohmann::json*> seen;
    std::vector<std::string> names;
    dispatcher().addCustomEventListener("data", [&](EventCustom* event) {
        // Addresses are collected, not contents, so a copy of the data made on the way would fail
        // the comparison even with equal values.
        seen.push_back(event->getUserData());
        names.push_back(event->getEventName());
        // The listener is not bound to a node, so the event has no current target.
        EXPECT_EQ(event->getCurrentTarget(), nullptr);
    });
    dispatcher().dispatchCustomEvent("data", &data);
    dispatcher().dispatchCustomEvent("data");
    // An event built by the caller takes the same route as dispatchCustomEvent and carries the
    // same pointer.
    EventCustom event("data", &data);
    dispatcher().dispatchEvent(&event);
    dispatcher().dispatchCustomEvent("nobody listens", &data);
    // Three entries for four dispatches: the one without data arrives as null, and the one nobody
    // listens to reaches no handler.
    EXPECT_THAT(seen, ElementsAre(&data, nullptr, &data));
    EXPECT_THAT(names, ElementsAre("data", "data", "data"));
}

TEST_F(EventDispatcherTest, ListenersMayChangeTheListDuringADispatch) {
    // Both pointers are declared ahead of the handler, which captures them by reference and needs
    // the values assigned after its creation.
    std::shared_ptr<EventListenerCustom> later;
    std::shared_ptr<EventListenerCustom> self;
    self = dispatcher().addCustomEventListener("e", [&](EventCustom*) {
        journal.add("self");
        // The handler removes itself and then goes on using its captures, so the listener has to
        // stay alive until the call returns.
        dispatcher().removeEventListener(self);
        // This listener is still waiting for its turn in the running dispatch. Removal must take
        // effect at once, not just from the next event on.
        dispatcher().removeEventListener(later);
        // A listener added during a dispatch is first heard in the next one. Otherwise a handler
        // that adds handlers could extend its own dispatch endlessly.
        dispatcher().addCustomEventListener("e", [this](EventCustom*) { journal.add("added"); });
    });
    later =
        dispatcher().addCustomEventListener("e", [this](EventCustom*) { journal.add("later"); });

    dispatcher().dispatchCustomEvent("e");
    EXPECT_THAT(journal.entries, ElementsAre("self"));
    dispatcher().dispatchCustomEvent("e");
    EXPECT_THAT(journal.entries, ElementsAre("self", "added"));
    EXPECT_FALSE(self->isRegistered());
    // The one left is "added". Had the first handler run again, there would be a second copy of
    // it.
    EXPECT_EQ(dispatcher().getListenerCount(), 1u);
}

TEST_F(EventDispatcherTest, RemovingEverythingDuringADispatchStopsItThere) {
    dispatcher().addCustomEventListener("e", [&](EventCustom*) {
        journal.add("first");
        // The list is emptied while the dispatcher is walking through it. The walk must end
        // without touching the second listener, and the repeat dispatch below finds nothing.
        dispatcher().removeAllEventListeners();
    });
    dispatcher().addCustomEventListener("e", [this](EventCustom*) { journal.add("second"); });
    dispatcher().dispatchCustomEvent("e");
    dispatcher().dispatchCustomEvent("e");
    EXPECT_THAT(journal.entries, ElementsAre("first"));
    EXPECT_EQ(dispatcher().getListenerCount(), 0u);
    EXPECT_FALSE(dispatcher().hasCustomEventListener("e"));
}

// Senders skip an event when no dispatcher of the process may have its name: the answer
// must stay "maybe" while any dispatcher keeps a list of it, across the lists' erasure
// (also inside a dispatch) and the destruction of another dispatcher.
TEST_F(EventDispatcherTest, NoDispatcherHasANameOnlyOnceEveryListOfItIsGone) {
    const std::string name = "process_wide_name";
    // The answer is only a "maybe" and can be true for reasons outside this test, so later answers
    // are compared with this one instead of with false.
    const bool before = EventDispatcher::anyMayHaveCustomList(name);
    auto other = std::make_unique<EventDispatcher>();
    other->addCustomEventListener(name, [](EventCustom*) {});
    std::shared_ptr<EventListenerCustom> mine;
    mine = dispatcher().addCustomEventListener(name, [&](EventCustom*) {
        journal.add("heard");
        // The last listener goes while its own list is being walked, so the list can be dropped
        // only after the dispatch has finished with it. The check after the dispatch covers that
        // delayed step.
        dispatcher().removeEventListener(mine.get());
    });
    // The destroyed dispatcher must give up its own list of the name and no more, because the
    // fixture's dispatcher still has one.
    other.reset();
    EXPECT_TRUE(EventDispatcher::anyMayHaveCustomList(name));
    dispatcher().dispatchCustomEvent(name);
    EXPECT_THAT(journal.entries, ElementsAre("heard"));
    EXPECT_EQ(EventDispatcher::anyMayHaveCustomList(name), before);

    dispatcher().addCustomEventListener(name, [](EventCustom*) {});
    EXPECT_TRUE(EventDispatcher::anyMayHaveCustomList(name));
    // The second way to lose a list: removal by name, outside any dispatch.
    dispatcher().removeCustomEventListeners(name);
    EXPECT_EQ(EventDispatcher::anyMayHaveCustomList(name), before);
}

TEST_F(EventDispatcherTest, NestedDispatchOfTheSameEventWorks) {
    int depth = 0;
    dispatcher().addCustomEventListener("e", [&](EventCustom*) {
        journal.add("depth " + std::to_string(depth));
        // The counter goes up before the nested dispatch, so the inner call sees 1 and does not
        // recurse again.
        if (depth++ == 0) {
            dispatcher().dispatchCustomEvent("e");
        }
    });
    dispatcher().addCustomEventListener("e", [this](EventCustom*) { journal.add("second"); });
    dispatcher().dispatchCustomEvent("e");
    // The inner dispatch runs completely, "depth 1" and "second", before the outer one moves on to
    // its own "second".
    EXPECT_THAT(journal.entries, ElementsAre("depth 0", "depth 1", "second", "second"));
}

TEST_F(EventDispatcherTest, StopPropagationEndsTheDispatch) {
    dispatcher().addCustomEventListener("e", [this](EventCustom* event) {
        journal.add("first");
        // The current handler still finishes; listeners further down the order are skipped.
        event->stopPropagation();
    });
    dispatcher().addCustomEventListener("e", [this](EventCustom*) { journal.add("second"); });
    dispatcher().dispatchCustomEvent("e");
    EXPECT_THAT(journal.entries, ElementsAre("first"));
}

TEST_F(EventDispatcherTest, RefusesListenersItCannotUse) {
    auto listener = customListener("e", "once");
    EXPECT_TRUE(dispatcher().addEventListenerWithFixedPriority(listener, 1));
    // A listener can be registered once at a time. The single "once" in the journal below confirms
    // that the refused call did not add it a second time.
    EXPECT_FALSE(dispatcher().addEventListenerWithFixedPriority(listener, 1));
    EXPECT_FALSE(
        dispatcher().addEventListenerWithSceneGraphPriority(customListener("e", "x"), nullptr));
    EXPECT_FALSE(dispatcher().addEventListenerWithFixedPriority(nullptr, 1));
    // This listener has no callback set. The same type is accepted at a fixed priority elsewhere
    // in these tests once onKeyPressed is assigned.
    EXPECT_FALSE(
        dispatcher().addEventListenerWithFixedPriority(EventListenerKeyboard::create(), 1));
    EXPECT_FALSE(
        dispatcher().addEventListenerWithFixedPriority(EventListenerTouchOneByOne::create(), 1));
    // Removing null or a listener that was not added does nothing and leaves the registered one in
    // place.
    dispatcher().removeEventListener(nullptr);
    dispatcher().removeEventListener(customListener("e", "never added"));
    dispatcher().dispatchCustomEvent("e");
    EXPECT_THAT(journal.entries, ElementsAre("once"));

    dispatcher().removeCustomEventListeners("e");
    EXPECT_FALSE(dispatcher().hasCustomEventListener("e"));
    // Removal by name also clears the listener's registered state, so the same object can be added
    // again, now with the new priority.
    EXPECT_TRUE(
        dispatcher().addEventListenerWithFixedPriority(listener, 2));  // again, once removed
    EXPECT_EQ(listener->getFixedPriority(), 2);
}

TEST_F(EventDispatcherTest, SurvivesAListenerThatThrows) {
    dispatcher().addCustomEventListener("e",
                                        [](EventCustom*) { throw std::runtime_error("boom"); });
    // The exception passes through to the sender, so the dispatcher has to leave its "dispatch in
    // progress" state while the stack unwinds.
    EXPECT_THROW(dispatcher().dispatchCustomEvent("e"), std::runtime_error);
    dispatcher().addCustomEventListener("e", [this](EventCustom*) { journal.add("added"); });
    // If the dispatcher still believed it was inside a dispatch, additions and removals could stay
    // deferred. Only "fresh" being heard shows that both work normally, and that the throwing
    // listener is gone as well.
    dispatcher().removeCustomEventListeners("e");
    dispatcher().addCustomEventListener("e", [this](EventCustom*) { journal.add("fresh"); });
    dispatcher().dispatchCustomEvent("e");
    EXPECT_THAT(journal.entries, ElementsAre("fresh"));
}

TEST_F(EventDispatcherTest, KeyboardListenersHearPressesAndReleasesWhileTheirNodeRuns) {
    auto layer = Layer::create();
    auto listener = EventListenerKeyboard::create();
    // This listener handles releases and the fixed one handles presses. Each leaves the other
    // callback unset, so an event of the wrong kind passes it by without an entry.
    listener->onKeyReleased = [this](KeyCode key, Event*) {
        journal.add(key == KeyCode::KEY_BACK ? "back released" : "other released");
    };
    // Binding to a node that is not yet on stage is allowed; delivery starts once the layer runs.
    dispatcher().addEventListenerWithSceneGraphPriority(listener, layer.get());
    auto fixed = EventListenerKeyboard::create();
    fixed->onKeyPressed = [this](KeyCode key, Event* event) {
        journal.add(key == KeyCode::KEY_ESCAPE ? "escape pressed" : "other pressed");
        EXPECT_TRUE(static_cast<EventKeyboard*>(event)->isPressed());
    };
    // With a fixed priority the listener depends on no node, so it needs nothing on stage.
    dispatcher().addEventListenerWithFixedPriority(fixed, 1);

    dispatcher().dispatchKeyboard(KeyCode::KEY_BACK, false);  // the layer is not on stage
    scene->addChild(layer);
    dispatcher().dispatchKeyboard(KeyCode::KEY_ESCAPE, true);
    dispatcher().dispatchKeyboard(KeyCode::KEY_BACK, false);
    layer->setVisible(false);  // keys do not care about visibility
    dispatcher().dispatchKeyboard(KeyCode::KEY_A, false);
    // The press of KEY_A after this has no other taker, so it leaves no entry.
    fixed->setEnabled(false);
    dispatcher().dispatchKeyboard(KeyCode::KEY_A, true);
    // This silences the whole dispatcher: the layer's listener is still enabled and its node still
    // runs, yet the release of KEY_BACK is not heard.
    dispatcher().setEnabled(false);
    dispatcher().dispatchKeyboard(KeyCode::KEY_BACK, false);
    EXPECT_THAT(journal.entries, ElementsAre("escape pressed", "back released", "other released"));
}

TEST_F(EventDispatcherTest, TouchesGoFirstToTheNodeDrawnOnTop) {
    auto back = child(*scene, 0);
    auto front = child(*scene, 5);
    // The local order counts among the parent's children only, so -1 puts this node behind its
    // parent but still in front of everything under "back".
    auto frontChild = child(*front, -1);  // drawn before its parent
    auto backChild = child(*back);
    touchListener(*back, "back", false);
    touchListener(*front, "front", false);
    touchListener(*frontChild, "frontChild", false);
    touchListener(*backChild, "backChild", false);
    touchListener(*scene, "scene", false);

    tap(1, Vec2(10, 10));
    // Drawing goes scene, back, backChild, frontChild, front, and touches run through it in
    // reverse. Nobody swallows, so all five claim the touch, and the end follows in the same
    // order.
    EXPECT_THAT(journal.entries,
                ElementsAre("front began", "frontChild began", "backChild began", "back began",
                            "scene began", "front ended", "frontChild ended", "backChild ended",
                            "back ended", "scene ended"));
}

TEST_F(EventDispatcherTest, SwallowingStopsAClaimedTouchAndOnlyClaimersFollowIt) {
    auto bottom = child(*scene);
    auto middle = child(*scene, 1);
    auto top = child(*scene, 2);
    touchListener(*bottom, "bottom", false);
    touchListener(*middle, "middle", true);
    // Swallowing takes effect only together with a claim: the touch goes on to "middle", and "top"
    // hears nothing more of it.
    touchListener(*top, "top", true, false);  // swallows, but does not claim

    // "middle" claims and swallows, so "bottom" is not asked. The move and the cancel then go to
    // "middle" alone.
    dispatcher().dispatchTouch(EventTouch::EventCode::BEGAN, 1, Vec2(1, 1));
    dispatcher().dispatchTouch(EventTouch::EventCode::MOVED, 1, Vec2(2, 2));
    dispatcher().dispatchTouch(EventTouch::EventCode::CANCELLED, 1, Vec2(2, 2));
    dispatcher().dispatchTouch(EventTouch::EventCode::MOVED, 1, Vec2(3, 3));  // over: ignored
    // No touch with this id is open, so there is no claimer to tell.
    dispatcher().dispatchTouch(EventTouch::EventCode::ENDED, 9, Vec2(3, 3));  // never began
    EXPECT_THAT(journal.entries,
                ElementsAre("top began", "middle began", "middle moved", "middle cancelled"));
}

TEST_F(EventDispatcherTest, HiddenOrOffStageNodesGetNoNewTouches) {
    auto hiddenParent = child(*scene, 3);
    hiddenParent->setVisible(false);
    // This child is itself set visible; its hidden parent is what keeps touches away, so the check
    // has to look at the ancestors too.
    auto hiddenChild = child(*hiddenParent);
    auto hidden = child(*scene, 2);
    hidden->setVisible(false);
    auto offStage = Node::create();
    auto visible = child(*scene, 1);
    // All three would swallow, so if one of them wrongly took the touch, the visible node below
    // would go without it.
    touchListener(*hiddenChild, "hiddenChild", true);
    touchListener(*hidden, "hidden", true);
    touchListener(*offStage, "offStage", true);
    auto listener = touchListener(*visible, "visible", false);

    dispatcher().dispatchTouch(EventTouch::EventCode::BEGAN, 1, Vec2(1, 1));
    visible->setVisible(false);  // a claimed touch is followed to its end
    dispatcher().dispatchTouch(EventTouch::EventCode::ENDED, 1, Vec2(1, 1));
    // The node is hidden by now, so a new touch does not reach it, unlike the earlier one it had
    // already claimed.
    tap(2, Vec2(1, 1));
    listener->setEnabled(false);
    visible->setVisible(true);
    // Visible again, but its listener is disabled, so this tap leaves no entry either.
    tap(3, Vec2(1, 1));
    EXPECT_THAT(journal.entries, ElementsAre("visible began", "visible ended"));
}

TEST_F(EventDispatcherTest, TouchRecordsItsLocations) {
    auto listener = EventListenerTouchOneByOne::create();
    std::vector<Vec2> seen;
    std::vector<int> ids;
    listener->onTouchBegan = [&](Touch* touch, Event* event) {
        ids.push_back(touch->getId());
        EXPECT_EQ(event->getCurrentTarget(), scene.get());
        EXPECT_EQ(static_cast<EventTouch*>(event)->getEventCode(), EventTouch::EventCode::BEGAN);
        return true;
    };
    listener->onTouchMoved = [&](Touch* touch, Event*) {
        // The previous location is the one before this move, not the start: the second move
        // reports (3, 4) then (5, 6), though the touch began at (1, 2).
        seen.push_back(touch->getPreviousLocation());
        seen.push_back(touch->getLocation());
    };
    listener->onTouchCancelled = [&](Touch* touch, Event*) {
        seen.push_back(touch->getStartLocation());
    };
    dispatcher().addEventListenerWithSceneGraphPriority(listener, scene.get());

    dispatcher().dispatchTouch(EventTouch::EventCode::BEGAN, 4, Vec2(1, 2));
    dispatcher().dispatchTouch(EventTouch::EventCode::MOVED, 4, Vec2(3, 4));
    dispatcher().dispatchTouch(EventTouch::EventCode::MOVED, 4, Vec2(5, 6));
    // The same id beginning again cancels the old touch first.
    dispatcher().dispatchTouch(EventTouch::EventCode::BEGAN, 4, Vec2(7, 8));
    // Ends the touch that is still open, so its start (7, 8) is recorded last, after the (1, 2) of
    // the one cancelled by the repeated id.
    dispatcher().cancelAllTouches();
    EXPECT_THAT(
        seen, ElementsAre(Vec2(1, 2), Vec2(3, 4), Vec2(3, 4), Vec2(5, 6), Vec2(1, 2), Vec2(7, 8)));
    // Both touches used id 4 and each was announced by its own begin.
    EXPECT_THAT(ids, ElementsAre(4, 4));
}

TEST_F(EventDispatcherTest, ListenersGoWithTheirNode) {
    auto parent = child(*scene);
    auto kid = child(*parent);
    touchListener(*parent, "parent", false);
    touchListener(*kid, "kid", false);
    // A listener of another kind on the same node, so that removal has to cover more than touches.
    dispatcher().addEventListenerWithSceneGraphPriority(customListener("e", "kid custom"),
                                                        kid.get());
    EXPECT_EQ(dispatcher().getListenerCount(), 3u);

    dispatcher().dispatchTouch(EventTouch::EventCode::BEGAN, 1, Vec2(1, 1));
    // The test still holds both nodes, so it is the cleanup that drops the listeners, not the
    // nodes' destruction. The open touch loses its claimers, and its end reaches nobody.
    parent->removeFromParent();  // cleanup: both nodes' listeners go
    dispatcher().dispatchTouch(EventTouch::EventCode::ENDED, 1, Vec2(1, 1));
    dispatcher().dispatchCustomEvent("e");
    EXPECT_THAT(journal.entries, ElementsAre("kid began", "parent began"));
    EXPECT_EQ(dispatcher().getListenerCount(), 0u);

    auto other = child(*scene);
    auto otherKid = child(*other);
    touchListener(*other, "other", false);
    touchListener(*otherKid, "otherKid", false);
    // The second argument extends the removal to the node's children. The nodes themselves stay in
    // the scene.
    dispatcher().removeEventListenersForTarget(other.get(), true);
    EXPECT_EQ(dispatcher().getListenerCount(), 0u);
}

TEST_F(EventDispatcherTest, ListenerMayRemoveItsOwnNodeDuringATouch) {
    std::weak_ptr<Node> weak;
    {
        // The scope ends the test's own reference to the node. From then on the scene holds it, so
        // the removal inside the handler can destroy it.
        auto node = child(*scene, 1);
        weak = node;
        Node* raw = node.get();
        auto listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(true);
        // The raw pointer avoids keeping the node alive through its own listener. After
        // removeFromParent it must not be used again.
        listener->onTouchBegan = [this, raw](Touch*, Event*) {
            journal.add("node began");
            raw->removeFromParent();
            // The claim still counts although the node has just been removed: together with the
            // swallow flag it keeps the touch from the scene's listener. The end of the tap then
            // finds no one to tell.
            return true;
        };
        dispatcher().addEventListenerWithSceneGraphPriority(listener, raw);
    }
    touchListener(*scene, "scene", false);
    tap(1, Vec2(1, 1));
    // The node is really gone after the tap, so the dispatcher keeps no lasting reference to it,
    // not even for the touch it had claimed.
    EXPECT_TRUE(weak.expired());
    EXPECT_THAT(journal.entries, ElementsAre("node began"));  // still swallowed
}

}  // namespace
}  // namespace engine::testing
