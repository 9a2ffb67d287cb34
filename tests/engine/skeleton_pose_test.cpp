// Skeleton poses: bone world positions and rotations of the arm at chosen times against
// values worked out by hand, slot colours, attachment switches, deformed and weighted
// mesh vertices, the draw order, mixing, and the same pose from every data form.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "engine/SkeletonAnimation.h"
#include "skeleton_test_util.h"
#include "visual_test_util.h"

namespace {

using engine::SkeletonAnimation;
using namespace skeleton_test;

class SkeletonPoseTest : public visual_test::VisualTest {
protected:
    void SetUp() override {
        VisualTest::SetUp();
        copyArmData(folder);
    }

    // A node of one form of the arm, posed at a time of an animation (none: setup pose).
    std::shared_ptr<SkeletonAnimation> posed(const ArmForm& form, const std::string& animation,
                                             float time, bool loop = true) {
        auto node = SkeletonAnimation::createWithData(loadArm(form));
        EXPECT_NE(node, nullptr) << form.name;
        if (node == nullptr) {
            return nullptr;
        }
        if (!animation.empty()) {
            EXPECT_TRUE(node->setAnimation(0, animation, loop));
        }
        node->update(time);
        return node;
    }

    // The name of the attachment a slot shows; empty for none.
    static std::string attachmentName(const engine::skeleton::Skeleton& skeleton, int slot) {
        const int index = skeleton.getSlots()[static_cast<std::size_t>(slot)].attachment;
        return index < 0 ? ""
                         : skeleton.getModel().attachments[static_cast<std::size_t>(index)].name;
    }

    // A bone of a posed node.
    static const engine::skeleton::Bone& bone(const SkeletonAnimation& node,
                                              const std::string& name) {
        const int index = node.getSkeletonData()->getModel()->findBone(name);
        return node.getSkeleton().getBones().at(static_cast<std::size_t>(index));
    }
};

TEST_F(SkeletonPoseTest, BoneWorldTransformsMatchHandComputedValues) {
    struct Case {
        const char* animation;
        float time;
        const char* bone;
        float x, y, rotation;
    };
    const Case cases[] = {
        {"", 0, "shoulder", 20, 10, 0},
        {"", 0, "elbow", 60, 10, 90},
        {"", 0, "tip", 60, 40, 90},
        // Shoulder turned 45 degrees; the elbow's -90 key cancels its setup 90.
        {"wave", 0.5f, "elbow", 48.2843f, 38.2843f, 45},
        // 170 to -170 goes the short way, through 180, so the tip points back.
        {"wave", 0.5f, "tip", 69.4975f, 59.4975f, -135},
        {"wave", 0.25f, "elbow", 56.9552f, 25.3073f, 67.5f},
        // A looping animation at 1.5 s shows its 0.5 s pose.
        {"wave", 1.5f, "elbow", 48.2843f, 38.2843f, 45},
        // The translate curve (x control points at thirds) gives the cube of the share:
        // 16 * 0.5^3 = 2. The stepped scale is still 1.
        {"reach", 0.25f, "elbow", 62, 10, 90},
        // At the end the elbow is scaled 2 along its length, which moves the tip; the tip
        // ignores its parent's scale.
        {"reach", 0.5f, "tip", 76, 70, 90},
    };
    for (const ArmForm& form : kArmForms) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(form.name) + " " + c.animation + " at " +
                         std::to_string(c.time) + ": " + c.bone);
            const auto node = posed(form, c.animation, c.time, std::string(c.animation) == "wave");
            ASSERT_NE(node, nullptr);
            const auto& posedBone = bone(*node, c.bone);
            EXPECT_NEAR(posedBone.worldX, c.x, 2e-3f);
            EXPECT_NEAR(posedBone.worldY, c.y, 2e-3f);
            EXPECT_NEAR(angleDifference(worldRotation(posedBone), c.rotation), 0, 1e-2f);
        }
    }
    const auto reached = posed(kArmForms[0], "reach", 0.5f, false);
    EXPECT_NEAR(std::hypot(bone(*reached, "elbow").a, bone(*reached, "elbow").c), 2, 1e-4f);
    EXPECT_NEAR(std::hypot(bone(*reached, "tip").a, bone(*reached, "tip").c), 1, 1e-4f);
}

TEST_F(SkeletonPoseTest, SlotsAttachmentsMeshesAndDrawOrderFollowTheKeys) {
    for (const ArmForm& form : kArmForms) {
        SCOPED_TRACE(form.name);
        std::vector<float> vertices;
        const auto setup = posed(form, "", 0);
        setup->getSkeleton().computeWorldVertices(3, vertices);
        ASSERT_EQ(vertices.size(), 6u) << "the weighted band";
        EXPECT_NEAR(vertices[0], 30, 1e-3f);
        EXPECT_NEAR(vertices[2], 55, 1e-3f) << "half on the shoulder, half on the elbow";
        EXPECT_NEAR(vertices[3], 10, 1e-3f);
        EXPECT_NEAR(vertices[4], 60, 1e-3f);
        EXPECT_NEAR(vertices[5], 20, 1e-3f);

        const auto waving = posed(form, "wave", 0.5f);
        const auto& slots = waving->getSkeleton().getSlots();
        EXPECT_NEAR(slots[1].color.a, 0.5f, 0.01f) << "alpha halfway from 1 to 0";
        waving->getSkeleton().computeWorldVertices(2, vertices);
        ASSERT_EQ(vertices.size(), 8u);
        // (40, -8) moved 2 along the elbow (half of the 4 keyed), turned 45 degrees.
        EXPECT_NEAR(vertices[0], 83.6396f, 2e-3f);
        EXPECT_NEAR(vertices[1], 62.3259f, 2e-3f);
        waving->getSkeleton().computeWorldVertices(3, vertices);
        EXPECT_NEAR(vertices[2], 44.7487f, 2e-3f);
        EXPECT_NEAR(vertices[3], 34.7487f, 2e-3f);

        EXPECT_EQ(posed(form, "wave", 0.7f)->getSkeleton().getSlots()[2].attachment, -1)
            << "hidden from 0.6 s";
        EXPECT_GE(posed(form, "wave", 0.9f)->getSkeleton().getSlots()[2].attachment, 0)
            << "shown again from 0.8 s";
        EXPECT_EQ(posed(form, "reach", 0.1f)->getSkeleton().getDrawOrder(),
                  (std::vector<int>{2, 0, 1, 3}));
        EXPECT_EQ(posed(form, "wave", 0.1f)->getSkeleton().getDrawOrder(),
                  (std::vector<int>{0, 1, 2, 3}));
    }
}

TEST_F(SkeletonPoseTest, EveryDataFormGivesTheSamePoseAtEveryTime) {
    for (const char* animation : {"wave", "reach"}) {
        for (float time = 0; time <= 2.0f; time += 0.05f) {
            SCOPED_TRACE(std::string(animation) + " at " + std::to_string(time));
            const auto reference = posed(kArmForms[0], animation, time);
            for (const ArmForm& form : std::span(kArmForms).subspan(1)) {
                SCOPED_TRACE(form.name);
                const auto other = posed(form, animation, time);
                const auto& first = reference->getSkeleton();
                const auto& second = other->getSkeleton();
                for (std::size_t i = 0; i < first.getBones().size(); ++i) {
                    EXPECT_NEAR(first.getBones()[i].worldX, second.getBones()[i].worldX, 1e-3f);
                    EXPECT_NEAR(first.getBones()[i].worldY, second.getBones()[i].worldY, 1e-3f);
                    EXPECT_NEAR(first.getBones()[i].a, second.getBones()[i].a, 1e-4f);
                    EXPECT_NEAR(first.getBones()[i].c, second.getBones()[i].c, 1e-4f);
                }
                std::vector<float> mine;
                std::vector<float> theirs;
                for (int slot = 0; slot < 4; ++slot) {
                    EXPECT_EQ(attachmentName(first, slot), attachmentName(second, slot));
                    EXPECT_NEAR(first.getSlots()[slot].color.a, second.getSlots()[slot].color.a,
                                1e-5f);
                    first.computeWorldVertices(slot, mine);
                    second.computeWorldVertices(slot, theirs);
                    ASSERT_EQ(mine.size(), theirs.size());
                    for (std::size_t i = 0; i < mine.size(); ++i) {
                        EXPECT_NEAR(mine[i], theirs[i], 2e-3f);
                    }
                }
                EXPECT_EQ(first.getDrawOrder(), second.getDrawOrder());
            }
        }
    }
}

TEST_F(SkeletonPoseTest, MixingBlendsTheOutgoingPoseIntoTheIncomingOne) {
    const auto node = posed(kArmForms[0], "wave", 0.5f);
    ASSERT_TRUE(node->setMix("wave", "reach", 0.5f));
    EXPECT_FALSE(node->setMix("wave", "fly", 0.5f));
    node->setAnimation(0, "reach", false);
    node->update(0.25f);
    // Halfway through the mix: wave at 0.75 s turns the shoulder 67.5 degrees (reach keys
    // no rotation), and the shoulder's x is halfway from wave's 20 to reach's 22.
    const auto& shoulder = bone(*node, "shoulder");
    EXPECT_NEAR(worldRotation(shoulder), 67.5f, 1e-2f);
    EXPECT_NEAR(shoulder.worldX, 21, 1e-3f);
    node->update(0.3f);
    EXPECT_NEAR(worldRotation(bone(*node, "shoulder")), 0, 1e-3f) << "the mix is over";
    EXPECT_NEAR(bone(*node, "shoulder").worldX, 36, 1e-3f);

    const auto plain = posed(kArmForms[0], "wave", 0.5f);
    plain->setAnimation(0, "reach", false);
    plain->update(0.25f);
    EXPECT_NEAR(worldRotation(bone(*plain, "shoulder")), 0, 1e-3f) << "no mix by default";
    plain->setDefaultMix(1);
    plain->setAnimation(0, "wave", true);
    plain->update(0.5f);
    EXPECT_GT(worldRotation(bone(*plain, "shoulder")), 0);
    EXPECT_LT(worldRotation(bone(*plain, "shoulder")), 45);
}

TEST_F(SkeletonPoseTest, SetupPoseAndSkinsResetWhatTheAnimationChanged) {
    const auto node = posed(kArmForms[0], "wave", 0.5f);
    node->setToSetupPose();
    EXPECT_NEAR(bone(*node, "elbow").worldY, 10, 1e-4f);
    EXPECT_NEAR(worldRotation(bone(*node, "elbow")), 90, 1e-3f);
    node->update(0);
    EXPECT_NEAR(bone(*node, "elbow").worldY, 38.2843f, 2e-3f) << "update(0) poses again";

    const auto& model = *node->getSkeletonData()->getModel();
    const int defaultUpper = node->getSkeleton().getSlots()[0].attachment;
    ASSERT_TRUE(node->setSkin("gold"));
    EXPECT_FALSE(node->setSkin("silver"));
    EXPECT_EQ(node->getCurrentSkin(), "gold");
    const int goldUpper = node->getSkeleton().getSlots()[0].attachment;
    EXPECT_NE(goldUpper, defaultUpper);
    EXPECT_EQ(model.attachments[static_cast<std::size_t>(goldUpper)].path, "gold-upper");
    EXPECT_EQ(node->getSkeleton().getSlots()[1].attachment, model.findAttachment(-1, 1, "lower"))
        << "what the skin lacks comes from the default skin";
}

}  // namespace
