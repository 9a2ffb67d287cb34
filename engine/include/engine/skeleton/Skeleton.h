// A posed skeleton: the local and world transforms of every bone, the colour, attachment
// and vertex deformation of every slot, the skin and the draw order, all over a shared
// model. World transforms are in skeleton space (y up, origin at the skeleton's root);
// they are only up to date after updateWorldTransform().
#pragma once

#include "engine/Export.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/skeleton/SkeletonModel.h"

namespace engine::skeleton {

struct PLAYDOCK_API Bone {
    // The local pose.
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    // The world transform: (lx, ly) -> (a*lx + b*ly + worldX, c*lx + d*ly + worldY).
    float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;
};

struct PLAYDOCK_API Slot {
    Color color;
    int attachment = -1;  // index into the model's attachments, or -1 for none
    // Vertex positions that replace the attachment's own while deformAttachment is the
    // attachment shown.
    std::vector<float> deform;
    int deformAttachment = -1;
};

class PLAYDOCK_API Skeleton {
public:
    explicit Skeleton(std::shared_ptr<const SkeletonModel> model);

    const SkeletonModel& getModel() const { return *model_; }
    const std::shared_ptr<const SkeletonModel>& getModelPointer() const { return model_; }
    std::vector<Bone>& getBones() { return bones_; }
    const std::vector<Bone>& getBones() const { return bones_; }
    std::vector<Slot>& getSlots() { return slots_; }
    const std::vector<Slot>& getSlots() const { return slots_; }
    // Slot indices from back to front.
    std::vector<int>& getDrawOrder() { return drawOrder_; }
    const std::vector<int>& getDrawOrder() const { return drawOrder_; }

    // Bones, slots and the draw order back to the setup pose.
    void setToSetupPose();
    void setBonesToSetupPose();
    void setSlotsToSetupPose();

    // Switches the skin by name; false (skin unchanged) for an unknown one. Slots show
    // their setup attachments as the new skin (or the default skin) has them.
    bool setSkin(std::string_view name);
    // The skin's index, or -1 before any.
    int getSkin() const { return skin_; }

    // Shows the attachment of a name in the skin (or the default skin) on a slot; none
    // for an empty name or one that neither skin has.
    void setAttachment(int slot, const std::optional<std::string>& name);

    // Computes every bone's world transform from the local poses, parents first.
    void updateWorldTransform();

    // The world positions (x, y pairs) of the attachment a slot shows, deformed when the
    // slot says so; empty for no attachment or a point. Regions give their four corners:
    // bottom-left, top-left, top-right, bottom-right.
    void computeWorldVertices(int slot, std::vector<float>& out) const;

private:
    // A bone's world transform from its parent's and its local pose.
    void updateBone(int index);

    std::shared_ptr<const SkeletonModel> model_;
    std::vector<Bone> bones_;
    std::vector<Slot> slots_;
    std::vector<int> drawOrder_;
    int skin_ = -1;
};

}  // namespace engine::skeleton
