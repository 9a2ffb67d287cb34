// The view: the surface the engine shows its scene on. It knows its frame size (device
// pixels), the design resolution the game is laid out for and the policy that fits one
// into the other, and from them the visible area in design units and the conversion of
// view touches (pixels, y down) into scene coordinates (design units, y up).
// Without a design resolution, design units are the frame's pixels.
// The view also holds the frame buffer the director draws into: it has the visible size
// in design units (rounded up), one pixel per design unit, whatever the frame size.
#pragma once

#include "engine/Export.h"

#include <memory>
#include <string>

#include "engine/FrameBuffer.h"
#include "engine/Geometry.h"

namespace engine {

// How the design resolution fills the frame.
enum class ResolutionPolicy {
    // Stretched to fill the frame; x and y scale differ.
    EXACT_FIT,
    // Uniform scale so that the design area covers the frame; parts of it are cut off.
    NO_BORDER,
    // Uniform scale so that the whole design area shows; borders may remain.
    SHOW_ALL,
    // The design height fills the frame's height; the design width follows the frame.
    FIXED_HEIGHT,
    // The design width fills the frame's width; the design height follows the frame.
    FIXED_WIDTH,
    // No design resolution set.
    UNKNOWN,
};

class PLAYDOCK_API GLView {
public:
    static std::shared_ptr<GLView> create(const std::string& viewName, const Size& frameSize);

    GLView(const std::string& viewName, const Size& frameSize);
    virtual ~GLView() = default;
    GLView(const GLView&) = delete;
    GLView& operator=(const GLView&) = delete;

    const std::string& getViewName() const { return viewName_; }

    // Sets the frame size in device pixels and refits the design resolution.
    virtual void setFrameSize(float width, float height);
    const Size& getFrameSize() const { return frameSize_; }

    // Sets the design resolution and the policy. With FIXED_HEIGHT (FIXED_WIDTH) the
    // design width (height) becomes the frame's aspect ratio times the design height
    // (width), rounded up. Sizes that are not positive are refused (false).
    virtual bool setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    // The design resolution as fitted to the frame: the director's window size.
    const Size& getDesignResolutionSize() const { return designSize_; }
    ResolutionPolicy getResolutionPolicy() const { return policy_; }

    // The part of the design area that shows, in design units.
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    Rect getVisibleRect() const { return Rect(getVisibleOrigin(), getVisibleSize()); }

    // Frame pixels per design unit.
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    // Where the design area lies in the frame, in pixels (y down from the frame's top).
    const Rect& getViewPortRect() const { return viewPort_; }

    // Pixels of the resources per design unit (for choosing resource sizes); default 1.
    void setContentScaleFactor(float factor);
    float getContentScaleFactor() const { return contentScaleFactor_; }

    // Converts a point of the view (pixels, origin at the top left, y down) into scene
    // coordinates (design units, origin at the bottom left, y up).
    Vec2 convertToScene(const Vec2& viewPoint) const;

    // The frame buffer of the last drawn frame; nullptr before the first one.
    const FrameBuffer* getFrameBuffer() const { return frameBuffer_.get(); }
    // The frame buffer sized to the visible area, made anew when that size changed;
    // nullptr when the visible area is empty or too large to hold.
    FrameBuffer* prepareFrameBuffer();
    // The size prepareFrameBuffer gives its buffer, as a rectangle at the origin; empty
    // when such a buffer could not be held.
    PixelRect getFrameBufferRect() const;
    // Where the visible area lies in the frame, in frame pixels counted from the frame's
    // bottom-left corner: the viewport a GPU backend stretches the buffer's pixels over.
    PixelRect getVisibleViewport() const;
    // Maps scene coordinates to frame buffer pixels: the visible origin goes to the
    // buffer's lower-left corner.
    AffineTransform getSceneToFrameBufferTransform() const;
    // Writes the last drawn frame as an RGBA PNG to a full path, creating missing
    // folders; false when no frame has been drawn or the file cannot be written.
    bool saveFrameToPNG(const std::string& path) const;

    // Touch input in view coordinates, passed to the director's event dispatcher.
    void handleTouchBegin(int id, float x, float y);
    void handleTouchMove(int id, float x, float y);
    void handleTouchEnd(int id, float x, float y);
    void handleTouchCancel(int id, float x, float y);

private:
    void refit();

    std::string viewName_;
    Size frameSize_;
    Size requestedDesignSize_;
    Size designSize_;
    ResolutionPolicy policy_ = ResolutionPolicy::UNKNOWN;
    float scaleX_ = 1;
    float scaleY_ = 1;
    Rect viewPort_;
    float contentScaleFactor_ = 1;
    std::unique_ptr<FrameBuffer> frameBuffer_;
};

}  // namespace engine
