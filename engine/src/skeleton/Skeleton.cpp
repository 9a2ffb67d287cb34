// Posed skeletons: the setup pose, skins, world transforms of bones by their inherit
// modes, and the world vertices of attachments.
#include "engine/skeleton/Skeleton.h"

#include <cmath>
#include <numbers>

namespace engine::skeleton {

namespace {

// Turns a shared, read-only model into a posed skeleton, in two stages. The setup, skin and
// attachment setters write local bone values and slot state; updateWorldTransform then derives
// each bone's world matrix and position from its local values and its parent. computeWorldVertices
// reads those world values without refreshing them, so after changing a bone's local values call
// updateWorldTransform before asking for vertices. Bones, slots and attachments refer to each
// other by index into the model's vectors, and -1 means none.
constexpr float kRadians = std::numbers::pi_v<float> / 180;
constexpr float kDegrees = 180 / std::numbers::pi_v<float>;

// The cosine of an angle in degrees.
float cosDegrees(float degrees) {
    return std::cos(degrees * kRadians);
}

// The sine of an angle in degrees.
float sinDegrees(float degrees) {
    return std::sin(degrees * kRadians);
}

// The 2 x 2 part of a local transform: rotation, scale and shear.
struct Linear {
    // The columns are the transformed axes: (a, c) is where the x axis goes and (b, d) where the y
    // axis goes.
    float a, b, c, d;
};

// The local linear transform of a rotation, scale and shear (degrees).
Linear localLinear(float rotation, float scaleX, float scaleY, float shearX, float shearY) {
    // The y axis starts a quarter turn ahead of x, and the two shears tilt the axes separately.
    // Rotation 30 with scales 2 and 1 and no shear gives a = 1.73, c = 1, b = -0.5, d = 0.87.
    const float rotationY = rotation + 90 + shearY;
    return {cosDegrees(rotation + shearX) * scaleX, cosDegrees(rotationY) * scaleY,
            sinDegrees(rotation + shearX) * scaleX, sinDegrees(rotationY) * scaleY};
}

// A point of bone space in world space.
void toWorld(const Bone& bone, float x, float y, float& worldX, float& worldY) {
    worldX = bone.a * x + bone.b * y + bone.worldX;
    worldY = bone.c * x + bone.d * y + bone.worldY;
}

}  // namespace

// The model must not be null. The vectors are sized from model_, not from the moved-from
// parameter, so model_ has to be declared before them in the class.
Skeleton::Skeleton(std::shared_ptr<const SkeletonModel> model)
    : model_(std::move(model)),
      bones_(model_->bones.size()),
      slots_(model_->slots.size()),
      drawOrder_(model_->slots.size()) {
    setToSetupPose();
    updateWorldTransform();
}

// Leaves the chosen skin and the world transforms as they are.
void Skeleton::setToSetupPose() {
    setBonesToSetupPose();
    setSlotsToSetupPose();
}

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
    }
}

void Skeleton::setSlotsToSetupPose() {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        Slot& slot = slots_[i];
        slot.color = model_->slots[i].color;
        // No attachment has index -1, so computeWorldVertices falls back to the model's own
        // positions even though the old deform values stay in the slot.
        slot.deformAttachment = -1;
        setAttachment(static_cast<int>(i), model_->slots[i].attachment);
        drawOrder_[i] = static_cast<int>(i);
    }
}

// An unknown name changes nothing. Otherwise each slot goes back to its setup attachment, looked
// up in the new skin, which discards attachments chosen since; colours and draw order stay.
bool Skeleton::setSkin(std::string_view name) {
    const int skin = model_->findSkin(name);
    if (skin < 0) {
        return false;
    }
    skin_ = skin;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        setAttachment(static_cast<int>(i), model_->slots[i].attachment);
    }
    return true;
}

// The lookup tries the current skin first, then the default one. A missing, empty or unknown name
// leaves the slot without an attachment. The slot index is not checked.
void Skeleton::setAttachment(int slot, const std::optional<std::string>& name) {
    Slot& target = slots_[static_cast<std::size_t>(slot)];
    target.attachment = name && !name->empty() ? model_->findAttachment(skin_, slot, *name) : -1;
}

// Bones are updated in index order, so the model must list a parent before its children; a child
// listed first would use the parent's values from the previous update.
void Skeleton::updateWorldTransform() {
    for (std::size_t i = 0; i < bones_.size(); ++i) {
        updateBone(static_cast<int>(i));
    }
}

void Skeleton::updateBone(int index) {
    const BoneData& data = model_->bones[static_cast<std::size_t>(index)];
    Bone& bone = bones_[static_cast<std::size_t>(index)];
    // A root has no parent matrix to combine with, so its inherit mode plays no part.
    if (data.parent < 0) {
        const Linear local =
            localLinear(bone.rotation, bone.scaleX, bone.scaleY, bone.shearX, bone.shearY);
        bone.a = local.a;
        bone.b = local.b;
        bone.c = local.c;
        bone.d = local.d;
        bone.worldX = bone.x;
        bone.worldY = bone.y;
        return;
    }
    const Bone& parent = bones_[static_cast<std::size_t>(data.parent)];
    float pa = parent.a, pb = parent.b, pc = parent.c, pd = parent.d;
    // The position uses the parent's full matrix, before the switch changes pa to pd, so the
    // inherit mode affects only the bone's axes. With a parent at (10, 0) turned 90 degrees, a
    // bone at (5, 0) lands at (10, 5).
    bone.worldX = pa * bone.x + pb * bone.y + parent.worldX;
    bone.worldY = pc * bone.x + pd * bone.y + parent.worldY;
    Linear local{};
    switch (data.inherit) {
        case Inherit::Normal:
            local = localLinear(bone.rotation, bone.scaleX, bone.scaleY, bone.shearX, bone.shearY);
            break;
        case Inherit::OnlyTranslation:
            local = localLinear(bone.rotation, bone.scaleX, bone.scaleY, bone.shearX, bone.shearY);
            // An identity in place of the parent's matrix makes the local matrix the world matrix.
            pa = 1, pb = 0, pc = 0, pd = 1;
            break;
        case Inherit::NoRotationOrReflection: {
            float squared = pa * pa + pc * pc;
            float parentRotation;
            if (squared > 0.0001f) {
                // Together with the negation of pb below, this rebuilds the y axis at a right
                // angle to the x axis while keeping the area; the absolute value drops a
                // reflection. A parent turned 90 degrees with scales 2 and 3 gives a bone of
                // rotation 0 a = 3, b = 0, c = 0, d = 2: upright, but still stretched.
                squared = std::fabs(pa * pd - pb * pc) / squared;
                pb = pc * squared;
                pd = pa * squared;
                parentRotation = std::atan2(pc, pa) * kDegrees;
            } else {
                // The parent's x axis is too short to divide by, so it is dropped and the angle
                // comes from the y axis.
                pa = 0;
                pc = 0;
                parentRotation = 90 - std::atan2(pd, pb) * kDegrees;
            }
            local = localLinear(bone.rotation - parentRotation, bone.scaleX, bone.scaleY,
                                bone.shearX, bone.shearY);
            pb = -pb;
            bone.a = pa * local.a + pb * local.c;
            bone.b = pa * local.b + pb * local.d;
            bone.c = pc * local.a + pd * local.c;
            bone.d = pc * local.b + pd * local.d;
            return;
        }
        case Inherit::NoScale:
        case Inherit::NoScaleOrReflection: {
            const float cosine = cosDegrees(bone.rotation);
            const float sine = sinDegrees(bone.rotation);
            // The bone's x direction is carried through the parent and cut to length 1, which
            // keeps the parent's rotation but not its scale. A near-zero length is left undivided.
            float za = pa * cosine + pb * sine;
            float zc = pc * cosine + pd * sine;
            float length = std::sqrt(za * za + zc * zc);
            if (length > 0.00001f) {
                za /= length;
                zc /= length;
            }
            float unit = std::sqrt(za * za + zc * zc);
            // For a parent mirrored in x and a bone of rotation 0, the x axis is (-1, 0). NoScale
            // flips the y axis to (0, 1) and so keeps the mirroring; NoScaleOrReflection leaves
            // (0, -1), a plain half turn.
            if (data.inherit == Inherit::NoScale && pa * pd - pb * pc < 0) {
                unit = -unit;
            }
            const float turn = std::numbers::pi_v<float> / 2 + std::atan2(zc, za);
            const float zb = std::cos(turn) * unit;
            const float zd = std::sin(turn) * unit;
            // Rotation is 0 here because za and zc already contain the bone's rotation.
            local = localLinear(0, bone.scaleX, bone.scaleY, bone.shearX, bone.shearY);
            pa = za, pb = zb, pc = zc, pd = zd;
            break;
        }
    }
    bone.a = pa * local.a + pb * local.c;
    bone.b = pa * local.b + pb * local.d;
    bone.c = pc * local.a + pd * local.c;
    bone.d = pc * local.b + pd * local.d;
}

// Writes x, y pairs: none for an empty slot or a point, four corners for a region, and one pair
// per vertex otherwise.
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
        // The kept fractions are measured from the centre of the full rectangle, so trimming does
        // not shift the picture. A width of 100 with keptLeft 0.1 and keptRight 1 spans -40 to 50.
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
    // Deformed positions replace the model's outright, and only if they belong to the attachment
    // now shown and match it in size; after a switch of attachment they would describe another
    // shape.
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
    // The bones list holds, for each vertex, a count and then that many bone indices, while
    // positions and weights advance once per influence. With bones 2, 0, 3, 1, 3 the first vertex
    // blends bones 0 and 3 with weights 0 and 1, and the second follows bone 3 with weight 2.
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
            // The weights are used as given, not normalised: x values 10 and 20 with weights 0.25
            // and 0.75 give 17.5.
            x += worldX * vertices.weights[influence];
            y += worldY * vertices.weights[influence];
        }
        out[2 * vertex] = x;
        out[2 * vertex + 1] = y;
    }
}

}  // namespace engine::skeleton
