// Skeletal-animation nodes: loading, skins and animations by name, posing every update,
// the listeners, and drawing attachments as textured triangles.
#include "engine/SkeletonAnimation.h"

#include <algorithm>
#include <cmath>

#include "SkeletonClipping.h"
#include "base/EngineLog.h"
#include "engine/Renderer.h"

namespace engine {

namespace {

// The two triangles of a region's corners (bottom-left, top-left, top-right, bottom-right).
constexpr std::uint16_t kQuadTriangles[] = {0, 1, 2, 2, 3, 0};

// The texel position of a point of an atlas image given in pixels of its kept part from
// the kept part's top-left corner, on a page of a texture.
raster::TexturedVertex texelOf(const skeleton::AtlasRegion& region, const skeleton::AtlasPage& page,
                               float imageX, float imageY) {
    // A rotated region lies on its side, taking up height x width page pixels, so image x runs up
    // the page and image y runs to the right. With x 10, y 20 and width 30, the image point (5, 2)
    // lands at page (12, 45).
    const float pageX = region.rotated ? static_cast<float>(region.x) + imageY
                                       : static_cast<float>(region.x) + imageX;
    const float pageY = region.rotated ? static_cast<float>(region.y + region.width) - imageX
                                       : static_cast<float>(region.y) + imageY;
    // Covers a texture loaded at another size than the atlas was written for: a page 512 wide on a
    // texture of 1024 doubles the position. A page with no size given is taken as unscaled.
    const float toTextureX =
        page.width > 0 ? static_cast<float>(page.texture->getPixelsWide()) / page.width : 1.0f;
    const float toTextureY =
        page.height > 0 ? static_cast<float>(page.texture->getPixelsHigh()) / page.height : 1.0f;
    // The first two values are the vertex position, left at zero for the caller to fill in.
    return {0, 0, pageX * toTextureX, pageY * toTextureY};
}

// The texels a region covers on its page's texture, for clamping.
Rect regionTexels(const skeleton::AtlasRegion& region, const skeleton::AtlasPage& page) {
    const raster::TexturedVertex corner = texelOf(region, page, 0, 0);
    const raster::TexturedVertex opposite =
        texelOf(region, page, static_cast<float>(region.width), static_cast<float>(region.height));
    // Rotation swaps which corner has the smaller v, so the edges are sorted. The 30 x 8 region at
    // (10, 20), when rotated, has corners (10, 50) and (18, 20), giving a box at (10, 20) of 8 x
    // 30.
    const float left = std::min(corner.u, opposite.u);
    const float top = std::min(corner.v, opposite.v);
    return {left, top, std::max(corner.u, opposite.u) - left, std::max(corner.v, opposite.v) - top};
}

// A colour channel in [0, 1] times another as a byte.
std::uint8_t channelByte(float value) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255));
}

// The blend mode of the rasteriser for a slot's.
raster::Blend blendOf(skeleton::BlendMode mode) {
    switch (mode) {
        case skeleton::BlendMode::Additive:
            return raster::Blend::Additive;
        case skeleton::BlendMode::Multiply:
            return raster::Blend::Multiply;
        case skeleton::BlendMode::Screen:
            return raster::Blend::Screen;
        case skeleton::BlendMode::Normal:
            // Normal leaves the switch and shares the final return with values that have no case.
            break;
    }
    return raster::Blend::Normal;
}

// True when a page's texture has the page's own size, so texels are page pixels.
bool hasTextureScale(const skeleton::AtlasPage& page) {
    // A page side of zero or less counts as matching, in line with texelOf(), which scales by 1
    // then.
    return (page.width <= 0 || page.width == page.texture->getPixelsWide()) &&
           (page.height <= 0 || page.height == page.texture->getPixelsHigh());
}

}  // namespace

std::shared_ptr<SkeletonAnimation> SkeletonAnimation::createWithJsonFile(
    const std::string& skeletonPath, const std::string& atlasPath, float scale) {
    auto data = SkeletonData::createWithJsonFile(skeletonPath, atlasPath, scale);
    if (!data) {
        detail::warn("SkeletonAnimation: cannot read \"" + skeletonPath + "\" with \"" + atlasPath +
                     "\"");
    }
    // Null data goes through as well: createWithData() turns it into a null result, so a failed
    // load gives one warning and no node.
    return createWithData(std::move(data));
}

std::shared_ptr<SkeletonAnimation> SkeletonAnimation::createWithBinaryFile(
    const std::string& skeletonPath, const std::string& atlasPath, float scale) {
    auto data = SkeletonData::createWithBinaryFile(skeletonPath, atlasPath, scale);
    if (!data) {
        detail::warn("SkeletonAnimation: cannot read \"" + skeletonPath + "\" with \"" + atlasPath +
                     "\"");
    }
    return createWithData(std::move(data));
}

std::shared_ptr<SkeletonAnimation> SkeletonAnimation::createWithData(
    std::shared_ptr<SkeletonData> data) {
    if (!data) {
        return nullptr;
    }
    // The constructor reads the data without checking it, and the null test above is what it
    // relies on.
    return createNode<SkeletonAnimation>(std::move(data));
}

// The skeleton and the state are built from data_, not from the moved-from parameter, so data_ has
// to be declared before them in the class.
SkeletonAnimation::SkeletonAnimation(std::shared_ptr<SkeletonData> data)
    : data_(std::move(data)),
      skeleton_(data_->getModel()),
      state_(data_->getModel()),
      clipping_(std::make_unique<SkeletonClipping>()) {}

// Defined here, where SkeletonClipping is a complete type, as the unique_ptr in clipping_ needs
// for deleting it.
SkeletonAnimation::~SkeletonAnimation() = default;

void SkeletonAnimation::onEnter() {
    Node::onEnter();
    // Updates are asked for each time the node enters, so animation runs without the owner
    // scheduling it.
    scheduleUpdate();
}

void SkeletonAnimation::setToSetupPose() {
    skeleton_.setToSetupPose();
    // The bones' world placement is worked out at once, so drawing or getBonePosition() before the
    // next update sees the new pose. The tracks are not touched, and the next update() applies
    // them again.
    skeleton_.updateWorldTransform(skeleton::Physics::Reset);
}

void SkeletonAnimation::setTimeScale(float scale) {
    // Negative scales become 0, which stops playback, and NaN or infinity becomes 1. This keeps
    // the product in update() from running time backwards.
    timeScale_ = std::isfinite(scale) ? std::max(scale, 0.0f) : 1.0f;
}

bool SkeletonAnimation::setSkin(const std::string& skinName) {
    if (!skeleton_.setSkin(skinName)) {
        detail::warn("SkeletonAnimation: no skin named \"" + skinName + "\"");
        return false;
    }
    // Recorded only after the skeleton has accepted the skin, so skin_ keeps the last name that
    // worked.
    skin_ = skinName;
    return true;
}

bool SkeletonAnimation::setAnimation(int trackIndex, const std::string& name, bool loop) {
    const int animation = data_->getModel()->findAnimation(name);
    // Both conditions are checked before the state changes, so a refused call leaves what is
    // playing as it was. With both wrong, the warning is about the track.
    if (trackIndex < 0 || animation < 0) {
        detail::warn(trackIndex < 0 ? "SkeletonAnimation: negative track index"
                                    : "SkeletonAnimation: no animation named \"" + name + "\"");
        return false;
    }
    state_.setAnimation(trackIndex, animation, loop);
    // Notices raised by replacing an animation are delivered here, so listeners may run before
    // this call returns.
    dispatchNotices();
    return true;
}

bool SkeletonAnimation::addAnimation(int trackIndex, const std::string& name, bool loop,
                                     float delay) {
    const int animation = data_->getModel()->findAnimation(name);
    if (trackIndex < 0 || animation < 0) {
        detail::warn(trackIndex < 0 ? "SkeletonAnimation: negative track index"
                                    : "SkeletonAnimation: no animation named \"" + name + "\"");
        return false;
    }
    // No notices are sent from here; whatever the state has gathered goes out at the next
    // dispatch.
    state_.addAnimation(trackIndex, animation, loop, delay);
    return true;
}

void SkeletonAnimation::clearTrack(int trackIndex) {
    state_.clearTrack(trackIndex);
    // Sent at once rather than at the next update(), so listeners hear of the change while the
    // caller is still in this method.
    dispatchNotices();
}

void SkeletonAnimation::clearTracks() {
    state_.clearTracks();
    dispatchNotices();
}

bool SkeletonAnimation::setMix(const std::string& from, const std::string& to, float seconds) {
    const int first = data_->getModel()->findAnimation(from);
    const int second = data_->getModel()->findAnimation(to);
    if (first < 0 || second < 0) {
        // When both names are unknown, only the first is reported.
        detail::warn("SkeletonAnimation: no animation named \"" + (first < 0 ? from : to) + "\"");
        return false;
    }
    state_.setMix(first, second, seconds);
    return true;
}

std::string SkeletonAnimation::getCurrentAnimationName(int trackIndex) const {
    const int animation = state_.getAnimation(trackIndex);
    // A negative index means that the track plays nothing, and it must not reach the vector.
    return animation < 0 ? std::string()
                         : data_->getModel()->animations[static_cast<std::size_t>(animation)].name;
}

bool SkeletonAnimation::isLooping(int trackIndex) const {
    return state_.isLooping(trackIndex);
}

float SkeletonAnimation::getTrackTime(int trackIndex) const {
    return state_.getTrackTime(trackIndex);
}

bool SkeletonAnimation::isTrackComplete(int trackIndex) const {
    return state_.isComplete(trackIndex);
}

bool SkeletonAnimation::getBonePosition(const std::string& bone, Vec2& position) const {
    const int index = data_->getModel()->findBone(bone);
    if (index < 0) {
        return false;
    }
    const skeleton::Bone& posed = skeleton_.getBones()[static_cast<std::size_t>(index)];
    // The position is in the node's own space, before the node's transform. When the bone is not
    // found, the caller's variable keeps its value.
    position = Vec2(posed.worldX, posed.worldY);
    return true;
}

void SkeletonAnimation::update(float dt) {
    // A bad step is dropped whole, since one NaN added to the track times would stay in them from
    // then on.
    if (!std::isfinite(dt) || dt < 0) {
        return;
    }
    // Time moves on first, then the pose is built from the new times. Notices go last, so a
    // listener that asks for a bone sees this update's pose.
    state_.update(dt * timeScale_);
    skeleton_.update(dt * timeScale_);
    state_.apply(skeleton_, skeleton::Physics::Update);
    dispatchNotices();
}

void SkeletonAnimation::dispatchNotices() {
    // The notices sit in a local list before any listener runs. A listener may call
    // setAnimation(), which dispatches again from inside this loop; that inner call delivers its
    // own notices first, and this loop then carries on with the rest.
    std::vector<skeleton::AnimationState::Notice> notices = state_.takeNotices();
    if (notices.empty()) {
        return;
    }
    // A listener may drop the last reference to the node or set other listeners. Holding the node
    // and its data, and calling copies of the listeners, keeps everything in this loop valid; a
    // new listener is used from the next dispatch on.
    const auto self = weak_from_this().lock();
    const auto data = data_;
    const TrackListener complete = completeListener_;
    const TrackListener end = endListener_;
    const EventListener event = eventListener_;
    using Kind = skeleton::AnimationState::Notice::Kind;
    for (const auto& notice : notices) {
        if (notice.kind == Kind::Complete && complete) {
            complete(notice.track, notice.animation);
        } else if (notice.kind == Kind::End && end) {
            end(notice.track, notice.animation);
        } else if (notice.kind == Kind::Event && event) {
            // The event is read only in this branch, as notice.event is followed without a null
            // check.
            event(notice.track, notice.animation,
                  data->getModel()->events[static_cast<std::size_t>(notice.event->event)],
                  *notice.event);
        }
    }
}

void SkeletonAnimation::draw(Renderer& renderer, const AffineTransform& worldTransform) {
    const skeleton::SkeletonModel& model = *data_->getModel();
    // No clip is open at the start, and -1 matches no slot.
    int clipEnd = -1;
    for (const int slot : skeleton_.getDrawOrder()) {
        const skeleton::Slot& posed = skeleton_.getSlots()[static_cast<std::size_t>(slot)];
        // Slots of inactive bones are not drawn and cannot open a clip, but they still reach the
        // clipEnd check below.
        const bool shown = skeleton_
                               .getBones()[static_cast<std::size_t>(
                                   model.slots[static_cast<std::size_t>(slot)].bone)]
                               .active;
        // One clip is open at a time: a clipping slot met while another is active does not replace
        // it and goes on like an ordinary slot.
        if (shown && posed.attachment >= 0 && !clipping_->isActive() &&
            model.attachments[static_cast<std::size_t>(posed.attachment)].type ==
                skeleton::AttachmentType::Clipping) {
            skeleton_.computeWorldVertices(slot, worldVertices_);
            // The outline is taken from worldVertices_, which drawSlot() overwrites for each slot
            // it draws.
            clipping_->begin(worldVertices_);
            clipEnd = model.attachments[static_cast<std::size_t>(posed.attachment)].clipEnd;
            continue;
        }
        if (shown) {
            drawSlot(renderer, worldTransform, slot);
        }
        // Tested even when the slot was hidden; otherwise a clip ending at a hidden slot would go
        // on cutting the slots after it. The end slot itself is drawn clipped.
        if (slot == clipEnd) {
            clipping_->end();
        }
    }
    // Closes a clip whose end slot did not come up in the draw order, so it does not carry over
    // into the next draw.
    clipping_->end();
}

void SkeletonAnimation::drawSlot(Renderer& renderer, const AffineTransform& worldTransform,
                                 int slot) {
    const skeleton::Slot& posed = skeleton_.getSlots()[static_cast<std::size_t>(slot)];
    const skeleton::AtlasRegion* region = data_->getRegion(posed.attachment, posed.sequenceIndex);
    // This comes before the attachment is used as an index: draw() also passes slots whose
    // attachment is negative.
    if (region == nullptr) {
        return;
    }
    const skeleton::SkeletonModel& model = *data_->getModel();
    const skeleton::Attachment& attachment =
        model.attachments[static_cast<std::size_t>(posed.attachment)];
    const skeleton::AtlasPage& page =
        data_->getAtlas().getPages()[static_cast<std::size_t>(region->page)];
    const Color3B& tint = getDisplayedColor();
    const float opacity = static_cast<float>(getDisplayedOpacity()) / 255.0f;
    const skeleton::Color& color = posed.color;
    raster::TriangleOptions options;
    // Slot and attachment colours are fractions and the node's tint is in bytes, hence the
    // division. A slot red of 0.5, an attachment red of 1 and a tint of 128 give 0.251, stored as
    // 64. Alpha takes the node's opacity in place of the tint.
    options.color = Color4B(channelByte(color.r * attachment.color.r * tint.r / 255.0f),
                            channelByte(color.g * attachment.color.g * tint.g / 255.0f),
                            channelByte(color.b * attachment.color.b * tint.b / 255.0f),
                            channelByte(color.a * attachment.color.a * opacity));
    // Nothing would show, so the vertex work is skipped.
    if (options.color.a == 0) {
        return;
    }
    options.sampling = page.sampling;
    options.blend = blendOf(model.slots[static_cast<std::size_t>(slot)].blend);
    // Sampling is kept to the region's own texels, so neighbours on the page do not bleed in at
    // the edges.
    options.texels = regionTexels(*region, page);

    skeleton_.computeWorldVertices(slot, worldVertices_);
    // A plain picture can go as one textured quad. The other cases need triangles: the quad call
    // passes no blend mode, takes page pixels as texels, and cannot be cut by a clip.
    if (attachment.type == skeleton::AttachmentType::Region &&
        options.blend == raster::Blend::Normal && hasTextureScale(page) && !clipping_->isActive()) {
        drawRegionQuad(renderer, worldTransform, *region, page, options);
        return;
    }
    // worldVertices_ holds x and y in turn, so two floats make one vertex.
    const std::size_t count = worldVertices_.size() / 2;
    triangleVertices_.resize(count);
    const auto width = static_cast<float>(region->width);
    const auto height = static_cast<float>(region->height);
    for (std::size_t i = 0; i < count; ++i) {
        float imageX;
        float imageY;
        if (attachment.type == skeleton::AttachmentType::Region) {
            // Gives the corners (0, height), (0, 0), (width, 0) and (width, height) for i from 0
            // to 3. Image y runs down, so the bottom corners get the full height.
            imageX = i >= 2 ? width : 0;
            imageY = i == 1 || i == 2 ? 0 : height;
        } else {
            // Mesh coordinates refer to the picture before its empty border was trimmed, and
            // offsetY counts from the bottom, so the strip cut from the top has to be worked out.
            // With an original height of 100, offsetY 10 and height 70 it is 20, and a v of 0.5
            // becomes 50 - 20 = 30 rows into the kept part.
            const float topStrip =
                static_cast<float>(region->originalHeight - region->offsetY - region->height);
            imageX = attachment.uvs[2 * i] * static_cast<float>(region->originalWidth) -
                     static_cast<float>(region->offsetX);
            imageY =
                attachment.uvs[2 * i + 1] * static_cast<float>(region->originalHeight) - topStrip;
        }
        raster::TexturedVertex& vertex = triangleVertices_[i];
        // Assigned whole first, as texelOf() also sets x and y to zero; the real position follows.
        vertex = texelOf(*region, page, imageX, imageY);
        vertex.x = worldVertices_[2 * i];
        vertex.y = worldVertices_[2 * i + 1];
    }
    // A span only refers to its indices. Both sources, the constant and the model's attachment,
    // outlive the call.
    const std::span<const std::uint16_t> triangles =
        attachment.type == skeleton::AttachmentType::Region
            ? std::span<const std::uint16_t>(kQuadTriangles)
            : std::span<const std::uint16_t>(attachment.triangles);
    if (clipping_->isActive()) {
        // Clipping makes new vertices and triangles in the scratch members, so the two results
        // have to be used together and not mixed with the unclipped ones.
        clipping_->clip(triangleVertices_, triangles, clippedVertices_, clippedTriangles_);
        renderer.drawTexturedTriangles(*page.texture, clippedVertices_, clippedTriangles_,
                                       worldTransform, options);
        return;
    }
    renderer.drawTexturedTriangles(*page.texture, triangleVertices_, triangles, worldTransform,
                                   options);
}

void SkeletonAnimation::drawRegionQuad(Renderer& renderer, const AffineTransform& worldTransform,
                                       const skeleton::AtlasRegion& region,
                                       const skeleton::AtlasPage& page,
                                       const raster::TriangleOptions& options) const {
    const float width = static_cast<float>(region.width);
    const float height = static_cast<float>(region.height);
    // The sizes are divisors below, so an empty or NaN region has to leave here.
    if (!(width > 0 && height > 0)) {
        return;
    }
    // The corners are bottom-left, top-left, top-right, bottom-right: the quad's local
    // axes run from the first to the last and from the first to the second.
    const float* corner = worldVertices_.data();
    // Each axis is an edge of the posed region divided by its length in pixels: a 10-pixel width
    // whose bottom edge runs from (0, 0) to (20, 0) gives the x axis (2, 0). The top-right corner
    // is not read, as the other three settle a parallelogram.
    AffineTransform placement{(corner[6] - corner[0]) / width,
                              (corner[7] - corner[1]) / width,
                              (corner[2] - corner[0]) / height,
                              (corner[3] - corner[1]) / height,
                              corner[0],
                              corner[1]};
    if (region.rotated) {
        // Atlases of skeletons store turned pictures a half turn from the sprite frames'
        // convention, so the quad is drawn turned half around its centre.
        placement = placement * AffineTransform{-1, 0, 0, -1, width, height};
    }
    // The colour was already combined in drawSlot(), so it is only split into tint and opacity
    // here. The blend mode is not copied, as only Normal slots take this path.
    raster::DrawOptions quad;
    quad.tint = Color3B{options.color.r, options.color.g, options.color.b};
    quad.opacity = options.color.a;
    quad.sampling = options.sampling;
    // Width and height are given as for the upright picture even when it is stored turned; the
    // rotated flag passed along tells the renderer to read it sideways.
    const Rect texels(static_cast<float>(region.x), static_cast<float>(region.y), width, height);
    // The placement is applied first, taking the quad's pixels into skeleton space, and the node's
    // world transform follows.
    renderer.drawTextureRegion(*page.texture, texels, region.rotated, Size(width, height),
                               worldTransform * placement, quad);
}

}  // namespace engine
