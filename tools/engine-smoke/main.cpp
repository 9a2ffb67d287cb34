// engine-smoke: builds a scene with a layer and a few nodes, runs moves, fades, a
// sequence with a call, a scheduled entry and a delayed removal for three simulated
// seconds at 30 frames per second, and prints what happened with the simulated time.
#include <fmt/core.h>

#include <memory>
#include <string>

#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/GLView.h"
#include "engine/Layer.h"
#include "engine/Node.h"
#include "engine/Scene.h"

namespace {

// 90 frames of 1/30 second make up the three simulated seconds; the delays and durations in main()
// are chosen to fit within them.
constexpr float FRAME_TIME = 1.0f / 30;
constexpr int FRAMES = 90;

// Shared by the loop in main() and the callbacks that print through now(). It is 0 during setup,
// so anything reported before the first frame shows 0.000s.
int frame = 0;

// The simulated time of the current frame, in seconds.
double now() {
    // Computed from the frame number instead of summing frame times, so no rounding error builds
    // up: frame 45 gives exactly 1.5.
    return frame / 30.0;
}

const char* eventName(engine::NodeEvent event) {
    switch (event) {
        case engine::NodeEvent::Enter:
            return "enter";
        case engine::NodeEvent::EnterTransitionFinished:
            return "enter transition finished";
        case engine::NodeEvent::ExitTransitionStarted:
            return "exit transition started";
        case engine::NodeEvent::Exit:
            return "exit";
        case engine::NodeEvent::Cleanup:
            return "cleanup";
    }
    return "?";
}

// Prints every life-cycle notification of the node.
void traceLifecycle(engine::Node& node) {
    // The handler is registered on the very node it names, so a plain pointer is enough; an owning
    // one could make the node keep itself alive.
    engine::Node* traced = &node;
    node.registerLifecycleHandler([traced](engine::NodeEvent event) {
        fmt::print("{:6.3f}s  {}: {}\n", now(), traced->getName(), eventName(event));
    });
}

void printNode(const engine::Node& node) {
    fmt::print(
        "{:6.3f}s  {:<6} position ({:7.2f}, {:7.2f})  scale {:4.2f}  rotation {:6.1f}  "
        "opacity {:3} (displayed {:3})  {}\n",
        now(), node.getName(), node.getPositionX(), node.getPositionY(), node.getScale(),
        node.getRotation(), node.getOpacity(), node.getDisplayedOpacity(),
        node.isVisible() ? "visible" : "hidden");
}

}  // namespace

int main() {
    using namespace engine;
    Director* director = Director::getInstance();
    director->setOpenGLView(GLView::create("engine-smoke", Size(1080, 1920)));
    // A fixed height of 1334 lets the width follow the window's shape: 1080 * 1334 / 1920 is about
    // 750.4, not exactly 750. That is why the visible size is read back below.
    director->getOpenGLView()->setDesignResolutionSize(750, 1334, ResolutionPolicy::FIXED_HEIGHT);
    director->setAnimationInterval(FRAME_TIME);
    const Size visible = director->getVisibleSize();
    fmt::print("visible size {} x {}, frame rate {}\n", visible.width, visible.height,
               director->getFrameRate());

    auto scene = Scene::create();
    scene->setName("scene");
    traceLifecycle(*scene);
    auto layer = Layer::create();
    layer->setName("layer");
    // Lets the layer's later fade reach its children: the box's displayed opacity drops while its
    // own stays, and printNode shows both.
    layer->setCascadeOpacityEnabled(true);
    scene->addChild(layer);

    auto box = Node::create();
    box->setName("box");
    box->setContentSize(Size(100, 100));
    box->setAnchorPoint(Vec2(0.5f, 0.5f));
    box->setPosition(100, 600);
    layer->addChild(box, 1);

    auto badge = Node::create();
    badge->setName("badge");
    badge->setPosition(visible.width / 2, 900);
    traceLifecycle(*badge);
    layer->addChild(badge, 2);

    director->runWithScene(scene);

    // The steps take 1.0, 0.5, 0 and 0.5 seconds: the box goes from x 100 to 400, fades to 64,
    // reports at about 1.5 seconds and is back at (100, 600) at about 2.
    box->runAction(Sequence::create(
        MoveBy::create(1.0f, Vec2(300, 0)), FadeTo::create(0.5f, 64),
        CallFunc::create([] { fmt::print("{:6.3f}s  box: sequence finished\n", now()); }),
        EaseSineInOut::create(MoveTo::create(0.5f, Vec2(100, 600)))));
    badge->runAction(EaseSineOut::create(
        Spawn::create(ScaleTo::create(0.8f, 1.5f), RotateBy::create(0.8f, 90))));
    // 0.75 seconds is 22.5 frames, so a tick cannot fall due exactly on every frame boundary;
    // printing dt shows the interval actually passed in.
    layer->schedule(
        [](float dt) { fmt::print("{:6.3f}s  layer: tick after {:.3f}s\n", now(), dt); }, 0.75f,
        "tick");
    performWithDelay(
        badge.get(),
        [badge] {
            fmt::print("{:6.3f}s  badge: removing itself\n", now());
            badge->removeFromParent();
        },
        2.0f);
    // Starting at about 2.5 seconds and lasting 0.5, the fade takes up the end of the run.
    performWithDelay(
        layer.get(), [layer] { layer->runAction(FadeOut::create(0.5f)); }, 2.5f);

    int frames = 0;
    director->addFrameCallback([&frames](float) { ++frames; });
    // The loop advances the global counter, not a local one, so callbacks running inside mainLoop
    // see the right time. Starting at 1 puts the first frame at 1/30 second.
    for (frame = 1; frame <= FRAMES; ++frame) {
        director->mainLoop(FRAME_TIME);
        if (frame % 15 == 0) {
            printNode(*box);
        }
    }
    // The loop leaves the counter at 91. Setting it back makes notifications printed during
    // destroyInstance() show 3.000s instead of 3.033s.
    frame = FRAMES;
    fmt::print("{} frames, last frame {:.4f}s, frame rate {}, badge still in the scene: {}\n",
               frames, director->getDeltaTime(), director->getFrameRate(),
               badge->getParent() != nullptr);
    Director::destroyInstance();
    return 0;
}
