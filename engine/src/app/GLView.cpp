// The view: fitting the design resolution into the frame, view-to-scene conversion, and
// the frame buffer the scene is drawn into.
#include "engine/GLView.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "base/EngineLog.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/FileUtils.h"
#include "engine/Image.h"

namespace engine {

namespace {

// Fits the design size into the frame and derives the viewport, the visible part of the scene, the
// touch conversion and the frame buffer size from that fit. setFrameSize() and
// setDesignResolutionSize() store what was asked and call refit(), which alone sets the resulting
// design size, scales and viewport. Frame coordinates run down from the top left while scene
// coordinates run up, so the conversion flips y. The frame buffer has one pixel per scene unit and
// does not follow the frame's pixel count.
bool isUsableSize(float width, float height) {
    return std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0;
}

// The smallest whole number of design units that covers `pixels` at `scale`, ignoring
// float noise just above a whole number.
float coveringUnits(double pixels, double scale) {
    // With the small allowance 720.00003 gives 720 and not 721, while 720.4 still gives 721.
    return static_cast<float>(std::ceil(pixels / scale - 1e-4));
}

void dispatchTouch(const GLView& view, EventTouch::EventCode code, int id, float x, float y) {
    Director::getInstance()->getEventDispatcher()->dispatchTouch(code, id,
                                                                 view.convertToScene(Vec2(x, y)));
}

}  // namespace

std::shared_ptr<GLView> GLView::create(const std::string& viewName, const Size& frameSize) {
    return std::make_shared<GLView>(viewName, frameSize);
}

GLView::GLView(const std::string& viewName, const Size& frameSize) : viewName_(viewName) {
    setFrameSize(frameSize.width, frameSize.height);
}

void GLView::setFrameSize(float width, float height) {
    // Unlike a design size, a zero frame size is accepted; refit() then falls back to a scale of
    // 1.
    if (!std::isfinite(width) || !std::isfinite(height) || width < 0 || height < 0) {
        detail::warn("setFrameSize: the size must be finite and not negative");
        return;
    }
    frameSize_ = Size(width, height);
    refit();
}

bool GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    if (!isUsableSize(width, height) || policy == ResolutionPolicy::UNKNOWN) {
        detail::warn("setDesignResolutionSize: the size must be positive, with a known policy");
        return false;
    }
    // The request is kept apart from designSize_, because the fixed policies change one side and
    // each refit has to start from the original numbers.
    requestedDesignSize_ = Size(width, height);
    policy_ = policy;
    refit();
    return true;
}

void GLView::refit() {
    const Size& frame = frameSize_;
    // Without a policy the design size is the frame itself. The scales are 1 in both cases, so
    // later divisions by them stay valid.
    if (policy_ == ResolutionPolicy::UNKNOWN || !isUsableSize(frame.width, frame.height)) {
        designSize_ = policy_ == ResolutionPolicy::UNKNOWN ? frame : requestedDesignSize_;
        scaleX_ = 1;
        scaleY_ = 1;
        viewPort_ = Rect(0, 0, frame.width, frame.height);
        return;
    }
    Size design = requestedDesignSize_;
    double scaleX = static_cast<double>(frame.width) / design.width;
    double scaleY = static_cast<double>(frame.height) / design.height;
    switch (policy_) {
        case ResolutionPolicy::NO_BORDER:
            // The larger scale fills the frame and cuts off the rest. Design 960x640 in a frame of
            // 1920x1080 has scales 2 and 1.6875; 2 wins, and the picture is 1920x1280.
            scaleX = scaleY = std::max(scaleX, scaleY);
            break;
        case ResolutionPolicy::SHOW_ALL:
            // The smaller scale keeps everything in view: with the same numbers 1.6875 gives
            // 1620x1080, leaving 150 free on the left and right.
            scaleX = scaleY = std::min(scaleX, scaleY);
            break;
        case ResolutionPolicy::FIXED_HEIGHT:
            scaleX = scaleY;
            // The width grows or shrinks to cover the frame: 1920 / 1.6875 = 1137.8 becomes 1138
            // units.
            design.width = coveringUnits(frame.width, scaleX);
            break;
        case ResolutionPolicy::FIXED_WIDTH:
            scaleY = scaleX;
            design.height = coveringUnits(frame.height, scaleY);
            break;
        case ResolutionPolicy::EXACT_FIT:
        case ResolutionPolicy::UNKNOWN:
            break;
    }
    designSize_ = design;
    scaleX_ = static_cast<float>(scaleX);
    scaleY_ = static_cast<float>(scaleY);
    const float width = static_cast<float>(design.width * scaleX);
    const float height = static_cast<float>(design.height * scaleY);
    // Centres the picture. The origin is negative where it overhangs the frame, as with a height
    // of 1280 in 1080, which gives y = -100.
    viewPort_ = Rect((frame.width - width) / 2, (frame.height - height) / 2, width, height);
}

Size GLView::getVisibleSize() const {
    if (policy_ == ResolutionPolicy::NO_BORDER) {
        // Only this policy cuts the design size: a frame height of 1080 at scale 2 shows 540 of
        // 640 units, and the visible origin is then at y = 50.
        return Size(frameSize_.width / scaleX_, frameSize_.height / scaleY_);
    }
    return designSize_;
}

Vec2 GLView::getVisibleOrigin() const {
    if (policy_ == ResolutionPolicy::NO_BORDER) {
        const Size visible = getVisibleSize();
        return Vec2((designSize_.width - visible.width) / 2,
                    (designSize_.height - visible.height) / 2);
    }
    return Vec2();
}

void GLView::setContentScaleFactor(float factor) {
    if (!std::isfinite(factor) || factor <= 0) {
        detail::warn("setContentScaleFactor: the factor must be positive");
        return;
    }
    contentScaleFactor_ = factor;
}

Vec2 GLView::convertToScene(const Vec2& viewPoint) const {
    // Takes off the viewport offset, flips y and undoes the scale. With the viewport at y = -100
    // and 1280 high at scale 2, the top edge of the frame maps to (-100 + 1280 - 0) / 2 = 590,
    // which is the visible origin 50 plus 540.
    return Vec2((viewPoint.x - viewPort_.origin.x) / scaleX_,
                (viewPort_.origin.y + viewPort_.size.height - viewPoint.y) / scaleY_);
}

PixelRect GLView::getFrameBufferRect() const {
    const Size visible = getVisibleSize();
    // Rounds up so that a partly visible unit still gets a pixel, with the same allowance for
    // float noise as coveringUnits().
    const double width = std::ceil(double{visible.width} - 1e-4);
    const double height = std::ceil(double{visible.height} - 1e-4);
    if (!Image::isAcceptedSize(static_cast<long long>(width), static_cast<long long>(height))) {
        return {};
    }
    return {0, 0, static_cast<int>(width), static_cast<int>(height)};
}

PixelRect GLView::getVisibleViewport() const {
    const auto pixels = [](double value) {
        // The clamp to 16777216 either way keeps the value within int before the cast.
        return static_cast<int>(std::clamp<double>(std::lround(value), -(1 << 24), 1 << 24));
    };
    // The recorded picture holds only the visible part under this policy, so it is spread over the
    // whole frame and not over the overhanging viewport.
    if (policy_ == ResolutionPolicy::NO_BORDER) {
        return {0, 0, pixels(frameSize_.width), pixels(frameSize_.height)};
    }
    const Rect& area = viewPort_;
    // Here y counts from the bottom edge of the frame, as OpenGL does, while viewPort_ counts from
    // the top.
    return {pixels(area.origin.x),
            pixels(double{frameSize_.height} - area.origin.y - area.size.height),
            pixels(area.size.width), pixels(area.size.height)};
}

FrameBuffer* GLView::prepareFrameBuffer() {
    const PixelRect size = getFrameBufferRect();
    if (size.width == 0 || size.height == 0) {
        frameBuffer_.reset();
        return nullptr;
    }
    // The buffer is reused while the size stays the same and still holds the last frame, so the
    // caller has to clear it. The view owns it, and a later call may replace it.
    if (!frameBuffer_ || frameBuffer_->getWidth() != size.width ||
        frameBuffer_->getHeight() != size.height) {
        frameBuffer_ = std::make_unique<FrameBuffer>(size.width, size.height);
    }
    return frameBuffer_.get();
}

AffineTransform GLView::getSceneToFrameBufferTransform() const {
    const Vec2 origin = getVisibleOrigin();
    // Moves the visible origin to the buffer's corner without scaling; with an origin of y = 50,
    // scene y = 50 lands on 0.
    return AffineTransform::translation(-origin.x, -origin.y);
}

bool GLView::saveFrameToPNG(const std::string& path) const {
    if (!frameBuffer_ || path.empty()) {
        detail::warn("saveFrameToPNG: no frame has been drawn, or the path is empty");
        return false;
    }
    // A bare file name has an empty parent folder, and then there is nothing to create.
    const std::string folder = std::filesystem::path(path).parent_path().string();
    if (!folder.empty() && !FileUtils::getInstance()->createDirectory(folder)) {
        detail::warn("saveFrameToPNG: cannot create the folder of " + path);
        return false;
    }
    return frameBuffer_->toImage().saveToPNG(path);
}

// As in the other touch handlers, x and y are frame coordinates from the top left; listeners
// receive scene coordinates.
void GLView::handleTouchBegin(int id, float x, float y) {
    dispatchTouch(*this, EventTouch::EventCode::BEGAN, id, x, y);
}

void GLView::handleTouchMove(int id, float x, float y) {
    dispatchTouch(*this, EventTouch::EventCode::MOVED, id, x, y);
}

void GLView::handleTouchEnd(int id, float x, float y) {
    dispatchTouch(*this, EventTouch::EventCode::ENDED, id, x, y);
}

void GLView::handleTouchCancel(int id, float x, float y) {
    dispatchTouch(*this, EventTouch::EventCode::CANCELLED, id, x, y);
}

}  // namespace engine
