// The director: the frame loop, the running scene and its replacement at frame
// boundaries, and the engine services it owns.
#include "engine/Director.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "base/EngineLog.h"
#include "base/ScopeExit.h"
#include "engine/ActionManager.h"
#include "engine/AudioEngine.h"
#include "engine/BandedFrame.h"
#include "engine/EventDispatcher.h"
#include "engine/FrameBuffer.h"
#include "engine/GLView.h"
#include "engine/GlesRenderer.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/Scheduler.h"
#include "visuals/OffscreenTarget.h"

namespace engine {

namespace {

// Runs each frame through mainLoop(): the scheduler, which also steps the actions, then a waiting
// scene switch, drawing, audio and the frame callbacks. replaceScene() only stores its scene in
// nextScene_, and switchToNextScene() takes it up between update and drawing, when no scheduled
// code is on the stack. Drawing records the running scene into drawList_ and gives that list to
// OpenGL ES, to the banded renderer or directly to the frame buffer. This pointer holds the single
// instance, which lives from the first getInstance() to destroyInstance().
Director* instance = nullptr;

// Takes a scene off the stage and cleans it up. A scene whose exit already ran (a caller
// may run it directly in its own tear-down) is not on the stage any more, so its exit
// hook does not run a second time.
void discardScene(Scene& scene) {
    scene.onExitTransitionDidStart();
    if (scene.isRunning()) {
        scene.onExit();
    }
    scene.cleanup();
}

}  // namespace

// The director is created at its first use, out of line: every event and frame calls this,
// and the usual call is only the check.
Director* Director::getInstance() {
    if (instance == nullptr) [[unlikely]] {
        instance = []() __attribute__((noinline)) {
            return new Director();
        }
        ();
    }
    return instance;
}

Director* Director::getInstanceIfCreated() {
    return instance;
}

void Director::destroyInstance() {
    if (instance == nullptr) {
        return;
    }
    // mainLoop() goes on using the members after the code it calls returns, so the director cannot
    // be deleted from there.
    if (instance->inMainLoop_) {
        detail::warn("destroyInstance: refused inside a frame");
        return;
    }
    // Runs while the instance is still set, so the exit hooks of the scene reach this director and
    // do not create a new one.
    instance->purge();
    // Nodes destroyed with the director's members find no instance and leave it alone.
    Director* dying = instance;
    instance = nullptr;
    delete dying;
}

Director::Director()
    : scheduler_(std::make_unique<Scheduler>()),
      actionManager_(std::make_unique<ActionManager>()),
      eventDispatcher_(std::make_unique<EventDispatcher>()) {
    // Actions are stepped as a scheduled update, so they stand still whenever mainLoop() skips the
    // scheduler for a paused director.
    ActionManager* actions = actionManager_.get();
    scheduler_->scheduleUpdate([actions](float dt) { actions->update(dt); }, actions,
                               Scheduler::PRIORITY_SYSTEM, false);
}

Director::~Director() {
    detail::setRenderTexturesOnGpu(false);
}

void Director::purge() {
    drawList_.clear();
    detail::dropOffscreenSaves();
    nextScene_.reset();
    // The local copy keeps the scene alive through its own exit hooks, whatever they do to
    // runningScene_.
    if (const std::shared_ptr<Scene> scene = runningScene_) {
        discardScene(*scene);
        runningScene_.reset();
    }
    // Repeated because an exit hook may have called replaceScene() just now.
    nextScene_.reset();
    // The callbacks are destroyed from a local vector, so a destructor that adds or removes a
    // frame callback works on a valid, empty member.
    std::vector<FrameCallback> callbacks = std::move(frameCallbacks_);
    frameCallbacks_.clear();
    callbacks.clear();
    eventDispatcher_->removeAllEventListeners();
    actionManager_->removeAllActions();
    scheduler_->unscheduleAll();
    view_.reset();
}

// ---- Frames --------------------------------------------------------------------------

void Director::mainLoop(double dt) {
    if (inMainLoop_) {
        detail::warn("mainLoop: called from inside a frame");
        return;
    }
    inMainLoop_ = true;
    const detail::ScopeExit finish([this] { inMainLoop_ = false; });
    // A negative, zero or non-finite time becomes 0; the frame still runs, but no time passes in
    // it.
    const double frameTime = std::isfinite(dt) && dt > 0 ? dt : 0;
    deltaTime_ = frameTime;
    ++totalFrames_;
    // Pausing holds back only the scheduler. Scene switches, drawing, audio and frame callbacks go
    // on.
    if (!paused_) {
        scheduler_->update(frameTime);
    }
    if (nextScene_) {
        switchToNextScene();
    }
    frameDrawn_ = renderingEnabled_ && drawScene();
    AudioEngine::update(frameTime);
    runFrameCallbacks(frameTime);
}

void Director::runFrameCallbacks(double dt) {
    assert(inMainLoop_ && "frame callbacks run only at the end of a frame");
    ++runningFrameCallbacks_;
    const detail::ScopeExit finish([this] {
        assert(runningFrameCallbacks_ > 0);
        if (--runningFrameCallbacks_ == 0) {
            std::erase_if(frameCallbacks_,
                          [](const FrameCallback& entry) { return !entry.function; });
        }
    });
    // A callback added by another one lies behind this count and first runs in the next frame.
    const std::size_t count = frameCallbacks_.size();
    for (std::size_t index = 0; index < count; ++index) {
        // Copying the shared pointer keeps the function alive if it removes itself, and keeps it
        // reachable if an added callback makes the vector reallocate.
        const auto function = frameCallbacks_[index].function;
        if (function) {
            (*function)(dt);
        }
    }
}

FrameCallbackId Director::addFrameCallback(std::function<void(double)> callback) {
    if (!callback) {
        detail::warn("addFrameCallback: the callback is empty");
        return 0;
    }
    const FrameCallbackId id = nextFrameCallbackId_++;
    frameCallbacks_.push_back(
        {id, std::make_shared<std::function<void(double)>>(std::move(callback))});
    return id;
}

void Director::removeFrameCallback(FrameCallbackId id) {
    auto found = std::find_if(frameCallbacks_.begin(), frameCallbacks_.end(),
                              [id](const FrameCallback& entry) { return entry.id == id; });
    if (found == frameCallbacks_.end()) {
        return;
    }
    // Erasing here would shift entries under the running loop: with A, B, C, erasing A during its
    // call moves B to index 0, and the loop goes on at index 1 with C.
    if (runningFrameCallbacks_ > 0) {
        found->function.reset();  // swept when the callbacks of this frame are done
    } else {
        frameCallbacks_.erase(found);
    }
}

FrameCallbackId Director::addFrameCallbackOnce(std::function<void(double)> callback) {
    if (!callback) {
        detail::warn("addFrameCallbackOnce: the callback is empty");
        return 0;
    }
    // The lambda needs its id before addFrameCallback() has returned one, so both share a cell
    // that is filled afterwards.
    auto id = std::make_shared<FrameCallbackId>(0);
    // The running callback is kept alive by runFrameCallbacks while it removes itself.
    *id = addFrameCallback([this, id, callback = std::move(callback)](double dt) {
        // Removal comes before the call, so a callback that throws has still used up its one run.
        removeFrameCallback(*id);
        callback(dt);
    });
    return *id;
}

void Director::setAnimationInterval(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) {
        detail::warn("setAnimationInterval: the interval must be positive");
        return;
    }
    animationInterval_ = seconds;
}

float Director::getFrameRate() const {
    // Before the first frame, or after a frame of zero time, the configured interval stands in,
    // which avoids a division by zero. The result is rounded to two decimals: 0.017 s gives 100 /
    // 0.017 = 5882.35, rounded to 5882, so 58.82.
    const double interval = totalFrames_ > 0 && deltaTime_ > 0 ? deltaTime_ : animationInterval_;
    return static_cast<float>(std::round(100.0 / interval) / 100.0);
}

// ---- Scenes --------------------------------------------------------------------------

void Director::runWithScene(const std::shared_ptr<Scene>& scene) {
    if (!scene) {
        detail::warn("runWithScene: the scene is null");
        return;
    }
    // Only the first scene enters at once; with one already running, the call becomes a
    // replacement at the next frame boundary.
    if (runningScene_) {
        replaceScene(scene);
        return;
    }
    if (scene->getParent() != nullptr || scene->isRunning()) {
        detail::warn("runWithScene: the scene is already in use");
        return;
    }
    // A scene left waiting by an earlier replaceScene() would otherwise push this one out in the
    // next frame.
    nextScene_.reset();
    runningScene_ = scene;
    scene->onEnter();
    // onEnter() may have ended the scene or changed the running one, and then the second hook must
    // not follow.
    if (runningScene_ == scene && scene->isRunning()) {
        scene->onEnterTransitionDidFinish();
    }
}

void Director::replaceScene(const std::shared_ptr<Scene>& scene) {
    if (!scene) {
        detail::warn("replaceScene: the scene is null");
        return;
    }
    // Asking for the scene that already runs cancels a waiting switch.
    if (scene == runningScene_) {
        nextScene_.reset();
        return;
    }
    if (scene->getParent() != nullptr || scene->isRunning()) {
        detail::warn("replaceScene: the scene is already in use");
        return;
    }
    // A later request before the boundary overwrites this one, so the last scene wins.
    nextScene_ = scene;
}

void Director::switchToNextScene() {
    // The request is taken out before any hook runs, so a replaceScene() from an exit or enter
    // hook is kept for the next frame.
    const std::shared_ptr<Scene> next = std::move(nextScene_);
    nextScene_.reset();
    if (next->getParent() != nullptr || next->isRunning()) {
        detail::warn("replaceScene: the scene went into use before the switch");
        return;
    }
    // This reference keeps the old scene alive until the function ends, past the point where
    // runningScene_ changes. The old scene has left completely before the new one enters.
    const std::shared_ptr<Scene> old = runningScene_;
    if (old) {
        discardScene(*old);
    }
    runningScene_ = next;
    next->onEnter();
    if (runningScene_ == next && next->isRunning()) {
        next->onEnterTransitionDidFinish();
    }
}

// ---- View ----------------------------------------------------------------------------

void Director::setOpenGLView(const std::shared_ptr<GLView>& view) {
    view_ = view;
}

void Director::recordScene(const PixelRect& buffer) {
    // Cleared even without a running scene, so such a frame shows only the clear colour. The view
    // must be set, which drawScene() checks first.
    drawList_.clear();
    if (const std::shared_ptr<Scene> scene = runningScene_) {
        Renderer renderer(drawList_, buffer.width, buffer.height,
                          view_->getSceneToFrameBufferTransform());
        renderer.render(*scene);
    }
}

void Director::setDrawingBackend(DrawingBackend backend) {
    drawingBackend_ = backend;
    detail::setRenderTexturesOnGpu(backend == DrawingBackend::OpenGLES);
    if (backend == DrawingBackend::Software) {
        detail::settleInSoftware();
    }
}

bool Director::drawScene() {
    if (!view_) {
        return false;
    }
    if (drawingBackend_ == DrawingBackend::OpenGLES) {
        // This path needs only the size, so no software frame buffer is allocated. An empty
        // rectangle means there is nothing to draw into, and the frame counts as not drawn.
        const PixelRect buffer = view_->getFrameBufferRect();
        if (buffer.width == 0 || buffer.height == 0) {
            return false;
        }
        recordScene(buffer);
        return GlesRenderer::getInstance().draw(drawList_, buffer.width, buffer.height, clearColor_,
                                                view_->getVisibleViewport());
    }
    FrameBuffer* buffer = view_->prepareFrameBuffer();
    if (buffer == nullptr) {
        return false;
    }
    recordScene({0, 0, buffer->getWidth(), buffer->getHeight()});
    if (bandedFrame_) {
        // The banded frame gathers work and sees the target only in draw(), so the clear has to be
        // added before the list.
        bandedFrame_->addClear(clearColor_);
        drawList(*bandedFrame_, drawList_, {0, 0, buffer->getWidth(), buffer->getHeight()});
        bandedFrame_->draw(*buffer);
        return true;
    }
    buffer->clear(clearColor_);
    drawList(*buffer, drawList_);
    return true;
}

void Director::setRenderThreads(int threads) {
    // One thread or fewer means no banded frame at all: drawScene() then draws straight into the
    // buffer, and getRenderThreads() reports 1.
    if (threads <= 1) {
        bandedFrame_.reset();
    } else if (bandedFrame_) {
        bandedFrame_->setThreads(threads);
    } else {
        bandedFrame_ = std::make_unique<raster::BandedFrame>(threads);
    }
}

int Director::getRenderThreads() const {
    return bandedFrame_ ? bandedFrame_->getThreads() : 1;
}

Size Director::getWinSize() const {
    return view_ ? view_->getDesignResolutionSize() : Size();
}

Size Director::getVisibleSize() const {
    return view_ ? view_->getVisibleSize() : getWinSize();
}

Vec2 Director::getVisibleOrigin() const {
    return view_ ? view_->getVisibleOrigin() : Vec2();
}

}  // namespace engine
