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

namespace engine {

namespace {

// A colour channel from 0..1 to 0..255 (values outside are clamped, NaN is 0).
std::uint8_t toByte(float channel) {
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
    if (fileName.empty() || path.is_absolute() || fileName.front() == '/' ||
        fileName.find('\0') != std::string::npos) {
        return false;
    }
    return std::none_of(path.begin(), path.end(),
                        [](const std::filesystem::path& part) { return part == ".."; });
}

// Blends every pixel over opaque black.
void makeOpaque(Image& image) {
    std::vector<std::uint8_t>& data = image.getData();
    for (std::size_t i = 0; i + 3 < data.size(); i += 4) {
        const unsigned alpha = data[i + 3];
        for (std::size_t channel = 0; channel < 3; ++channel) {
            data[i + channel] = static_cast<std::uint8_t>((data[i + channel] * alpha + 127) / 255);
        }
        data[i + 3] = 255;
    }
}

}  // namespace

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
    : buffer_(width, height), flipped_(width, height) {}

RenderTexture::~RenderTexture() = default;

bool RenderTexture::init() {
    if (buffer_.isEmpty()) {
        return false;
    }
    texture_ = Texture2D::createWithFrameBuffer(flipped_);
    sprite_ = Sprite::createWithTexture(texture_);
    if (!sprite_) {
        return false;
    }
    sprite_->setFlippedY(true);
    return true;
}

void RenderTexture::begin() {
    if (renderer_) {
        detail::warn("RenderTexture: begin() while already drawing");
        return;
    }
    renderer_ = std::make_unique<Renderer>(buffer_);
    Renderer::pushCurrent(*renderer_);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float, int) {
    buffer_.clear(toColor(r, g, b, a));
    begin();
}

void RenderTexture::end() {
    if (!renderer_) {
        detail::warn("RenderTexture: end() without begin()");
        return;
    }
    renderer_.reset();
    refreshTexture();
}

void RenderTexture::clear(float r, float g, float b, float a) {
    buffer_.clear(toColor(r, g, b, a));
    refreshTexture();
}

void RenderTexture::refreshTexture() {
    const int height = buffer_.getHeight();
    const auto width = static_cast<std::size_t>(buffer_.getWidth());
    for (int y = 0; y < height; ++y) {
        std::copy_n(buffer_.rowAt(y), width, flipped_.rowAt(height - 1 - y));
    }
    texture_->updateWithFrameBuffer(flipped_);
}

Image RenderTexture::getImage() const {
    return buffer_.toImage();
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
    Image image = getImage();
    if (!isRGBA) {
        makeOpaque(image);
    }
    if (!image.saveToPNG(fullPath)) {
        detail::warn("RenderTexture: cannot write " + fullPath);
        return false;
    }
    auto self = std::static_pointer_cast<RenderTexture>(weak_from_this().lock());
    if (callback && self) {
        detail::runAtNextFrame(
            [self, callback, fullPath](double) { callback(self.get(), fullPath); });
    }
    return true;
}

void RenderTexture::draw(Renderer& renderer, const AffineTransform& worldTransform) {
    sprite_->updateDisplayedColor(getDisplayedColor());
    sprite_->updateDisplayedOpacity(getDisplayedOpacity());
    sprite_->visit(renderer, worldTransform);
}

}  // namespace engine
