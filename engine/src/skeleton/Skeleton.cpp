// Posed skeletons: the setup pose, skins, the physics clock, the order of bone and
// constraint updates, world transforms of bones by their inherit modes, and the world
// vertices of attachments.
#include "engine/skeleton/Skeleton.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "BoneMath.h"
#include "Constraints.h"

namespace engine::skeleton {

using namespace detail;

namespace {

// True when a list holds a value.
bool listed(const std::vector<int>& values, int value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

}  // namespace

// The sizes come from model_, because the parameter is empty once it has been moved from. The
// model must not be null, since its lists are read right away.
Skeleton::Skeleton(std::shared_ptr<const SkeletonModel> model)
    : model_(std::move(model)),
      bones_(model_->bones.size()),
      children_(model_->bones.size()),
      ik_(model_->ikConstraints.size()),
      transforms_(model_->transformConstraints.size()),
      paths_(model_->pathConstraints.size()),
      physics_(model_->physicsConstraints.size()),
      slots_(model_->slots.size()),
      drawOrder_(model_->slots.size()) {
    // Turns the parent links round into child lists. orderConstraint() walks these to find the
    // bones that a constraint has made out of date, so they must be filled before the first
    // buildUpdateOrder().
    for (std::size_t i = 0; i < model_->bones.size(); ++i) {
        const int parent = model_->bones[i].parent;
        if (parent >= 0) {
            children_[static_cast<std::size_t>(parent)].push_back(static_cast<int>(i));
        }
    }
    // The order counts here: the active flags are set first, the setup pose then carries them
    // over, and the world transforms need both the step list and the local poses.
    buildUpdateOrder();
    setToSetupPose();
    updateWorldTransform();
}

void Skeleton::setToSetupPose() {
    setBonesToSetupPose();
    setSlotsToSetupPose();
}

// Resets the local poses and the constraint settings only. World transforms stay as they were
// until updateWorldTransform() runs, and the offsets and velocities of physics constraints go on
// until resetPhysics().
void Skeleton::setBonesToSetupPose() {
    for (std::size_t i = 0; i < bones_.size(); ++i) {
        const BoneData& data = model_->bones[i];
        Bone& bone = bones_[i];
        bone.x = data.x;
        bone.y = data.y;
        bone.rotation = data.rotation;
        bone.scaleX = data.scaleX;
        bone.scaleY = data.scaleY;
        bone.shearX = data.shearX;
        bone.shearY = data.shearY;
        bone.inherit = data.inherit;
    }
    for (std::size_t i = 0; i < ik_.size(); ++i) {
        const IkConstraintData& data = model_->ikConstraints[i];
        IkConstraint& constraint = ik_[i];
        constraint.mix = data.mix;
        constraint.softness = data.softness;
        constraint.bendDirection = data.bendDirection;
        constraint.compress = data.compress;
        constraint.stretch = data.stretch;
    }
    for (std::size_t i = 0; i < transforms_.size(); ++i) {
        const TransformConstraintData& data = model_->transformConstraints[i];
        // The whole struct is replaced, so the active flag is read from the old value and put
        // back. Without it the flag set by activeConstraints() would be lost until the next
        // buildUpdateOrder().
        transforms_[i] = {data.mixRotate,       data.mixX,      data.mixY,
                          data.mixScaleX,       data.mixScaleY, data.mixShearY,
                          transforms_[i].active};
    }
    for (std::size_t i = 0; i < paths_.size(); ++i) {
        const PathConstraintData& data = model_->pathConstraints[i];
        paths_[i] = {data.position, data.spacing, data.mixRotate,
                     data.mixX,     data.mixY,    paths_[i].active};
    }
    for (std::size_t i = 0; i < physics_.size(); ++i) {
        const PhysicsConstraintData& data = model_->physicsConstraints[i];
        PhysicsConstraint& constraint = physics_[i];
        constraint.inertia = data.inertia;
        constraint.strength = data.strength;
        constraint.damping = data.damping;
        constraint.massInverse = data.massInverse;
        constraint.wind = data.wind;
        constraint.gravity = data.gravity;
        constraint.mix = data.mix;
    }
}

// The clock only moves forward: a zero, negative, infinite or NaN delta leaves it alone. One NaN
// added to time_ would stay in it for good.
void Skeleton::update(float delta) {
    if (std::isfinite(delta) && delta > 0) {
        time_ += delta;
    }
}

void Skeleton::resetPhysics() {
    for (std::size_t i = 0; i < physics_.size(); ++i) {
        resetPhysics(static_cast<int>(i));
    }
}

// Puts the constraint at rest. Storing the present clock in lastTime makes the time measured from
// it start at zero, however long the skeleton has been running. The index is not checked.
void Skeleton::resetPhysics(int index) {
    PhysicsConstraint& constraint = physics_[static_cast<std::size_t>(index)];
    constraint.reset = true;
    constraint.lastTime = time_;
    constraint.remaining = 0;
    constraint.xOffset = constraint.xVelocity = constraint.yOffset = constraint.yVelocity = 0;
    constraint.rotateOffset = constraint.rotateVelocity = 0;
    constraint.scaleOffset = constraint.scaleVelocity = 0;
}

void Skeleton::setSlotsToSetupPose() {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        Slot& slot = slots_[i];
        slot.color = model_->slots[i].color;
        // With -1 here computeWorldVertices() takes the model's own positions, so the numbers in
        // slot.deform can stay where they are.
        slot.deformAttachment = -1;
        // Cleared here as well because setAttachment() clears it only when the attachment changes,
        // and a slot may already hold its setup attachment.
        slot.sequenceIndex = -1;
        setAttachment(static_cast<int>(i), model_->slots[i].attachment);
        drawOrder_[i] = static_cast<int>(i);
    }
}

// An unknown name returns false and changes nothing. A known one puts every slot back to its setup
// attachment, even where another had been set, while the local bone poses are kept. Call
// updateWorldTransform() afterwards, as the step list may be different.
bool Skeleton::setSkin(std::string_view name) {
    const int skin = model_->findSkin(name);
    if (skin < 0) {
        return false;
    }
    // This must come first: both the update order and the attachment lookups below read skin_.
    skin_ = skin;
    buildUpdateOrder();
    resetPhysics();
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        setAttachment(static_cast<int>(i), model_->slots[i].attachment);
    }
    return true;
}

// No name, or an empty one, clears the slot. The slot's deform is not touched: it carries the
// index of the attachment it belongs to, and computeWorldVertices() ignores it while another
// attachment is shown.
void Skeleton::setAttachment(int slot, const std::optional<std::string>& name) {
    Slot& target = slots_[static_cast<std::size_t>(slot)];
    const int attachment = name && !name->empty() ? model_->findAttachment(skin_, slot, *name) : -1;
    // Setting the attachment that is already shown keeps its sequence index; only a real change
    // starts afresh.
    if (attachment != target.attachment) {
        target.sequenceIndex = -1;
    }
    target.attachment = attachment;
}

// Runs the prepared steps once, front to back. A bone can occur more than once, when a constraint
// moves one of its ancestors after it was first posed. Inactive bones have no step, so their world
// transforms keep old values.
void Skeleton::updateWorldTransform(Physics physics) {
    for (const UpdateStep& step : updateOrder_) {
        switch (step.kind) {
            case UpdateStep::Kind::Bone: {
                Bone& bone = bones_[static_cast<std::size_t>(step.index)];
                // Starts again from the local pose, which drops what constraints wrote into
                // applied during the last pass. The local values are left as they are here, so
                // results do not pile up from call to call.
                bone.applied = bone;
                updateBoneWorld(step.index);
                break;
            }
            case UpdateStep::Kind::Ik:
                applyIkConstraint(*this, step.index);
                break;
            case UpdateStep::Kind::Transform:
                applyTransformConstraint(*this, step.index);
                break;
            case UpdateStep::Kind::Path:
                applyPathConstraint(*this, step.index);
                break;
            case UpdateStep::Kind::Physics:
                applyPhysicsConstraint(*this, step.index, physics);
                break;
        }
    }
}

// Builds the step list for the current skin. For example, bone 0 is the root with children 1 and
// 3, bone 2 is a child of 1, and an IK constraint moves 1 towards target 3. The steps are then
// bones 0, 3 and 1, the constraint, and last bone 2, which so follows the moved parent.
void Skeleton::buildUpdateOrder() {
    // The constraints' own flags depend on the bones' flags, so bones go first.
    markActiveBones();
    std::vector<PendingConstraint> pending = activeConstraints();
    // The sort is stable, so constraints with equal order keep the sequence of
    // activeConstraints(): IK, transform, path, physics, and by index within a kind.
    std::stable_sort(pending.begin(), pending.end(),
                     [](const PendingConstraint& left, const PendingConstraint& right) {
                         return left.order < right.order;
                     });
    updateOrder_.clear();
    std::vector<bool> posed(bones_.size(), false);
    for (PendingConstraint& constraint : pending) {
        orderConstraint(constraint.step, std::move(constraint.reads), constraint.moves, posed);
    }
    // Adds the active bones that no constraint asked for, and those that must be posed again
    // because a constraint moved a bone above them.
    for (std::size_t i = 0; i < bones_.size(); ++i) {
        if (bones_[i].active) {
            orderBone(static_cast<int>(i), posed);
        }
    }
}

// A bone that needs a skin is active only when the current skin lists it or one of its
// descendants, and no bone is active under an inactive parent.
void Skeleton::markActiveBones() {
    const Skin* skin = skin_ >= 0 ? &model_->skins[static_cast<std::size_t>(skin_)] : nullptr;
    std::vector<bool> shown(bones_.size(), false);
    if (skin != nullptr) {
        for (const int bone : skin->bones) {
            // A listed bone brings its ancestors along, since it could not be posed without them.
            // The walk stops at a bone already marked, because everything above that one has been
            // marked too.
            for (int at = bone; at >= 0 && !shown[static_cast<std::size_t>(at)];
                 at = model_->bones[static_cast<std::size_t>(at)].parent) {
                shown[static_cast<std::size_t>(at)] = true;
            }
        }
    }
    for (std::size_t i = 0; i < bones_.size(); ++i) {
        const BoneData& data = model_->bones[i];
        // Reads the parent's flag as set earlier in this same loop, so parents must stand before
        // their children in the model.
        bones_[i].active =
            (!data.skinRequired || shown[i]) &&
            (data.parent < 0 || bones_[static_cast<std::size_t>(data.parent)].active);
    }
}

// The pointer to member picks which of the skin's lists to search, so that one function serves all
// four kinds of constraint. A constraint that needs a skin is never shown while none is set.
bool Skeleton::constraintShown(bool skinRequired, const std::vector<int> Skin::*list, int index,
                               const std::vector<int>& bones) const {
    const Skin* skin = skin_ >= 0 ? &model_->skins[static_cast<std::size_t>(skin_)] : nullptr;
    const bool listedBySkin = !skinRequired || (skin != nullptr && listed(skin->*list, index));
    return listedBySkin && std::all_of(bones.begin(), bones.end(), [&](int bone) {
               return bones_[static_cast<std::size_t>(bone)].active;
           });
}

// Sets the active flag of every constraint, on or off, and returns the active ones, each with the
// bones it reads and the bones it moves. orderConstraint() uses those two lists to place the step.
std::vector<Skeleton::PendingConstraint> Skeleton::activeConstraints() {
    std::vector<PendingConstraint> pending;
    for (std::size_t i = 0; i < ik_.size(); ++i) {
        const IkConstraintData& data = model_->ikConstraints[i];
        const int index = static_cast<int>(i);
        // The target is tested separately because it is read and not moved, so it is not among
        // data.bones.
        ik_[i].active =
            constraintShown(data.skinRequired, &Skin::ikConstraints, index, data.bones) &&
            bones_[static_cast<std::size_t>(data.target)].active;
        if (ik_[i].active) {
            pending.push_back(
                {data.order, {UpdateStep::Kind::Ik, index}, {data.target}, data.bones});
        }
    }
    for (std::size_t i = 0; i < transforms_.size(); ++i) {
        const TransformConstraintData& data = model_->transformConstraints[i];
        const int index = static_cast<int>(i);
        transforms_[i].active =
            constraintShown(data.skinRequired, &Skin::transformConstraints, index, data.bones) &&
            bones_[static_cast<std::size_t>(data.target)].active;
        if (transforms_[i].active) {
            pending.push_back(
                {data.order, {UpdateStep::Kind::Transform, index}, {data.target}, data.bones});
        }
    }
    for (std::size_t i = 0; i < paths_.size(); ++i) {
        const PathConstraintData& data = model_->pathConstraints[i];
        const int index = static_cast<int>(i);
        std::vector<int> reads = pathBones(data.target);
        // The second call only checks that the bones read are active: with false as its first
        // argument, the list and index play no part.
        paths_[i].active =
            constraintShown(data.skinRequired, &Skin::pathConstraints, index, data.bones) &&
            constraintShown(false, &Skin::pathConstraints, index, reads);
        if (paths_[i].active) {
            pending.push_back(
                {data.order, {UpdateStep::Kind::Path, index}, std::move(reads), data.bones});
        }
    }
    for (std::size_t i = 0; i < physics_.size(); ++i) {
        const PhysicsConstraintData& data = model_->physicsConstraints[i];
        const int index = static_cast<int>(i);
        physics_[i].active =
            constraintShown(data.skinRequired, &Skin::physicsConstraints, index, {data.bone});
        if (physics_[i].active) {
            // The list of bones read is empty. The ancestors of the moved bone still come before
            // it, since orderBone() adds them.
            pending.push_back({data.order, {UpdateStep::Kind::Physics, index}, {}, {data.bone}});
        }
    }
    return pending;
}

// The bones that decide where the slot's path lies: the slot's own bone and those that weight its
// path vertices. All skins are searched, so the answer does not depend on the current one.
std::vector<int> Skeleton::pathBones(int slot) const {
    std::vector<int> bones{model_->slots[static_cast<std::size_t>(slot)].bone};
    for (const Skin& skin : model_->skins) {
        for (const auto& [key, index] : skin.entries) {
            const Attachment& attachment = model_->attachments[static_cast<std::size_t>(index)];
            if (key.first != slot || attachment.type != AttachmentType::Path ||
                !attachment.vertices.weighted) {
                continue;
            }
            const std::vector<int>& weights = attachment.vertices.bones;
            // The list holds, for each vertex, a count and then that many bone indices. For
            // example, 2, 4, 7, 1, 4 is a vertex on bones 4 and 7 followed by one on bone 4. With
            // slot bone 0 the result is 0, 4, 7. The inner bounds check stops at the end of the
            // list if a count runs past it.
            for (std::size_t cursor = 0; cursor < weights.size();) {
                const auto count = static_cast<std::size_t>(weights[cursor++]);
                for (std::size_t j = 0; j < count && cursor < weights.size(); ++j) {
                    bones.push_back(weights[cursor++]);
                }
            }
        }
    }
    // std::unique removes only neighbouring duplicates, so the list has to be sorted first.
    std::sort(bones.begin(), bones.end());
    bones.erase(std::unique(bones.begin(), bones.end()), bones.end());
    return bones;
}

// Adds the bone and its unposed ancestors to the step list, and nothing if the bone is posed
// already. The walk collects them from the bone upwards and they are added in reverse: with 0
// posed, 1 below it and 2 below that, the walk finds 2, 1 and the steps are 1, 2.
void Skeleton::orderBone(int bone, std::vector<bool>& posed) {
    std::vector<int> unposed;
    for (int at = bone; at >= 0 && !posed[static_cast<std::size_t>(at)];
         at = model_->bones[static_cast<std::size_t>(at)].parent) {
        unposed.push_back(at);
    }
    for (auto at = unposed.rbegin(); at != unposed.rend(); ++at) {
        updateOrder_.push_back({UpdateStep::Kind::Bone, *at});
        posed[static_cast<std::size_t>(*at)] = true;
    }
}

// Places one constraint after all the bones it reads or moves, then marks as unposed what its
// result makes out of date. A later orderBone() call gives those bones a second step.
void Skeleton::orderConstraint(UpdateStep step, std::vector<int> reads,
                               const std::vector<int>& moves, std::vector<bool>& posed) {
    for (const int bone : reads) {
        orderBone(bone, posed);
    }
    for (const int bone : moves) {
        orderBone(bone, posed);
    }
    updateOrder_.push_back(step);
    // The bones below the moved ones must be posed again after the constraint; a bone
    // that is not posed has no posed bone below it, so the walk stops there.
    std::vector<int> pending;
    for (const int bone : moves) {
        const auto& below = children_[static_cast<std::size_t>(bone)];
        pending.insert(pending.end(), below.begin(), below.end());
    }
    while (!pending.empty()) {
        const auto bone = static_cast<std::size_t>(pending.back());
        pending.pop_back();
        if (posed[bone]) {
            posed[bone] = false;
            pending.insert(pending.end(), children_[bone].begin(), children_[bone].end());
        }
    }
    // A moved bone can be the child of another moved bone, as in a chain of two, and the walk
    // above has then cleared its flag. Without setting it again the bone would get another step,
    // which would copy the local pose over the constraint's result.
    for (const int bone : moves) {
        posed[static_cast<std::size_t>(bone)] = true;
    }
}

// Works backwards from the bone's world transform to the applied pose that gives it under the
// parent's present world transform. The values are those that fit Normal inheritance. For a root
// bone a default Bone stands in for the parent.
void Skeleton::updateAppliedFromWorld(int index) {
    Bone& bone = bones_[static_cast<std::size_t>(index)];
    const int parent = model_->bones[static_cast<std::size_t>(index)].parent;
    Bone identity;
    const Bone& frame = parent >= 0 ? bones_[static_cast<std::size_t>(parent)] : identity;
    LocalPose& applied = bone.applied;
    toLocal(frame, bone.worldX, bone.worldY, applied.x, applied.y);
    const float determinant = frame.a * frame.d - frame.b * frame.c;
    // A parent flattened to a line or a point has no inverse. Only the position has been written
    // by now; rotation, scale and shear keep their earlier applied values.
    if (std::fabs(determinant) < 1e-12f) {
        return;
    }
    // The bone's linear part in its parent's space: the parent's inverse times the world.
    const float ia = frame.d / determinant, ib = -frame.b / determinant;
    const float ic = -frame.c / determinant, id = frame.a / determinant;
    const float ra = ia * bone.a + ib * bone.c, rb = ia * bone.b + ib * bone.d;
    const float rc = ic * bone.a + id * bone.c, rd = ic * bone.b + id * bone.d;
    // Four matrix numbers can fix only four values, so shearX is set to 0 and rotation, the two
    // scales and shearY carry the rest.
    applied.shearX = 0;
    applied.scaleX = std::sqrt(ra * ra + rc * rc);
    // A mirrored bone gets its sign in scaleY, while scaleX is never negative. For example, ra 2,
    // rb 0, rc 0, rd -3 has determinant -6, which gives scaleX 2, scaleY -3, rotation 0 and shearY
    // 0.
    const float sign = ra * rd - rb * rc < 0 ? -1.0f : 1.0f;
    applied.scaleY = std::sqrt(rb * rb + rd * rd) * sign;
    if (applied.scaleX > 0.0001f) {
        applied.rotation = angleOf(ra, rc);
        applied.shearY = wrapDegrees(angleOf(rb * sign, rd * sign) - applied.rotation - 90);
    } else {
        // The x axis has shrunk to nothing and has no direction, so the rotation comes from the y
        // axis, which stands 90 degrees further on. With rb 0 and rd 1 that is 90 - 90 = 0.
        applied.scaleX = 0;
        applied.shearY = 0;
        applied.rotation = angleOf(rb * sign, rd * sign) - 90;
    }
}

// Computes the world transform from the applied pose, not the local one, so whatever is in applied
// counts. The parent's world transform must be up to date, which the order of steps sees to.
void Skeleton::updateBoneWorld(int index) {
    const BoneData& data = model_->bones[static_cast<std::size_t>(index)];
    Bone& target = bones_[static_cast<std::size_t>(index)];
    const LocalPose& bone = target.applied;
    if (data.parent < 0) {
        const Linear local =
            localLinear(bone.rotation, bone.scaleX, bone.scaleY, bone.shearX, bone.shearY);
        target.a = local.a;
        target.b = local.b;
        target.c = local.c;
        target.d = local.d;
        target.worldX = bone.x;
        target.worldY = bone.y;
        return;
    }
    const Bone& parent = bones_[static_cast<std::size_t>(data.parent)];
    // Copies, because the inherit modes below change them and the parent itself must stay as it
    // is.
    float pa = parent.a, pb = parent.b, pc = parent.c, pd = parent.d;
    // The position follows the parent's full transform in every mode, so it is computed before the
    // switch alters the copies.
    target.worldX = pa * bone.x + pb * bone.y + parent.worldX;
    target.worldY = pc * bone.x + pd * bone.y + parent.worldY;
    Linear local{};
    switch (target.inherit) {
        case Inherit::Normal:
            local = localLinear(bone.rotation, bone.scaleX, bone.scaleY, bone.shearX, bone.shearY);
            break;
        case Inherit::OnlyTranslation:
            local = localLinear(bone.rotation, bone.scaleX, bone.scaleY, bone.shearX, bone.shearY);
            // The identity replaces the parent's linear part, so nothing but the position comes
            // from the parent.
            pa = 1, pb = 0, pc = 0, pd = 1;
            break;
        case Inherit::NoRotationOrReflection: {
            float squared = pa * pa + pc * pc;
            float parentRotation;
            if (squared > 0.0001f) {
                // Rebuilds the parent's y axis at right angles to its x axis, keeping the area.
                // For example, a parent turned by 90 degrees with scales 2 and 3 has a 0, b -3, c
                // 2, d 0. The factor is 6 / 4 = 1.5, so pb is 3, later negated, and pd is 0. An
                // unrotated bone, turned back by 90 degrees, ends with a 3, b 0, c 0, d 2: the
                // parent's scale without its rotation.
                squared = std::fabs(pa * pd - pb * pc) / squared;
                pb = pc * squared;
                pd = pa * squared;
                parentRotation = std::atan2(pc, pa) * kDegrees;
            } else {
                // The parent's x axis is too short to divide by its squared length, so it is
                // dropped and the angle is taken from the y axis.
                pa = 0;
                pc = 0;
                parentRotation = 90 - std::atan2(pd, pb) * kDegrees;
            }
            local = localLinear(bone.rotation - parentRotation, bone.scaleX, bone.scaleY,
                                bone.shearX, bone.shearY);
            pb = -pb;
            target.a = pa * local.a + pb * local.c;
            target.b = pa * local.b + pb * local.d;
            target.c = pc * local.a + pd * local.c;
            target.d = pc * local.b + pd * local.d;
            // The product with the parent is complete here, so the shared one after the switch is
            // skipped.
            return;
        }
        case Inherit::NoScale:
        case Inherit::NoScaleOrReflection: {
            const float cosine = cosDegrees(bone.rotation);
            const float sine = sinDegrees(bone.rotation);
            // The direction of the bone's x axis after the parent's transform. Dividing by its
            // length drops the parent's scale but keeps the turn. An axis of almost no length is
            // left undivided.
            float za = pa * cosine + pb * sine;
            float zc = pc * cosine + pd * sine;
            float length = std::sqrt(za * za + zc * zc);
            if (length > 0.00001f) {
                za /= length;
                zc /= length;
            }
            float unit = std::sqrt(za * za + zc * zc);
            // Only NoScale passes on a parent's mirroring. For a parent with a 2, b 0, c 0, d -3
            // and a bone rotation of 0, the x axis becomes (1, 0) and the y axis (0, -1);
            // NoScaleOrReflection gives (0, 1).
            if (target.inherit == Inherit::NoScale && pa * pd - pb * pc < 0) {
                unit = -unit;
            }
            const float turn = std::numbers::pi_v<float> / 2 + std::atan2(zc, za);
            const float zb = std::cos(turn) * unit;
            const float zd = std::sin(turn) * unit;
            // The rotation is already in the axes above, so it is 0 here; passing it again would
            // turn the bone twice.
            local = localLinear(0, bone.scaleX, bone.scaleY, bone.shearX, bone.shearY);
            pa = za, pb = zb, pc = zc, pd = zd;
            break;
        }
    }
    target.a = pa * local.a + pb * local.c;
    target.b = pa * local.b + pb * local.d;
    target.c = pc * local.a + pd * local.c;
    target.d = pc * local.b + pd * local.d;
}

// Fills out with x, y pairs from the world transforms of the last updateWorldTransform(). It is
// left empty for a slot without an attachment and for a point.
void Skeleton::computeWorldVertices(int slotIndex, std::vector<float>& out) const {
    out.clear();
    const Slot& slot = slots_[static_cast<std::size_t>(slotIndex)];
    if (slot.attachment < 0) {
        return;
    }
    const Attachment& attachment = model_->attachments[static_cast<std::size_t>(slot.attachment)];
    const Bone& bone = bones_[static_cast<std::size_t>(model_->slots[slotIndex].bone)];
    if (attachment.type == AttachmentType::Point) {
        return;
    }
    if (attachment.type == AttachmentType::Region) {
        const float width = attachment.width * attachment.scaleX;
        const float height = attachment.height * attachment.scaleY;
        // The kept values are shares of the full size, measured from the left and bottom edges,
        // and 0.5 is the centre. With a width of 100, a keptLeft of 0.1 and a keptRight of 1 give
        // edges at -40 and 50.
        const float left = (attachment.keptLeft - 0.5f) * width;
        const float right = (attachment.keptRight - 0.5f) * width;
        const float bottom = (attachment.keptBottom - 0.5f) * height;
        const float top = (attachment.keptTop - 0.5f) * height;
        const float cosine = cosDegrees(attachment.rotation);
        const float sine = sinDegrees(attachment.rotation);
        const float corners[4][2] = {{left, bottom}, {left, top}, {right, top}, {right, bottom}};
        out.resize(8);
        for (int i = 0; i < 4; ++i) {
            const float x = corners[i][0] * cosine - corners[i][1] * sine + attachment.x;
            const float y = corners[i][0] * sine + corners[i][1] * cosine + attachment.y;
            toWorld(bone, x, y, out[2 * i], out[2 * i + 1]);
        }
        return;
    }
    const Vertices& vertices = attachment.vertices;
    // A deform replaces the positions as a whole; it is not added to them. It counts only if it
    // was made for the attachment now shown and has the same size, as the loops below index it
    // just like the model's positions.
    const std::vector<float>& positions =
        slot.deformAttachment == slot.attachment && slot.deform.size() == vertices.positions.size()
            ? slot.deform
            : vertices.positions;
    out.resize(static_cast<std::size_t>(vertices.count) * 2);
    if (!vertices.weighted) {
        for (std::size_t i = 0; i < out.size(); i += 2) {
            toWorld(bone, positions[i], positions[i + 1], out[i], out[i + 1]);
        }
        return;
    }
    // Two counters run side by side over all vertices. The cursor goes through the counts and bone
    // indices, while influence goes through the weights and position pairs, which have no counts
    // between them. For bones 2, 0, 3, 1, 0 the first vertex uses influences 0 and 1 and the
    // second uses influence 2, whose position is at 4 and 5.
    std::size_t cursor = 0;
    std::size_t influence = 0;
    for (std::size_t vertex = 0; vertex < static_cast<std::size_t>(vertices.count); ++vertex) {
        float x = 0;
        float y = 0;
        const int count = vertices.bones[cursor++];
        for (int i = 0; i < count; ++i, ++influence) {
            const Bone& weighting = bones_[static_cast<std::size_t>(vertices.bones[cursor++])];
            float worldX;
            float worldY;
            toWorld(weighting, positions[2 * influence], positions[2 * influence + 1], worldX,
                    worldY);
            // Each influence has its own position in the space of its own bone, and the world
            // results are blended. World x of 10 at weight 0.25 and 20 at 0.75 gives 17.5. The
            // weights are used as given, without scaling their sum to 1.
            x += worldX * vertices.weights[influence];
            y += worldY * vertices.weights[influence];
        }
        out[2 * vertex] = x;
        out[2 * vertex + 1] = y;
    }
}

}  // namespace engine::skeleton
