// A posed skeleton: the local and world transforms of every bone, the colour, attachment
// and vertex deformation of every slot, the settings of every constraint, the skin, the
// draw order and a clock for physics, all over a shared model. World transforms are in
// skeleton space (y up, origin at the skeleton's root); they are only up to date after
// updateWorldTransform(), which poses bones and applies constraints in the data's
// constraint order: each constraint after the bones it reads, the bones below the ones it
// moves after it. Physics constraints simulate their springs up to the skeleton's time.
#pragma once

#include "engine/Export.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/skeleton/SkeletonModel.h"

namespace engine::skeleton {

// A bone's local transform: position in its parent's space, rotation, scale and shear.
struct PLAYDOCK_API LocalPose {
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
};

struct PLAYDOCK_API Bone : LocalPose {
    // The local transform the world transform was computed from: the pose as animated,
    // then changed by the constraints that moved the bone.
    LocalPose applied;
    // The world transform: (lx, ly) -> (a*lx + b*ly + worldX, c*lx + d*ly + worldY).
    float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;
    // How the bone takes on its parent's transform: the data's, unless an animation keys it.
    Inherit inherit = Inherit::Normal;
    // False for a skin-required bone the skin does not show: it is not posed.
    bool active = true;
};

// The settings of a constraint that animations key.
struct PLAYDOCK_API IkConstraint {
    float mix = 1, softness = 0;
    int bendDirection = 1;
    bool compress = false, stretch = false;
    bool active = true;
};
struct PLAYDOCK_API TransformConstraint {
    float mixRotate = 1, mixX = 1, mixY = 1, mixScaleX = 1, mixScaleY = 1, mixShearY = 1;
    bool active = true;
};
struct PLAYDOCK_API PathConstraint {
    float position = 0, spacing = 0, mixRotate = 1, mixX = 1, mixY = 1;
    bool active = true;
};

// How a pose treats physics constraints: not at all; starting their springs afresh and
// then as Update; simulating up to the skeleton's time; or only adding the springs'
// current offsets without simulating.
enum class Physics : std::uint8_t { None, Reset, Update, Pose };

// The settings of a physics constraint that animations key, and its spring's state.
struct PLAYDOCK_API PhysicsConstraint {
    float inertia = 1, strength = 100, damping = 1, massInverse = 1, wind = 0, gravity = 0;
    float mix = 1;
    bool active = true;
    // Set until the next simulated pose takes the bone's position as its start.
    bool reset = true;
    // The skeleton time simulated up to, and the time not yet simulated (below a step).
    float lastTime = 0, remaining = 0;
    // The bone's unconstrained position at the last pose, its constrained position, and
    // its x axis (the bone's length along it) after the constraint.
    float ux = 0, uy = 0, cx = 0, cy = 0, tx = 0, ty = 0;
    // The spring's offsets and velocities: world x and y, rotation (radians), x scale.
    float xOffset = 0, xVelocity = 0, yOffset = 0, yVelocity = 0;
    float rotateOffset = 0, rotateVelocity = 0, scaleOffset = 0, scaleVelocity = 0;
};

struct PLAYDOCK_API Slot {
    Color color;
    int attachment = -1;  // index into the model's attachments, or -1 for none
    // Vertex positions that replace the attachment's own while deformAttachment is the
    // attachment shown.
    std::vector<float> deform;
    int deformAttachment = -1;
    // The frame of the attachment's image sequence; -1 for its setup frame.
    int sequenceIndex = -1;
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
    std::vector<IkConstraint>& getIkConstraints() { return ik_; }
    std::vector<TransformConstraint>& getTransformConstraints() { return transforms_; }
    std::vector<PathConstraint>& getPathConstraints() { return paths_; }
    const std::vector<IkConstraint>& getIkConstraints() const { return ik_; }
    const std::vector<TransformConstraint>& getTransformConstraints() const { return transforms_; }
    const std::vector<PathConstraint>& getPathConstraints() const { return paths_; }
    std::vector<PhysicsConstraint>& getPhysicsConstraints() { return physics_; }
    const std::vector<PhysicsConstraint>& getPhysicsConstraints() const { return physics_; }
    // Slot indices from back to front.
    std::vector<int>& getDrawOrder() { return drawOrder_; }
    const std::vector<int>& getDrawOrder() const { return drawOrder_; }

    // Bones, constraints, slots and the draw order back to the setup pose.
    void setToSetupPose();
    // Bones and constraint settings back to the setup pose (physics springs keep moving).
    void setBonesToSetupPose();
    void setSlotsToSetupPose();

    // Switches the skin by name; false (skin unchanged) for an unknown one. Slots show
    // their setup attachments as the new skin (or the default skin) has them; physics
    // springs start afresh.
    bool setSkin(std::string_view name);
    // The skin's index, or -1 before any.
    int getSkin() const { return skin_; }

    // Shows the attachment of a name in the skin (or the default skin) on a slot; none
    // for an empty name or one that neither skin has.
    void setAttachment(int slot, const std::optional<std::string>& name);

    // The clock physics constraints simulate up to, in seconds; update() advances it
    // (a negative or non-finite delta is ignored).
    float getTime() const { return time_; }
    void update(float delta);
    // Starts every physics constraint's spring afresh at the next simulated pose.
    void resetPhysics();
    // Starts one physics constraint's spring afresh.
    void resetPhysics(int constraint);

    // Computes every active bone's world transform from the local poses, parents first,
    // applying the active constraints in their order, physics ones as the mode says.
    void updateWorldTransform(Physics physics = Physics::Update);

    // Recomputes one bone's world transform from its applied local transform and its
    // parent's world transform.
    void updateBoneWorld(int bone);
    // Sets a bone's applied local transform to what gives its current world transform
    // under its parent's.
    void updateAppliedFromWorld(int bone);

    // The world positions (x, y pairs) of the attachment a slot shows, deformed when the
    // slot says so; empty for no attachment or a point. Regions give their four corners:
    // bottom-left, top-left, top-right, bottom-right.
    void computeWorldVertices(int slot, std::vector<float>& out) const;

private:
    // One step of updateWorldTransform(): a bone's world transform or a constraint.
    struct UpdateStep {
        enum class Kind : std::uint8_t { Bone, Ik, Transform, Path, Physics };
        Kind kind;
        int index;
    };

    // A constraint waiting for its place in the update order: its order, its step, the
    // bones it reads and the bones it moves.
    struct PendingConstraint {
        int order;
        UpdateStep step;
        std::vector<int> reads;
        std::vector<int> moves;
    };

    // Marks the bones and constraints the skin shows as active and orders the updates.
    void buildUpdateOrder();
    // Marks the bones the skin shows (and those not skin-required) as active.
    void markActiveBones();
    // True when the skin shows a constraint (or it is not skin-required) and all the
    // bones are active.
    bool constraintShown(bool skinRequired, const std::vector<int> Skin::*list, int index,
                         const std::vector<int>& bones) const;
    // Marks the constraints the skin shows as active; those, unordered.
    std::vector<PendingConstraint> activeConstraints();
    // The bones a path constraint on a slot reads: the slot's bone and the bones that
    // weigh any path attachment of the slot.
    std::vector<int> pathBones(int slot) const;
    // Adds the updates of a bone and its unposed ancestors to the order.
    void orderBone(int bone, std::vector<bool>& posed);
    // Adds a constraint after what it reads; the bones it moves count as posed, the bones
    // below them as not yet.
    void orderConstraint(UpdateStep step, std::vector<int> reads, const std::vector<int>& moves,
                         std::vector<bool>& posed);

    std::shared_ptr<const SkeletonModel> model_;
    std::vector<Bone> bones_;
    std::vector<std::vector<int>> children_;  // the bones whose parent each bone is
    std::vector<IkConstraint> ik_;
    std::vector<TransformConstraint> transforms_;
    std::vector<PathConstraint> paths_;
    std::vector<PhysicsConstraint> physics_;
    std::vector<UpdateStep> updateOrder_;
    std::vector<Slot> slots_;
    std::vector<int> drawOrder_;
    int skin_ = -1;
    float time_ = 0;
};

}  // namespace engine::skeleton
