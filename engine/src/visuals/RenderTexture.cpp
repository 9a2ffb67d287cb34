// Render textures: the offscreen target, its bottom-up texture and flipped sprite, and
// saving the picture to a PNG file under the writable path.
#include "engine/RenderTexture.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "base/EngineLog.h"
#include "engine/FileUtils.h"
#include "engine/Renderer.h"
#include "scene/Stage.h"
#include "visuals/OffscreenTarget.h"

namespace engine {

namespace {

// A colour channel from 0..1 to 0..255 (values outside are clamped, NaN is 0).
std::uint8_t toByte(float channel) {
    // NaN fails every comparison, so the negated test sends it out here with zero and the
    // negatives, before lround() sees it. An ordinary value such as 0.5 gives lround(127.5) = 128.
    if (!(channel > 0)) {
        return 0;
    }
    return static_cast<std::uint8_t>(std::lround(std::min(channel, 1.0f) * 255));
}

Color4B toColor(float r, float g, float b, float a) {
    return Color4B(toByte(r), toByte(g), toByte(b), toByte(a));
}

// True for a relative name that stays inside the folder it is relative to.
bool isContainedName(const std::string& fileName) {
    const std::filesystem::path path(fileName);
    // A NUL inside the name could end the path early once it is handed to the system, and the file
    // written would not be the one checked here.
    if (fileName.empty() || path.is_absolute() || fileName.front() == '/' ||
        fileName.find('\0') != std::string::npos) {
        return false;
    }
    // Whole path parts are compared, so "a..b" passes while "a/../b" is refused, even though it
    // would end up inside the folder.
    return std::none_of(path.begin(), path.end(),
                        [](const std::filesystem::path& part) { return part == ".."; });
}

// The most passes and commands kept for the GPU before they are drawn in software: a GPU
// frame reads back and forgets them long before, so only drawing with no GPU frames to
// carry it out (drawing switched off) gets here.
constexpr std::size_t kMostKeptPasses = 256;
constexpr std::size_t kMostKeptCommands = 1 << 16;

// True while passes or saves wait for the GPU.
bool hasGpuWork(detail::OffscreenTarget& target) {
    return !target.getPasses().empty() || !target.getSaves().empty();
}

}  // namespace

// The pixel format and the last argument are ignored. The size is checked before the target
// allocates its two buffers.
std::shared_ptr<RenderTexture> RenderTexture::create(int width, int height, Texture2D::PixelFormat,
                                                     unsigned) {
    if (!Image::isAcceptedSize(width, height)) {
        detail::warn("RenderTexture: unusable size " + std::to_string(width) + " x " +
                     std::to_string(height));
        return nullptr;
    }
    return createNode<RenderTexture>(width, height);
}

RenderTexture::RenderTexture(int width, int height)
    : target_(std::make_shared<detail::OffscreenTarget>(width, height)) {}

// Defined here, where OffscreenPass is a complete type, as the unique_ptr in recording_ needs for
// deleting it.
RenderTexture::~RenderTexture() = default;

bool RenderTexture::init() {
    if (target_->getBase().isEmpty()) {
        return false;
    }
    texture_ = target_->makeTexture();
    sprite_ = Sprite::createWithTexture(texture_);
    if (!sprite_) {
        return false;
    }
    // Undoes the bottom-up row order of the texture, so the picture shows upright.
    sprite_->setFlippedY(true);
    // Registered once the texture exists: a target without one is dropped at the next listing.
    detail::registerOffscreenTarget(target_);
    return true;
}

void RenderTexture::begin() {
    start(std::nullopt);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float, int) {
    start(toColor(r, g, b, a));
}

void RenderTexture::start(std::optional<Color4B> clearColor) {
    if (renderer_) {
        detail::warn("RenderTexture: begin() while already drawing");
        return;
    }
    if (detail::renderTexturesOnGpu()) {
        // The renderer writes into the list inside this pass, so the pass needs a fixed address
        // and has to outlive the renderer.
        recording_ = std::make_unique<detail::OffscreenPass>();
        recording_->clear = clearColor;
        renderer_ =
            std::make_unique<Renderer>(recording_->list, target_->getWidth(), target_->getHeight());
    } else {
        // Passes kept from GPU drawing belong under the new drawing, so they go into the base
        // first; settled later, they would be painted over it.
        if (hasGpuWork(*target_)) {
            detail::settleInSoftware();
        }
        if (clearColor) {
            target_->getBase().clear(*clearColor);
        }
        renderer_ = std::make_unique<Renderer>(target_->getBase());
    }
    // From here bare visit() calls draw into this target, until the renderer's destructor takes it
    // off the stack.
    Renderer::pushCurrent(*renderer_);
}

void RenderTexture::end() {
    if (!renderer_) {
        detail::warn("RenderTexture: end() without begin()");
        return;
    }
    // The renderer goes before the pass is moved, because its destructor may still add a command
    // to the recorded list that lifts an open clip.
    renderer_.reset();
    if (recording_) {
        detail::OffscreenPass pass = std::move(*recording_);
        recording_.reset();
        addPass(std::move(pass));
        return;
    }
    // The drawing since begin() went straight into the base; the texture gets the result here in
    // one copy.
    target_->baseChanged();
}

void RenderTexture::clear(float r, float g, float b, float a) {
    if (detail::renderTexturesOnGpu()) {
        // A pass with a clear and no commands is enough, and adding it lets the target drop older
        // passes that the GPU has drawn.
        detail::OffscreenPass pass;
        pass.clear = toColor(r, g, b, a);
        addPass(std::move(pass));
        return;
    }
    if (hasGpuWork(*target_)) {
        detail::settleInSoftware();
    }
    target_->getBase().clear(toColor(r, g, b, a));
    target_->baseChanged();
}

void RenderTexture::addPass(detail::OffscreenPass pass) {
    target_->addPass(std::move(pass));
    // Checked after the pass is added, so the 257th kept pass sets off the drawing. It settles
    // every live target, not just this one, because passes may sample each other's pictures.
    if (target_->getPasses().size() > kMostKeptPasses ||
        target_->getKeptCommands() > kMostKeptCommands) {
        detail::settleInSoftware();
    }
}

const FrameBuffer& RenderTexture::getFrameBuffer() const {
    // Passes still kept for the GPU are not in this buffer; getImage() does include them.
    return target_->getBase();
}

Image RenderTexture::getImage() const {
    // With no passes kept, the base is the whole picture and the copy made by pictureInSoftware()
    // is saved.
    if (target_->getPasses().empty()) {
        return target_->getBase().toImage();
    }
    return target_->pictureInSoftware().toImage();
}

bool RenderTexture::saveToFile(const std::string& fileName, bool isRGBA, SaveCallback callback) {
    if (!isContainedName(fileName)) {
        detail::warn("RenderTexture: refused to save to \"" + fileName + "\"");
        return false;
    }
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->getWritablePath() + fileName;
    const std::string folder = std::filesystem::path(fullPath).parent_path().string();
    if (!folder.empty() && !files->createDirectory(folder)) {
        detail::warn("RenderTexture: cannot create the folder " + folder);
        return false;
    }
    // Null when no shared pointer owns the node; the file is still written then, but no callback
    // follows. Otherwise this reference keeps the node alive until the callback has run.
    auto self = std::static_pointer_cast<RenderTexture>(weak_from_this().lock());
    const auto announce = [self, callback, fullPath] {
        if (callback && self) {
            // Put off to the next frame, so the callback does not run inside saveToFile() or while
            // saves are being carried out.
            detail::runAtNextFrame(
                [self, callback, fullPath](double) { callback(self.get(), fullPath); });
        }
    };
    if (detail::renderTexturesOnGpu()) {
        // The 0 is only a placeholder, which addSave() replaces with the real number.
        target_->addSave({0, fullPath, isRGBA, [announce, fullPath](bool written) {
                              if (written) {
                                  announce();
                              } else {
                                  detail::warn("RenderTexture: cannot write " + fullPath);
                              }
                          }});
        // True means only that the save is queued. A write that fails later shows as a warning,
        // and the callback is not called.
        return true;
    }
    if (hasGpuWork(*target_)) {
        detail::settleInSoftware();
    }
    if (!detail::writePicture(target_->getBase(), fullPath, isRGBA)) {
        detail::warn("RenderTexture: cannot write " + fullPath);
        return false;
    }
    announce();
    return true;
}

void RenderTexture::draw(Renderer& renderer, const AffineTransform& worldTransform) {
    // The sprite is not added as a child, so this node's colour and opacity do not reach it
    // through the tree and are handed over before each draw.
    sprite_->updateDisplayedColor(getDisplayedColor());
    sprite_->updateDisplayedOpacity(getDisplayedOpacity());
    sprite_->visit(renderer, worldTransform);
}

}  // namespace engine
