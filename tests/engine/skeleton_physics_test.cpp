// Skeleton physics: hand-made skeletons of a bone on a spring, stepped at a frame rate
// whose steps are exact in binary (64 per second) so every value can be worked out by
// hand: one spring step, the velocity's decay by the damping, settling under wind and
// gravity, lagging and springing back, mix 0, the per-second limit on a teleport, the
// physics modes, a spring blowing up, reset keys, skeleton-wide keys reaching only the
// global settings, inherit keys, and skin changes and explicit resets starting the
// spring afresh.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/skeleton/AnimationState.h"
#include "engine/skeleton/Skeleton.h"
#include "engine/skeleton/SkeletonReader.h"
#include "nlohmann/json.hpp"

namespace {

using nlohmann::json;
using namespace engine::skeleton;

constexpr float kFrame = 1.0f / 64;

// The model of JSON skeleton data; fails the test when it does not load.
std::shared_ptr<SkeletonModel> load(const json& data) {
    ReadResult result = readJsonSkeleton(data.dump());
    EXPECT_NE(result.model, nullptr) << result.error;
    return result.model;
}

// A root, and a bone "tail" 20 long on it pointing right, on a spring with the settings
// given (64 steps a second unless said otherwise); extra members are added to the data.
json springData(const json& physics, const json& extra = json::object()) {
    json constraint = {{"name", "spring"}, {"bone", "tail"}, {"fps", 64}};
    constraint.update(physics);
    json data = {
        {"skeleton", {{"spine", "4.2.43"}, {"referenceScale", 100}}},
        {"bones", {{{"name", "root"}}, {{"name", "tail"}, {"parent", "root"}, {"length", 20}}}},
        {"physics", {constraint}}};
    data.update(extra);
    return data;
}

// The tail's bone.
const Bone& tail(const Skeleton& skeleton) {
    return skeleton.getBones()[1];
}

// Advances the skeleton's clock by frames of 1/64 s, posing each with physics updated.
void run(Skeleton& skeleton, int frames) {
    for (int i = 0; i < frames; ++i) {
        skeleton.update(kFrame);
        skeleton.updateWorldTransform(Physics::Update);
    }
}

TEST(SkeletonPhysicsTest, OneStepFollowsTheSpringLaw) {
    // The root jumps 10 to the right: the tail takes in -10 times the inertia 0.5 as its
    // offset, then one step: v = (0 - (-5) * 100) * 1/64, offset = -5 + v / 64, and the
    // velocity is damped by 0.98^(60/64). The tail shows the offset times x (0.5).
    Skeleton skeleton(load(springData(
        {{"x", 0.5}, {"inertia", 0.5}, {"strength", 100}, {"damping", 0.98}, {"mass", 1}})));
    run(skeleton, 1);
    skeleton.getBones()[0].x = 10;
    run(skeleton, 1);
    const PhysicsConstraint& spring = skeleton.getPhysicsConstraints()[0];
    const float velocity = 500.0f / 64;
    const float offset = -5 + velocity / 64;
    EXPECT_NEAR(spring.xOffset, offset, 1e-4f);
    EXPECT_NEAR(spring.xVelocity, velocity * std::pow(0.98f, 60.0f / 64), 1e-4f);
    EXPECT_NEAR(tail(skeleton).worldX, 10 + offset * 0.5f, 1e-4f);
    EXPECT_NEAR(skeleton.getBones()[1].applied.x, offset * 0.5f, 1e-4f)
        << "the local pose follows the world";
}

TEST(SkeletonPhysicsTest, VelocityDecaysByTheDampingPerStep) {
    // Without strength a moving spring only slows: after n steps v = v0 * d^n with
    // d = damping^(60 * step), and the offset is the sum of v * step before each damping.
    // At 32 steps a second a step is two frames.
    for (const int fps : {64, 32}) {
        SCOPED_TRACE(fps);
        Skeleton skeleton(
            load(springData({{"x", 1}, {"strength", 0}, {"damping", 0.9}, {"fps", fps}})));
        run(skeleton, 1);
        skeleton.getPhysicsConstraints()[0].xVelocity = 10;
        const float step = 1.0f / static_cast<float>(fps);
        const float d = std::pow(0.9f, 60 * step);
        const int steps = 12;
        run(skeleton, steps * 64 / fps);
        const PhysicsConstraint& spring = skeleton.getPhysicsConstraints()[0];
        EXPECT_NEAR(spring.xVelocity, 10 * std::pow(d, steps), 1e-4f);
        EXPECT_NEAR(spring.xOffset, 10 * step * (1 - std::pow(d, steps)) / (1 - d), 1e-4f);
    }
}

TEST(SkeletonPhysicsTest, WindAndGravitySettleWhereTheSpringHoldsThem) {
    // The offsets come to rest where the spring's pull cancels the push: x at
    // wind * referenceScale / strength, y at -gravity * referenceScale / strength.
    Skeleton skeleton(load(springData({{"x", 1},
                                       {"y", 0.5},
                                       {"strength", 60},
                                       {"damping", 0.9},
                                       {"wind", 1.5},
                                       {"gravity", 3}})));
    run(skeleton, 64 * 10);
    const PhysicsConstraint& spring = skeleton.getPhysicsConstraints()[0];
    EXPECT_NEAR(spring.xOffset, 1.5f * 100 / 60, 1e-3f);
    EXPECT_NEAR(spring.yOffset, -3.0f * 100 / 60, 1e-3f);
    EXPECT_NEAR(spring.xVelocity, 0, 1e-3f);
    EXPECT_NEAR(tail(skeleton).worldX, 2.5f, 1e-3f);
    EXPECT_NEAR(tail(skeleton).worldY, -2.5f, 1e-3f) << "half of the y offset";
}

TEST(SkeletonPhysicsTest, GravityBendsARotatingBoneDown) {
    // A bone pointing right turns under gravity until the spring holds it: at rest the
    // turn r (radians) solves r = -gravity * length * cos(r) / strength.
    Skeleton skeleton(
        load(springData({{"rotate", 1}, {"strength", 200}, {"damping", 0.8}, {"gravity", 4}})));
    run(skeleton, 64 * 10);
    const float turn = std::atan2(tail(skeleton).c, tail(skeleton).a);
    EXPECT_LT(turn, -0.1f) << "the bone droops";
    EXPECT_NEAR(turn + 4 * 20 * std::cos(turn) / 200, 0, 1e-3f);
    EXPECT_NEAR(skeleton.getPhysicsConstraints()[0].rotateOffset, turn, 1e-4f);
    EXPECT_NEAR(std::hypot(tail(skeleton).a, tail(skeleton).c), 1, 1e-5f) << "no x scale";
}

TEST(SkeletonPhysicsTest, AMovedBoneLagsAndSpringsBack) {
    // The root moves 10 to the right in one frame: the tail trails behind it, swings past
    // its rest and settles back on the root's new position. At mix 0 it never leaves it.
    for (const float mix : {1.0f, 0.0f}) {
        SCOPED_TRACE(mix);
        Skeleton skeleton(load(springData({{"x", 1}, {"damping", 0.98}, {"mix", mix}})));
        run(skeleton, 1);
        skeleton.getBones()[0].x = 10;
        float lowest = 10, highest = 10;
        for (int frame = 0; frame < 64 * 15; ++frame) {
            run(skeleton, 1);
            lowest = std::min(lowest, tail(skeleton).worldX);
            highest = std::max(highest, tail(skeleton).worldX);
        }
        EXPECT_NEAR(tail(skeleton).worldX, 10, 0.05f) << "settled";
        if (mix == 0) {
            EXPECT_EQ(lowest, 10);
            EXPECT_EQ(highest, 10);
        } else {
            EXPECT_LT(lowest, 5) << "lagged behind";
            EXPECT_GT(highest, 11) << "swung past";
        }
    }
}

TEST(SkeletonPhysicsTest, TheLimitClampsATeleport) {
    // A teleport of 500 in one frame: the spring takes in at most limit * frame time of
    // it (100 per second: 100/64); without strength the offset stays there.
    Skeleton skeleton(load(springData({{"x", 1}, {"strength", 0}, {"limit", 100}})));
    run(skeleton, 1);
    skeleton.getBones()[0].x = 500;
    run(skeleton, 1);
    EXPECT_NEAR(skeleton.getPhysicsConstraints()[0].xOffset, -100.0f / 64, 1e-5f);
    EXPECT_NEAR(tail(skeleton).worldX, 500 - 100.0f / 64, 1e-3f);
}

TEST(SkeletonPhysicsTest, PhysicsModes) {
    // None leaves the bone where its pose puts it; Pose adds the offsets without stepping;
    // Reset starts afresh (no offset, the bone's position taken as the start).
    Skeleton skeleton(load(springData({{"x", 1}, {"strength", 0}})));
    run(skeleton, 1);
    skeleton.getBones()[0].x = 8;
    run(skeleton, 1);
    const float offset = skeleton.getPhysicsConstraints()[0].xOffset;
    ASSERT_NEAR(offset, -8, 1e-5f);
    skeleton.updateWorldTransform(Physics::None);
    EXPECT_EQ(tail(skeleton).worldX, 8);
    skeleton.update(kFrame);
    skeleton.updateWorldTransform(Physics::Pose);
    EXPECT_NEAR(tail(skeleton).worldX, 8 + offset, 1e-5f);
    EXPECT_EQ(skeleton.getPhysicsConstraints()[0].xOffset, offset);
    skeleton.updateWorldTransform(Physics::Reset);
    EXPECT_EQ(tail(skeleton).worldX, 8);
    skeleton.getBones()[0].x = 9;
    run(skeleton, 1);
    EXPECT_NEAR(skeleton.getPhysicsConstraints()[0].xOffset, -1, 1e-5f) << "from 8, not 0";
}

TEST(SkeletonPhysicsTest, ASpringThatBlowsUpStartsAfresh) {
    // Settings far past any sensible spring overflow the velocities within a few steps:
    // the spring starts again from rest rather than carry infinities into the bone.
    Skeleton skeleton(load(springData({{"x", 1}, {"y", 1}, {"rotate", 1}, {"strength", 3e38}})));
    run(skeleton, 1);
    skeleton.getBones()[0].x = 10;
    for (int frame = 0; frame < 8; ++frame) {
        run(skeleton, 1);
        const Bone& bone = tail(skeleton);
        ASSERT_TRUE(std::isfinite(bone.worldX) && std::isfinite(bone.worldY) &&
                    std::isfinite(bone.a) && std::isfinite(bone.c))
            << "frame " << frame;
    }
}

TEST(SkeletonPhysicsTest, SkinChangesAndExplicitResetsStartAfresh) {
    Skeleton skeleton(
        load(springData({{"x", 1}, {"strength", 0}}, {{"skins", {{{"name", "default"}}}}})));
    const auto offsetAfterAMove = [&skeleton] {
        run(skeleton, 1);
        skeleton.getBones()[0].x += 4;
        run(skeleton, 1);
        return skeleton.getPhysicsConstraints()[0].xOffset;
    };
    ASSERT_NE(offsetAfterAMove(), 0);
    ASSERT_TRUE(skeleton.setSkin("default"));
    EXPECT_EQ(skeleton.getPhysicsConstraints()[0].xOffset, 0);
    ASSERT_NE(offsetAfterAMove(), 0);
    skeleton.resetPhysics();
    EXPECT_EQ(skeleton.getPhysicsConstraints()[0].xOffset, 0);
    EXPECT_TRUE(skeleton.getPhysicsConstraints()[0].reset);
}

// Two springs on the tail and on a second bone, the first with its mix and mass global,
// and the animation "a" of `timelines`.
json twoSprings(const json& timelines) {
    return {{"skeleton", {{"spine", "4.2.43"}}},
            {"bones",
             {{{"name", "root"}},
              {{"name", "tail"}, {"parent", "root"}, {"length", 20}},
              {{"name", "fin"}, {"parent", "root"}, {"length", 20}}}},
            {"physics",
             {{{"name", "global"},
               {"bone", "tail"},
               {"x", 1},
               {"mixGlobal", true},
               {"massGlobal", true}},
              {{"name", "own"}, {"order", 1}, {"bone", "fin"}, {"x", 1}}}},
            {"animations", {{"a", timelines}}}};
}

// The physics settings after posing the animation at a time.
std::vector<PhysicsConstraint> settingsAt(const std::shared_ptr<SkeletonModel>& model, float time) {
    Skeleton skeleton(model);
    applyAnimation(model->animations[0], skeleton, time, 1, true);
    return skeleton.getPhysicsConstraints();
}

TEST(SkeletonPhysicsTest, SkeletonWideKeysReachOnlyGlobalSettings) {
    // "" keys the mix and the mass of every constraint whose setting is global; a
    // constraint's own keys reach it whatever its flags. Mass keys set the inverse.
    const auto model = load(twoSprings(
        {{"physics",
          {{"",
            {{"mix", {{{"time", 0}, {"value", 0.25}}}}, {"mass", {{{"time", 0}, {"value", 4}}}}}},
           {"own",
            {{"strength", {{{"time", 0}, {"value", 10}}, {{"time", 1}, {"value", 30}}}}}}}}}));
    const std::vector<PhysicsConstraint> settings = settingsAt(model, 0.5f);
    EXPECT_FLOAT_EQ(settings[0].mix, 0.25f);
    EXPECT_FLOAT_EQ(settings[0].massInverse, 0.25f);
    EXPECT_FLOAT_EQ(settings[0].strength, 100) << "not keyed";
    EXPECT_FLOAT_EQ(settings[1].mix, 1) << "not global";
    EXPECT_FLOAT_EQ(settings[1].massInverse, 1) << "not global";
    EXPECT_FLOAT_EQ(settings[1].strength, 20);
}

TEST(SkeletonPhysicsTest, ResetKeysRestartTheSpringsTheyName) {
    // The root slides right at 40 per second; the springs trail it. A reset key of "own"
    // at 0.5 restarts only that spring in the frame that passes it; "" at 0.75 restarts
    // both. A looping animation passes its keys again on every loop.
    const auto model = load(twoSprings(
        {{"bones", {{"root", {{"translate", {{{"time", 0}}, {{"time", 1}, {"x", 40}}}}}}}},
         {"physics",
          {{"own", {{"reset", {{{"time", 0.5}}}}}}, {"", {{"reset", {{{"time", 0.75}}}}}}}}}));
    Skeleton skeleton(model);
    AnimationState state(model);
    state.setAnimation(0, 0, true);
    std::vector<std::pair<float, float>> offsets;  // per frame, the two springs' x offsets
    for (int frame = 0; frame < 128; ++frame) {
        state.update(kFrame);
        skeleton.update(kFrame);
        state.apply(skeleton, Physics::Update);
        offsets.emplace_back(skeleton.getPhysicsConstraints()[0].xOffset,
                             skeleton.getPhysicsConstraints()[1].xOffset);
    }
    // Frame n poses time (n + 1) / 64: 0.5 is frame 31, 0.75 frame 47.
    EXPECT_NE(offsets[30].second, 0);
    EXPECT_EQ(offsets[31].second, 0) << "own restarted at 0.5";
    EXPECT_NE(offsets[31].first, 0) << "global not restarted at 0.5";
    EXPECT_NE(offsets[46].first, 0);
    EXPECT_EQ(offsets[47].first, 0) << "every spring restarted at 0.75";
    EXPECT_EQ(offsets[47].second, 0);
    EXPECT_EQ(offsets[64 + 31].second, 0) << "again on the next loop";
    EXPECT_NE(offsets[64 + 30].second, 0);
}

TEST(SkeletonPhysicsTest, InheritKeysSwitchHowAChildTakesItsParentsRotation) {
    // The arm turns 90 degrees; the hand on it inherits the turn until the key at 0.5
    // switches it to not inheriting rotation, and again from the key at 1.
    const auto model =
        load({{"skeleton", {{"spine", "4.2.43"}}},
              {"bones",
               {{{"name", "root"}},
                {{"name", "arm"}, {"parent", "root"}, {"rotation", 90}, {"length", 10}},
                {{"name", "hand"}, {"parent", "arm"}, {"x", 10}}}},
              {"animations",
               {{"a",
                 {{"bones",
                   {{"hand",
                     {{"inherit",
                       {{{"time", 0.5}, {"inherit", "noRotationOrReflection"}},
                        {{"time", 1}}}}}}}}}}}}});
    const struct {
        float time;
        float rotation;
    } cases[] = {{0, 90}, {0.49f, 90}, {0.5f, 0}, {0.9f, 0}, {1, 90}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        Skeleton skeleton(model);
        applyAnimation(model->animations[0], skeleton, c.time, 1, true);
        skeleton.updateWorldTransform();
        const Bone& hand = skeleton.getBones()[2];
        EXPECT_NEAR(std::atan2(hand.c, hand.a) * 180 / 3.14159265f, c.rotation, 1e-3f);
        EXPECT_NEAR(hand.worldY, 10, 1e-4f) << "the position still follows the arm";
        skeleton.setToSetupPose();
        EXPECT_EQ(skeleton.getBones()[2].inherit, Inherit::Normal) << "the setup mode back";
    }
}

}  // namespace
