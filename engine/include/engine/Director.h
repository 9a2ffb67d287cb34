// The director: the one object that runs the engine. It owns the running scene, the view,
// the scheduler, the action manager and the event dispatcher, and advances time, only
// through mainLoop(dt). One frame is, in order: the scheduler (which steps the actions)
// unless paused; the pending scene switch; drawing the running scene into the view's frame
// buffer (when rendering is on, the default); the audio engine's clock and the frame
// callbacks (both every frame, paused or not: a paused game pauses its sounds itself).
// Programs that run many frames without looking at them can switch rendering off.
#pragma once

#include "engine/Export.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/DrawList.h"
#include "engine/Geometry.h"

namespace engine {

class ActionManager;
class EventDispatcher;
class GLView;
class Scene;
class Scheduler;

namespace raster {
class BandedFrame;
}

// The handle of a frame callback; 0 is never issued.
using FrameCallbackId = std::uint64_t;

// The backends that draw the frames (see Director::setDrawingBackend).
enum class DrawingBackend { Software, OpenGLES };

class PLAYDOCK_API Director {
public:
    // The process-wide instance, created at the first call.
    static Director* getInstance();
    // Drops the instance with its scene, view, scheduler, actions and listeners (tests);
    // the next getInstance() builds a fresh one. The running scene is taken off the stage
    // and cleaned up first. Refused from inside a frame.
    static void destroyInstance();
    // The instance if there is one, without creating it.
    static Director* getInstanceIfCreated();

    ~Director();
    Director(const Director&) = delete;
    Director& operator=(const Director&) = delete;

    // Advances the engine by one frame of dt seconds (negative or not finite: 0). Frame
    // times stay in double precision from here to the scheduler, the audio clock and the
    // frame callbacks, so a 0.05 s frame reads back as exactly 0.05.
    void mainLoop(double dt);

    // Makes the scene the running scene at once: it enters the stage. With a scene
    // already running it acts as replaceScene.
    void runWithScene(const std::shared_ptr<Scene>& scene);
    // Makes the scene the running scene at the next frame boundary: then the old scene
    // gets ExitTransitionStarted, Exit (unless it already left the stage) and Cleanup,
    // and the new one Enter and EnterTransitionFinished. A second call before that
    // replaces the pending scene.
    void replaceScene(const std::shared_ptr<Scene>& scene);
    std::shared_ptr<Scene> getRunningScene() const { return runningScene_; }
    // The scene waiting for the next frame boundary, if any.
    std::shared_ptr<Scene> getNextScene() const { return nextScene_; }

    // While paused, no scheduled call fires and no action moves.
    void pause() { paused_ = true; }
    void resume() { paused_ = false; }
    bool isPaused() const { return paused_; }

    // The intended time between frames, in seconds (default 1/60).
    void setAnimationInterval(double seconds);
    double getAnimationInterval() const { return animationInterval_; }
    // Frames per second of the last frame, to two decimals; before the first frame (or
    // after one of zero length) the rate the animation interval asks for.
    float getFrameRate() const;
    // The length of the last frame, in seconds.
    double getDeltaTime() const { return deltaTime_; }
    // Frames run so far.
    std::uint64_t getTotalFrames() const { return totalFrames_; }

    // The view; nullptr until one is set.
    GLView* getOpenGLView() const { return view_.get(); }
    void setOpenGLView(const std::shared_ptr<GLView>& view);
    // The design resolution as fitted by the view (zero without a view).
    Size getWinSize() const;
    // The visible part of the design area (the window size without a view).
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;

    // Whether each frame draws the running scene into the view's frame buffer (default on).
    void setRenderingEnabled(bool enabled) { renderingEnabled_ = enabled; }
    bool isRenderingEnabled() const { return renderingEnabled_; }
    // Whether the last frame of the main loop was drawn (rendering on, and the backend drew).
    bool wasFrameDrawn() const { return frameDrawn_; }
    // The colour the view's frame buffer is cleared to before a frame is drawn (default
    // opaque black).
    void setClearColor(const Color4B& color) { clearColor_ = color; }
    const Color4B& getClearColor() const { return clearColor_; }
    // Draws the running scene now, whatever the rendering setting, through the drawing
    // backend; false (nothing drawn) without a view, with an empty visible area, or when
    // OpenGL ES cannot draw.
    bool drawScene();
    // The threads a software frame is drawn with (default 1, clamped to [1, 16]). With
    // more than one, the frame's draw list is drawn in bands by that many threads (the
    // pixels are the same); the scene itself is still visited on the calling thread alone.
    void setRenderThreads(int threads);
    int getRenderThreads() const;
    // Which backend draws the frames: the software renderer into the view's frame buffer
    // (the default), or OpenGL ES into the framebuffer of the GL context current on the
    // engine's thread (the view's frame buffer then keeps the last software frame).
    // Render textures draw with the same backend; going back to software draws what
    // waits for the GPU in software at once.
    void setDrawingBackend(DrawingBackend backend);
    DrawingBackend getDrawingBackend() const { return drawingBackend_; }
    // The draw list of the last frame drawn.
    const DrawList& getDrawList() const { return drawList_; }

    void setDisplayStats(bool display) { displayStats_ = display; }
    bool isDisplayStats() const { return displayStats_; }

    Scheduler* getScheduler() const { return scheduler_.get(); }
    ActionManager* getActionManager() const { return actionManager_.get(); }
    EventDispatcher* getEventDispatcher() const { return eventDispatcher_.get(); }

    // Adds a function called at the end of every frame with the frame time, also while
    // paused. One added from inside a frame callback is first called at the next frame.
    FrameCallbackId addFrameCallback(std::function<void(double)> callback);
    // Removes it; it is not called again, even later in the current frame.
    void removeFrameCallback(FrameCallbackId id);
    // Adds a function called once, at the end of the current frame (of the next one when
    // added from inside a frame callback), and then removed. Its handle removes it before.
    FrameCallbackId addFrameCallbackOnce(std::function<void(double)> callback);

private:
    Director();
    void purge();
    // Records the running scene into the draw list for a buffer of the given size.
    void recordScene(const PixelRect& buffer);
    void switchToNextScene();
    void runFrameCallbacks(double dt);

    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<ActionManager> actionManager_;
    std::unique_ptr<EventDispatcher> eventDispatcher_;
    // The recorded frame and its threads; only while more than one thread draws.
    std::unique_ptr<raster::BandedFrame> bandedFrame_;
    std::shared_ptr<GLView> view_;
    std::shared_ptr<Scene> runningScene_;
    std::shared_ptr<Scene> nextScene_;

    bool paused_ = false;
    bool displayStats_ = false;
    bool renderingEnabled_ = true;
    bool frameDrawn_ = false;
    DrawingBackend drawingBackend_ = DrawingBackend::Software;
    DrawList drawList_;
    Color4B clearColor_ = Color4B::BLACK;
    bool inMainLoop_ = false;
    double animationInterval_ = 1.0 / 60;
    double deltaTime_ = 0;
    std::uint64_t totalFrames_ = 0;

    struct FrameCallback {
        FrameCallbackId id;
        std::shared_ptr<std::function<void(double)>> function;
    };
    std::vector<FrameCallback> frameCallbacks_;
    FrameCallbackId nextFrameCallbackId_ = 1;
    int runningFrameCallbacks_ = 0;
};

}  // namespace engine
