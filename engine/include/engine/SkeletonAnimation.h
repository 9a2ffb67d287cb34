// The skeletal-animation node: skeleton data (JSON or binary, with its atlas), a posed
// skeleton and its animation state: the skin, and per track the animation playing,
// whether it loops, its time and a queue of animations to follow, mixed over the mix
// time set for the pair (or the default mix, 0 unless set). Time advances through
// update(dt) (scheduled every frame while the node runs, scaled by the time scale), which
// advances the skeleton's physics clock as well, poses the skeleton (physics springs
// simulated up to the clock) and then calls the listeners; update(0) poses without
// advancing.
// Unknown skin or animation names are refused (false and a log line). The node draws its
// region and mesh attachments in skeleton space (y up, the origin at the node's origin),
// slot, attachment and node colours and opacity multiplied in: meshes, and regions of the
// other blend modes, as textured triangles; regions of the normal blend mode as the
// textured quads sprites are drawn with. The slots from a clipping attachment to its end
// slot are cut to its polygon; slots of bones the skin does not show are not drawn.
#pragma once

#include "engine/Export.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/Raster.h"
#include "engine/SkeletonData.h"
#include "engine/skeleton/AnimationState.h"
#include "engine/skeleton/Skeleton.h"

namespace engine {

class SkeletonClipping;

class PLAYDOCK_API SkeletonAnimation : public Node {
public:
    // Called when an animation reaches its end (each loop of a looping one), and when an
    // animation stops playing on its track (replaced, cleared or followed by the next).
    using TrackListener = std::function<void(int trackIndex, const std::string& animationName)>;
    // Called when an animation passes one of its events.
    using EventListener =
        std::function<void(int trackIndex, const std::string& animationName,
                           const skeleton::EventData& event, const skeleton::EventKey& key)>;

    // From JSON or binary skeleton data and its atlas (names resolved through the search
    // paths) at a scale; nullptr, with a log line, when either cannot be read.
    static std::shared_ptr<SkeletonAnimation> createWithJsonFile(const std::string& skeletonPath,
                                                                 const std::string& atlasPath,
                                                                 float scale = 1);
    static std::shared_ptr<SkeletonAnimation> createWithBinaryFile(const std::string& skeletonPath,
                                                                   const std::string& atlasPath,
                                                                   float scale = 1);
    // From data already loaded; nullptr for null data.
    static std::shared_ptr<SkeletonAnimation> createWithData(std::shared_ptr<SkeletonData> data);

    explicit SkeletonAnimation(std::shared_ptr<SkeletonData> data);
    ~SkeletonAnimation() override;

    const std::shared_ptr<SkeletonData>& getSkeletonData() const { return data_; }
    // The posed skeleton (world transforms as of the last update or setToSetupPose).
    const skeleton::Skeleton& getSkeleton() const { return skeleton_; }

    // Puts bones and slots back in the setup pose of the data and starts physics springs
    // afresh; the animation state is kept, and the next update poses from it again.
    void setToSetupPose();

    // Advances every track by dt times the time scale and poses the skeleton.
    void update(float dt) override;
    void setTimeScale(float scale);
    float getTimeScale() const { return timeScale_; }

    // Switches the skin (physics springs start afresh); false (skin unchanged) for an
    // unknown name.
    bool setSkin(const std::string& skinName);
    // The skin set last; empty before any.
    const std::string& getCurrentSkin() const { return skin_; }

    // Starts an animation on a track at once, dropping what was queued there; false
    // (track unchanged) for an unknown name or a negative track.
    bool setAnimation(int trackIndex, const std::string& name, bool loop);
    // Queues an animation on a track: it starts delay seconds after the previous one
    // started, or when the previous one ends for a delay of 0 or less (plus the delay);
    // on an empty track it starts at once. False for an unknown name or a negative track.
    bool addAnimation(int trackIndex, const std::string& name, bool loop, float delay = 0);
    // Empties one track, or every track.
    void clearTrack(int trackIndex = 0);
    void clearTracks();

    // The mix time from one animation to another; false for an unknown name.
    bool setMix(const std::string& from, const std::string& to, float seconds);
    // The mix time of pairs without one of their own.
    void setDefaultMix(float seconds) { state_.setDefaultMix(seconds); }

    // The animation playing on a track; empty when none.
    std::string getCurrentAnimationName(int trackIndex = 0) const;
    // Whether it loops, and its time in seconds since it started (0 when none).
    bool isLooping(int trackIndex = 0) const;
    float getTrackTime(int trackIndex = 0) const;
    // True when a non-looping animation has reached its end.
    bool isTrackComplete(int trackIndex = 0) const;

    void setCompleteListener(TrackListener listener) { completeListener_ = std::move(listener); }
    void setEndListener(TrackListener listener) { endListener_ = std::move(listener); }
    void setEventListener(EventListener listener) { eventListener_ = std::move(listener); }

    // The world position of a bone in node space; false for an unknown bone.
    bool getBonePosition(const std::string& bone, Vec2& position) const;

    void onEnter() override;
    void draw(Renderer& renderer, const AffineTransform& worldTransform) override;

private:
    // Calls the listeners for what the animation state noted.
    void dispatchNotices();
    // Draws one slot's region or mesh attachment.
    void drawSlot(Renderer& renderer, const AffineTransform& worldTransform, int slot);
    // Draws a region attachment of the normal blend mode, whose corners are in the
    // scratch vertices, the way sprites are drawn: a textured quad.
    void drawRegionQuad(Renderer& renderer, const AffineTransform& worldTransform,
                        const skeleton::AtlasRegion& region, const skeleton::AtlasPage& page,
                        const raster::TriangleOptions& options) const;

    std::shared_ptr<SkeletonData> data_;
    skeleton::Skeleton skeleton_;
    skeleton::AnimationState state_;
    std::string skin_;
    float timeScale_ = 1;
    TrackListener completeListener_;
    TrackListener endListener_;
    EventListener eventListener_;
    // Scratch space for drawing, kept from frame to frame.
    std::vector<float> worldVertices_;
    std::vector<raster::TexturedVertex> triangleVertices_;
    std::unique_ptr<SkeletonClipping> clipping_;
    std::vector<raster::TexturedVertex> clippedVertices_;
    std::vector<std::uint16_t> clippedTriangles_;
};

}  // namespace engine
