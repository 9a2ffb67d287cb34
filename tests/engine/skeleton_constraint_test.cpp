// Skeleton constraints: hand-made skeletons of one behaviour each (a two-bone IK leg
// reaching a target, one bone pointing and stretching, a transform constraint following a
// bone, a chain on a path, constraint order, constraint timelines, skin-required parts,
// linked meshes taking their parent's deform keys), with world positions worked out by
// hand; and the invariants that hold for any data: a two-bone chain at mix 1 with the
// target in reach ends on the target, a transform constraint at full mix gives its bone
// the target's world rotation plus the offset.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/skeleton/AnimationState.h"
#include "engine/skeleton/Skeleton.h"
#include "engine/skeleton/SkeletonReader.h"
#include "nlohmann/json.hpp"

namespace {

using nlohmann::json;
using namespace engine::skeleton;

// Builds small skeletons as JSON text, reads them into models, poses them and compares the
// resulting world transforms with expected numbers. The data helpers return json with default
// settings, which a case overwrites before load() turns it into a model for a Skeleton. A still
// pose needs updateWorldTransform() before its bones are read; an animated one goes through
// setAnimation, update and apply on an AnimationState, in that order. Further down, stored files
// are read in JSON and binary form and stepped side by side, and the last test feeds the reader
// broken data and checks the reason it gives.
constexpr float kTolerance = 0.01f;

// The model of JSON skeleton data; fails the test when it does not load.
std::shared_ptr<SkeletonModel> load(const json& data) {
    // The check is an EXPECT because the ASSERT macros need a function returning void. After a
    // failure the null model is therefore still returned, and the caller goes on with it.
    ReadResult result = readJsonSkeleton(data.dump());
    EXPECT_NE(result.model, nullptr) << result.error;
    return result.model;
}

// A bone of a skeleton by name.
const Bone& boneOf(const Skeleton& skeleton, const char* name) {
    // The index is cast to an unsigned type, so a negative one becomes huge and at() throws
    // instead of reading outside the bones. A misspelt name in a test then shows up as an
    // exception.
    return skeleton.getBones().at(static_cast<std::size_t>(skeleton.getModel().findBone(name)));
}

// A bone's world rotation in degrees.
float rotationOf(const Bone& bone) {
    // (a, c) is the bone's x axis in world space, so a positive scale drops out of the angle and a
    // shear of the y axis doesn't touch it. The result jumps from 180 to -180 at the half turn,
    // which is why tests with arbitrary angles compare through angleBetween().
    return std::atan2(bone.c, bone.a) * 180 / 3.14159265f;
}

// The difference of two angles in degrees, in [-180, 180).
float angleBetween(float left, float right) {
    // Subtracts as many whole turns as bring the difference into range. For 179 and -179 the
    // difference is 358, floor(538 / 360) is 1, and the result is -2 rather than 358. A difference
    // of exactly 180 comes out as -180.
    const float difference = left - right;
    return difference - 360 * std::floor((difference + 180) / 360);
}

// The world position of a bone's tip.
std::pair<float, float> tipOf(const Skeleton& skeleton, const char* name) {
    // The tip is the local point (length, 0), so the y axis (b, d) plays no part. The length comes
    // from the model's setup data and isn't changed by a constraint; a stretch shows up through a
    // and c, which carry the scale.
    const Bone& bone = boneOf(skeleton, name);
    const float length = skeleton.getModel()
                             .bones[static_cast<std::size_t>(skeleton.getModel().findBone(name))]
                             .length;
    return {bone.a * length + bone.worldX, bone.c * length + bone.worldY};
}

// A leg: a thigh pointing down from the root, a shin below it, both 50 long, and a
// target bone at (0, -60), solved by a two-bone IK constraint.
json legData(const json& ik) {
    // The case's settings are merged in last, so they win over the defaults here. The shin's x of
    // 50 equals the thigh's length, which puts the knee at the thigh's tip. Keep the order of the
    // bones: other tests move the goal by writing to bones[3].
    json constraint = {{"name", "leg"}, {"bones", {"thigh", "shin"}}, {"target", "goal"}};
    constraint.update(ik);
    return {{"skeleton", {{"spine", "4.0.64"}}},
            {"bones",
             {{{"name", "root"}},
              {{"name", "thigh"}, {"parent", "root"}, {"rotation", -90}, {"length", 50}},
              {{"name", "shin"}, {"parent", "thigh"}, {"x", 50}, {"length", 50}},
              {{"name", "goal"}, {"parent", "root"}, {"x", 0}, {"y", -60}}}},
            {"ik", {constraint}}};
}

TEST(SkeletonConstraintTest, TwoBoneIkBendsTheLegOntoItsTarget) {
    // Thigh and shin of 50 reach (0, -60): the knee lies 40 to the side and 30 down,
    // the side chosen by the bend direction; at mix 0.5 the thigh turns half way from
    // straight down (-90) to its solved rotation.
    struct Case {
        const char* name;
        json ik;
        float kneeX, kneeY, thighRotation;
    };
    // The goal is 60 away, so half of that, 30, and a thigh of 50 give the knee's sideways
    // distance: sqrt(50 * 50 - 30 * 30) = 40. The thigh leaves the straight line by acos(30 / 50)
    // = 53.13 degrees, to -143.13 or -36.87 depending on the bend. Half mix takes half of that
    // turn: -90 - 26.565 = -116.565.
    const Case cases[] = {
        {"bend positive", json::object(), -40, -30, -143.13f},
        {"bend negative", {{"bendPositive", false}}, 40, -30, -36.87f},
        {"half mix",
         {{"mix", 0.5}},
         50 * std::cos(-116.565f * 3.14159265f / 180),
         50 * std::sin(-116.565f * 3.14159265f / 180),
         -116.565f},
    };
    for (const Case& c : cases) {
        Skeleton skeleton(load(legData(c.ik)));
        skeleton.updateWorldTransform();
        const Bone& shin = boneOf(skeleton, "shin");
        EXPECT_NEAR(shin.worldX, c.kneeX, kTolerance) << c.name;
        EXPECT_NEAR(shin.worldY, c.kneeY, kTolerance) << c.name;
        // The angle difference is compared with 0 instead of comparing the two angles, so a
        // rotation reported a whole turn away from the expected one still counts as equal.
        EXPECT_NEAR(angleBetween(rotationOf(boneOf(skeleton, "thigh")), c.thighRotation), 0,
                    kTolerance)
            << c.name;
        // The tip lands on the goal just at full mix, which the first two cases have by default.
        // At half mix the leg stops part way between its setup pose and the solution, so its tip
        // is not checked.
        if (c.ik.empty() || c.ik.contains("bendPositive")) {
            const auto [x, y] = tipOf(skeleton, "shin");
            EXPECT_NEAR(x, 0, kTolerance) << c.name;
            EXPECT_NEAR(y, -60, kTolerance) << c.name;
        }
    }
}

TEST(SkeletonConstraintTest, TwoBoneIkStretchesOrSoftensOutOfReach) {
    // The goal 120 below: stretched, the thigh scales by 1.2 and the straight leg ends on
    // the goal; without stretch the leg points straight at it and ends at 100.
    json stretched = legData({{"stretch", true}});
    // The straight leg is 100 long and the goal 120 away, hence the factor 120 / 100 = 1.2. The
    // thigh carries the scale and the shin inherits it: the knee lies at 60 and the shin adds
    // another 60.
    stretched["bones"][3]["y"] = -120;
    Skeleton stretch(load(stretched));
    stretch.updateWorldTransform();
    EXPECT_NEAR(tipOf(stretch, "shin").second, -120, kTolerance);
    EXPECT_NEAR(boneOf(stretch, "thigh").applied.scaleX, 1.2f, kTolerance);

    json straight = legData(json::object());
    straight["bones"][3]["y"] = -120;
    Skeleton rigid(load(straight));
    rigid.updateWorldTransform();
    EXPECT_NEAR(tipOf(rigid, "shin").first, 0, kTolerance);
    EXPECT_NEAR(tipOf(rigid, "shin").second, -100, kTolerance);

    // Softness 20: a goal at full reach (100) is eased back to a bent leg that reaches
    // 90 + 20 * (1 - 0.25) = 95.
    json soft = legData({{"softness", 20}});
    // Softness starts to act 20 short of full reach, at 80. The goal lies 20 beyond that, half of
    // twice the softness, and the square of that half, 0.25, is what the reach loses: 80 + 20 * (1
    // - 0.25) = 95. The tip thus stops 5 short of the goal.
    soft["bones"][3]["y"] = -100;
    Skeleton eased(load(soft));
    eased.updateWorldTransform();
    EXPECT_NEAR(tipOf(eased, "shin").second, -95, kTolerance);
}

TEST(SkeletonConstraintTest, OneBoneIkPointsCompressesAndStretches) {
    struct Case {
        const char* name;
        json ik;
        float goalX, goalY;
        float rotation, scaleX;
    };
    // The arm starts at (10, 0) and is 20 long, so the expected scale is the distance to the goal
    // divided by 20. A goal at (10, 40) is 40 away and gives 2 with stretch but 1 without; the
    // goal at (0, 0) is 10 behind the arm, giving 180 degrees and 0.5 with compress; (50, 0) is 40
    // away and gives 2 on both axes when uniform.
    const Case cases[] = {
        {"points up", json::object(), 10, 30, 90, 1},
        {"stretches to a far goal", {{"stretch", true}}, 10, 40, 90, 2},
        {"keeps length for a far goal", json::object(), 10, 40, 90, 1},
        {"compresses to a near goal", {{"compress", true}}, 0, 0, 180, 0.5f},
        {"stretches uniformly", {{"stretch", true}, {"uniform", true}}, 50, 0, 0, 2},
        // The root turned 90: the arm starts at (0, 10), the goal lies at (30, 10).
        {"ignoring the parent's turn", {{"turned", true}}, 10, -30, 0, 1},
    };
    for (const Case& c : cases) {
        const bool turned = c.ik.contains("turned");
        json ik = {{"name", "aim"}, {"bones", {"arm"}}, {"target", "goal"}};
        ik.update(c.ik);
        // "turned" is a switch for this test and not a constraint setting. The merge above copied
        // it into the constraint, so it is taken out again before the data reaches the reader.
        ik.erase("turned");
        json armData = {{"name", "arm"}, {"parent", "root"}, {"x", 10}, {"length", 20}};
        if (turned) {
            // In this mode the arm doesn't take on the root's 90 degree turn, while its position
            // still does: (10, 0) becomes (0, 10) in the world and the goal (10, -30) becomes (30,
            // 10). The solver has to allow for this, or the arm would not end at world rotation 0.
            armData["transform"] = "noRotationOrReflection";
        }
        const json data = {
            {"bones",
             {{{"name", "root"}, {"rotation", turned ? 90 : 0}},
              armData,
              {{"name", "goal"}, {"parent", "root"}, {"x", c.goalX}, {"y", c.goalY}}}},
            {"ik", {ik}}};
        Skeleton skeleton(load(data));
        skeleton.updateWorldTransform();
        const Bone& arm = boneOf(skeleton, "arm");
        EXPECT_NEAR(angleBetween(rotationOf(arm), c.rotation), 0, kTolerance) << c.name;
        EXPECT_NEAR(arm.applied.scaleX, c.scaleX, kTolerance) << c.name;
        // Stretching along the bone must leave its thickness alone. ScaleY follows scaleX in the
        // uniform case and stays 1 in the others, including the one that compresses.
        EXPECT_NEAR(arm.applied.scaleY, c.ik.contains("uniform") ? c.scaleX : 1, kTolerance)
            << c.name;
    }
}

// A follower bone at (0, 0) and a leader bone turned 30 degrees at (100, 50) under a root
// turned 0, with a transform constraint of the given settings.
json followerData(const json& settings) {
    // The follower's own 5 degrees tell absolute from relative: an absolute copy ends at 30, a
    // relative one at 5 + 30 = 35. The leader's scaleX of 2 likewise shows whether scale is copied
    // and whether a world offset is measured along the leader's scaled axis.
    json constraint = {{"name", "follow"}, {"bones", {"follower"}}, {"target", "leader"}};
    constraint.update(settings);
    return {{"bones",
             {{{"name", "root"}},
              {{"name", "follower"}, {"parent", "root"}, {"rotation", 5}},
              {{"name", "leader"},
               {"parent", "root"},
               {"x", 100},
               {"y", 50},
               {"rotation", 30},
               {"scaleX", 2}}}},
            {"transform", {constraint}}};
}

TEST(SkeletonConstraintTest, TransformConstraintFollowsItsTarget) {
    struct Case {
        const char* name;
        json settings;
        float x, y, rotation, scaleX;
    };
    // Offsets: 10 degrees and 5 along the leader's x axis, which is twice as long and
    // turned 30 degrees: (100 + 10 cos 30, 50 + 10 sin 30).
    const json offsets = {{"rotation", 10}, {"x", 5}};
    json half = offsets;
    // Each mixed value lies half way from the follower's own to the target's: x from 0 to 108.66
    // gives 54.33, rotation from 5 to 40 gives 22.5. mixY is not given, yet y is expected at 27.5,
    // half of 55, so it has to take its value from mixX. Scale is switched off and stays 1.
    half.update({{"mixRotate", 0.5}, {"mixX", 0.5}, {"mixScaleX", 0}});
    // In world space the offset x of 5 runs along the leader's axis, doubled and turned: 10 * cos
    // 30 = 8.66 and 10 * sin 30 = 5. In local space it is added as it is, so x is 100 + 5 = 105
    // and y stays 50.
    const Case cases[] = {
        {"world, absolute", offsets, 108.660f, 55, 40, 2},
        {"world, half mix", half, 54.330f, 27.5f, 22.5f, 1},
        {"world, older mix names",
         {{"rotateMix", 1}, {"translateMix", 0}, {"scaleMix", 0}},
         0,
         0,
         30,
         1},
        {"world, relative",
         {{"relative", true}, {"translateMix", 0}, {"scaleMix", 0}},
         0,
         0,
         35,
         1},
        {"local, absolute", {{"local", true}, {"x", 5}}, 105, 50, 30, 2},
        {"local, relative", {{"local", true}, {"relative", true}, {"scaleMix", 0}}, 100, 50, 35, 1},
    };
    for (const Case& c : cases) {
        Skeleton skeleton(load(followerData(c.settings)));
        skeleton.updateWorldTransform();
        const Bone& follower = boneOf(skeleton, "follower");
        EXPECT_NEAR(follower.worldX, c.x, kTolerance) << c.name;
        EXPECT_NEAR(follower.worldY, c.y, kTolerance) << c.name;
        EXPECT_NEAR(angleBetween(rotationOf(follower), c.rotation), 0, kTolerance) << c.name;
        // The length of the world x axis is the scale along the bone, whatever its rotation. The
        // root isn't scaled, so the value can be compared directly with the leader's scaleX.
        EXPECT_NEAR(std::hypot(follower.a, follower.c), c.scaleX, kTolerance) << c.name;
    }
}

// Three bones of 20 in a chain pointing up, and a path slot: a straight open path from
// (0, 0) to (100, 0) or a closed square of side 100.
json pathData(const json& constraint, bool square) {
    // Curve handles at one and two thirds of a side make the Bezier curve run at an even speed.
    // The expected points can therefore be worked out as plain distances along straight lines.
    const float third = 100.0f / 3;
    // Vertices come in threes: the handle before a point, the point, and the handle after it. The
    // open line has two points and so six vertices; its outer handles, at -10 and 110, lie beyond
    // the ends.
    const json line = {-10, 0, 0, 0, third, 0, 2 * third, 0, 100, 0, 110, 0};
    const json box = {0,         third, 0,     0,     third, 0,         2 * third, 0,
                      100,       0,     100,   third, 100,   2 * third, 100,       100,
                      2 * third, 100,   third, 100,   0,     100,       0,         2 * third};
    // The lengths are running totals at the end of each curve, not the length of each side. The
    // square therefore lists 100, 200, 300, 400, and its last entry is the whole way round.
    json path = {{"type", "path"},
                 {"closed", square},
                 {"vertexCount", square ? 12 : 6},
                 {"vertices", square ? box : line},
                 {"lengths", square ? json{100, 200, 300, 400} : json{100}}};
    json data = {{"bones",
                  {{{"name", "root"}},
                   {{"name", "b1"}, {"parent", "root"}, {"rotation", 90}, {"length", 20}},
                   {{"name", "b2"}, {"parent", "b1"}, {"x", 20}, {"length", 20}},
                   {{"name", "b3"}, {"parent", "b2"}, {"x", 20}, {"length", 20}}}},
                 {"slots", {{{"name", "track"}, {"bone", "root"}, {"attachment", "track"}}}},
                 {"skins", {{"default", {{"track", {{"track", path}}}}}}}};
    json settings = {{"name", "along"}, {"bones", {"b1", "b2", "b3"}}, {"target", "track"}};
    settings.update(constraint);
    data["path"] = {settings};
    return data;
}

TEST(SkeletonConstraintTest, PathConstraintPlacesAChainAlongThePath) {
    struct Case {
        const char* name;
        json constraint;
        bool square;
        float x[3], y[3], rotation[3];
    };
    // Positions are a share of the path's length unless the mode is fixed: 0.1 of the line is 10,
    // and 1.05 of the square is 420, which wraps to 20. With a spacing of 100 the next points are
    // at 120 and 220, which are (100, 20) and (80, 100). An open path goes on straight past its
    // end, so 120 along the line is x = 120. In the last case the bones turn half way from 90 to
    // the offset of 20, giving 55.
    const Case cases[] = {
        {"chain, by length",
         {{"position", 0.1}, {"rotateMode", "chain"}},
         false,
         {10, 30, 50},
         {0, 0, 0},
         {0, 0, 0}},
        {"tangent, fixed spacing",
         {{"positionMode", "fixed"}, {"position", 5}, {"spacingMode", "fixed"}, {"spacing", 30}},
         false,
         {5, 35, 65},
         {0, 0, 0},
         {0, 0, 0}},
        {"percent spacing, past the open end",
         {{"position", 0.6}, {"spacingMode", "percent"}, {"spacing", 0.3}},
         false,
         {60, 90, 120},
         {0, 0, 0},
         {0, 0, 0}},
        // Three bones of 20 share the 400 of the square equally: 0, 133.3 and 266.7 along.
        {"proportional spacing over the square",
         {{"position", 0}, {"spacingMode", "proportional"}},
         true,
         {0, 100, 33.333f},
         {0, 33.333f, 100},
         {0, 90, 180}},
        {"closed square wraps round",
         {{"position", 1.05}, {"spacingMode", "fixed"}, {"spacing", 100}},
         true,
         {20, 100, 80},
         {0, 20, 100},
         {0, 90, 180}},
        {"rotation offset and half rotate mix",
         {{"position", 0.1}, {"rotation", 20}, {"mixRotate", 0.5}},
         false,
         {10, 30, 50},
         {0, 0, 0},
         {55, 55, 55}},
    };
    for (const Case& c : cases) {
        Skeleton skeleton(load(pathData(c.constraint, c.square)));
        skeleton.updateWorldTransform();
        const char* names[] = {"b1", "b2", "b3"};
        for (int i = 0; i < 3; ++i) {
            const Bone& bone = boneOf(skeleton, names[i]);
            EXPECT_NEAR(bone.worldX, c.x[i], 0.05f) << c.name << " " << names[i];
            EXPECT_NEAR(bone.worldY, c.y[i], 0.05f) << c.name << " " << names[i];
            EXPECT_NEAR(angleBetween(rotationOf(bone), c.rotation[i]), 0, 0.05f)
                << c.name << " " << names[i];
        }
    }
}

TEST(SkeletonConstraintTest, ChainScaleStretchesBonesToTheNextPoint) {
    // The points are 30 apart but the bones are 20 long, so each bone has to scale by 1.5 to reach
    // the next point. Without the scale b1 would end at 20 instead of 30, and b3, which starts at
    // 60, at 80 instead of 90.
    Skeleton skeleton(load(pathData(
        {{"position", 0}, {"spacingMode", "fixed"}, {"spacing", 30}, {"rotateMode", "chainScale"}},
        false)));
    skeleton.updateWorldTransform();
    EXPECT_NEAR(boneOf(skeleton, "b2").worldX, 30, 0.05f);
    EXPECT_NEAR(tipOf(skeleton, "b1").first, 30, 0.05f);
    EXPECT_NEAR(tipOf(skeleton, "b3").first, 90, 0.05f);
}

// An arm turned by IK to point at a goal straight up, and a follower copying the arm's
// world rotation through a transform constraint, in the given orders.
json orderData(int ikOrder, int transformOrder) {
    // The arm starts at rotation 0 and the IK turns it to 90, so the follower's rotation tells
    // which constraint ran first. The two lists stand in the same place in the data for either
    // order, leaving the "order" fields to decide. The other mixes are 0 so that rotation is the
    // one thing copied.
    return {{"bones",
             {{{"name", "root"}},
              {{"name", "arm"}, {"parent", "root"}, {"length", 10}},
              {{"name", "goal"}, {"parent", "root"}, {"y", 50}},
              {{"name", "follower"}, {"parent", "root"}, {"x", 30}}}},
            {"ik", {{{"name", "aim"}, {"order", ikOrder}, {"bones", {"arm"}}, {"target", "goal"}}}},
            {"transform",
             {{{"name", "copy"},
               {"order", transformOrder},
               {"bones", {"follower"}},
               {"target", "arm"},
               {"translateMix", 0},
               {"scaleMix", 0},
               {"shearMix", 0}}}}};
}

TEST(SkeletonConstraintTest, ConstraintsApplyInTheDataOrder) {
    Skeleton ikFirst(load(orderData(0, 1)));
    ikFirst.updateWorldTransform();
    EXPECT_NEAR(rotationOf(boneOf(ikFirst, "follower")), 90, kTolerance);
    // The follower copies the arm before the IK has turned it and keeps 0. The arm must still
    // reach 90, which shows that the IK ran after the copy and was not dropped.
    Skeleton copyFirst(load(orderData(1, 0)));
    copyFirst.updateWorldTransform();
    EXPECT_NEAR(rotationOf(boneOf(copyFirst, "follower")), 0, kTolerance);
    EXPECT_NEAR(rotationOf(boneOf(copyFirst, "arm")), 90, kTolerance);
}

TEST(SkeletonConstraintTest, ConstraintTimelinesKeyMixesAndSwitches) {
    // Version 4: the IK mix goes 0 -> 1 over a second and the bend flips at 1 s; version
    // 3: the transform's rotate mix goes 0 -> 1 the same way.
    json leg = legData({{"mix", 0}});
    // The mix is interpolated between the two keys, but the bend direction is a switch and holds
    // its value until the next key's time. That is why it is checked both at 0.5 s, still 1, and
    // at 1 s, when it has become -1.
    leg["animations"]["reach"]["ik"]["leg"] = {{{"time", 0}, {"mix", 0}},
                                               {{"time", 1}, {"mix", 1}, {"bendPositive", false}}};
    auto model = load(leg);
    Skeleton skeleton(model);
    AnimationState state(model);
    state.setAnimation(0, model->findAnimation("reach"), false);
    // update() moves the time on and apply() poses the skeleton for that time. The bones are read
    // straight afterwards with no call to updateWorldTransform(), so the test relies on apply()
    // leaving the world transforms up to date.
    state.update(0.5f);
    state.apply(skeleton);
    EXPECT_NEAR(skeleton.getIkConstraints()[0].mix, 0.5f, kTolerance);
    EXPECT_EQ(skeleton.getIkConstraints()[0].bendDirection, 1);
    // At mix 0.5 the thigh has gone half way from -90 to -143.13, to about -116.57. This is still
    // the side of the positive bend; at 1 s the knee is expected on the other side, at x = 40.
    EXPECT_NEAR(rotationOf(boneOf(skeleton, "thigh")), -90 + (-143.13f + 90) / 2, kTolerance);
    state.update(0.5f);
    state.apply(skeleton);
    EXPECT_EQ(skeleton.getIkConstraints()[0].bendDirection, -1);
    EXPECT_NEAR(boneOf(skeleton, "shin").worldX, 40, kTolerance);

    json follower = followerData({{"rotateMix", 0}, {"translateMix", 0}, {"scaleMix", 0}});
    follower["skeleton"] = {{"spine", "3.8.99"}};
    follower["animations"]["turn"]["transform"]["follow"] = {
        {{"time", 0}, {"rotateMix", 0}, {"translateMix", 0}, {"scaleMix", 0}},
        {{"time", 1}, {"rotateMix", 1}, {"translateMix", 0}, {"scaleMix", 0}}};
    auto older = load(follower);
    Skeleton turned(older);
    AnimationState turning(older);
    // The second argument is the animation's index, and "turn" is the sole animation in this data.
    // At half a second the rotate mix is 0.5, half way from the follower's own 5 degrees to the
    // leader's 30: 17.5.
    turning.setAnimation(0, 0, false);
    turning.update(0.5f);
    turning.apply(turned);
    EXPECT_NEAR(rotationOf(boneOf(turned, "follower")), 17.5f, kTolerance);
}

TEST(SkeletonConstraintTest, PathTimelinesMoveTheChain) {
    json data = pathData({{"position", 0}, {"rotateMode", "chain"}}, false);
    // The position is keyed as a share of the path's length. Half way between 0 and 0.4 is 0.2,
    // and on the line of 100 this puts the first bone at x = 20.
    data["animations"]["slide"]["path"]["along"]["position"] = {{{"time", 0}, {"value", 0}},
                                                                {{"time", 1}, {"value", 0.4}}};
    auto model = load(data);
    Skeleton skeleton(model);
    AnimationState state(model);
    state.setAnimation(0, 0, false);
    state.update(0.5f);
    state.apply(skeleton);
    EXPECT_NEAR(boneOf(skeleton, "b1").worldX, 20, 0.05f);
}

TEST(SkeletonConstraintTest, SkinRequiredBonesAndConstraintsFollowTheSkin) {
    // Marks the follower bone and the IK constraint as needing a skin that lists them. The indices
    // rely on the order in orderData(): bone 3 is the follower, and the IK list has one entry.
    json data = orderData(0, 1);
    data["bones"][3]["skin"] = true;
    data["ik"][0]["skin"] = true;
    data["skins"] = {{{"name", "default"}},
                     {{"name", "full"}, {"bones", {"follower"}}, {"ik", {"aim"}}}};
    Skeleton skeleton(load(data));
    skeleton.updateWorldTransform();
    EXPECT_FALSE(boneOf(skeleton, "follower").active);
    EXPECT_FALSE(skeleton.getIkConstraints()[0].active);
    EXPECT_NEAR(rotationOf(boneOf(skeleton, "arm")), 0, kTolerance);
    // The default skin lists neither part, so both start inactive and the arm stays at 0. Changing
    // the skin is followed by a new updateWorldTransform(), because the checks read world
    // rotations that depend on the newly active parts.
    ASSERT_TRUE(skeleton.setSkin("full"));
    skeleton.updateWorldTransform();
    EXPECT_TRUE(boneOf(skeleton, "follower").active);
    EXPECT_NEAR(rotationOf(boneOf(skeleton, "arm")), 90, kTolerance);
    EXPECT_NEAR(rotationOf(boneOf(skeleton, "follower")), 90, kTolerance);
}

TEST(SkeletonConstraintTest, LinkedMeshesTakeTheirParentsDeformKeysWhenTheDataSaysSo) {
    // The slot shows "copy" while the deform key belongs to "shape". The key can therefore reach
    // the slot just through the link, and the "timelines" flag decides whether it does.
    for (const bool inherits : {true, false}) {
        const json mesh = {{"type", "mesh"},
                           {"uvs", {0, 0, 1, 0, 0, 1}},
                           {"triangles", {0, 1, 2}},
                           {"vertices", {0, 0, 10, 0, 0, 10}},
                           {"hull", 3}};
        const json linked = {{"type", "linkedmesh"}, {"parent", "shape"}, {"timelines", inherits}};
        json data = {{"skeleton", {{"spine", "4.0.64"}}},
                     {"bones", {{{"name", "root"}}}},
                     {"slots", {{{"name", "patch"}, {"bone", "root"}, {"attachment", "copy"}}}}};
        data["skins"] = {{{"name", "default"}}};
        data["skins"][0]["attachments"]["patch"] = {{"shape", mesh}, {"copy", linked}};
        // An offset of 2 skips the first vertex's x and y, so the 5 is added to the second
        // vertex's x: 10 + 5 = 15. Without the inherited key it stays 10, and that value is
        // vertices[2] in the check below.
        data["animations"]["bulge"]["attachments"]["default"]["patch"]["shape"]["deform"] = {
            {{"time", 0}, {"offset", 2}, {"vertices", {5, 0}}}};
        auto model = load(data);
        Skeleton skeleton(model);
        AnimationState state(model);
        state.setAnimation(0, 0, false);
        state.update(0);
        state.apply(skeleton);
        std::vector<float> vertices;
        skeleton.computeWorldVertices(0, vertices);
        ASSERT_EQ(vertices.size(), 6u);
        EXPECT_FLOAT_EQ(vertices[2], inherits ? 15 : 10) << inherits;
    }
}
// Random uniformly scaled two-bone chains under a turned root, with targets in reach.
TEST(SkeletonConstraintTest, InvariantsHoldForAnyData) {
    // The fixed seed makes a failing trial repeat on the next run. The draws are shared by all the
    // trials in sequence, so adding or moving one changes the data of what follows it. The
    // standard leaves the distribution's method open, so another library may produce other
    // skeletons.
    std::mt19937 random(29);
    std::uniform_real_distribution<float> unit(0, 1);
    for (int trial = 0; trial < 200; ++trial) {
        const float first = 10 + 40 * unit(random);
        const float second = 10 + 40 * unit(random);
        const float scale = 0.5f + unit(random);
        const float reach = (std::fabs(first - second) + 0.05f * (first + second)) +
                            unit(random) * 0.9f * (first + second - std::fabs(first - second));
        // The goal is placed in the root's space around (5, 0), where the thigh starts, so that
        // reach is measured from the hip. The root's turn and scale then apply to leg and goal
        // alike.
        const float angle = 360 * unit(random);
        // The root scales x and y equally, which keeps angles and the proportions of the leg
        // intact. The follower hangs from the thigh, which the IK turns; order 1 puts the copy
        // after that, so that the follower's world rotation is set with its parent already in its
        // final place.
        const json data = {
            {"bones",
             {{{"name", "root"},
               {"rotation", 360 * unit(random)},
               {"scaleX", scale},
               {"scaleY", scale}},
              {{"name", "thigh"},
               {"parent", "root"},
               {"x", 5},
               {"rotation", 360 * unit(random)},
               {"length", first}},
              {{"name", "shin"},
               {"parent", "thigh"},
               {"x", first},
               {"rotation", 360 * unit(random)},
               {"length", second}},
              {{"name", "goal"},
               {"parent", "root"},
               {"x", 5 + reach * std::cos(angle * 3.14159265f / 180)},
               {"y", reach * std::sin(angle * 3.14159265f / 180)}},
              {{"name", "leader"},
               {"parent", "root"},
               {"rotation", 360 * unit(random)},
               {"scaleX", 0.5 + unit(random)},
               {"shearY", 40 * unit(random) - 20}},
              {{"name", "follower"}, {"parent", "thigh"}, {"rotation", 360 * unit(random)}}}},
            {"ik",
             {{{"name", "leg"},
               {"bones", {"thigh", "shin"}},
               {"target", "goal"},
               {"bendPositive", unit(random) < 0.5f}}}},
            {"transform",
             {{{"name", "copy"},
               {"order", 1},
               {"bones", {"follower"}},
               {"target", "leader"},
               {"rotation", 90 * unit(random)}}}}};
        auto model = load(data);
        Skeleton skeleton(model);
        skeleton.updateWorldTransform();
        const auto [x, y] = tipOf(skeleton, "shin");
        const Bone& goal = boneOf(skeleton, "goal");
        EXPECT_NEAR(x, goal.worldX, 0.02f) << "trial " << trial;
        EXPECT_NEAR(y, goal.worldY, 0.02f) << "trial " << trial;
        // The offset is read back from the model instead of being kept from the random draw. The
        // leader's shearY changes its y axis alone, so it does not disturb the rotations compared
        // here, which are taken from the x axes.
        const float offset = model->transformConstraints[0].offsetRotation;
        EXPECT_NEAR(angleBetween(rotationOf(boneOf(skeleton, "follower")),
                                 rotationOf(boneOf(skeleton, "leader")) + offset),
                    0, 0.02f)
            << "trial " << trial;
    }
}

// The bytes of a file of the skeleton test data.
std::vector<std::uint8_t> dataBytes(const std::string& name) {
    // Binary mode keeps the bytes as they are on platforms that translate line ends. A file that
    // can't be opened gives an empty vector instead of an error here, so the failure surfaces in
    // the checks on what the reader returns.
    std::ifstream file(std::string(PLAYDOCK_TEST_DATA_DIR) + "/skeleton/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Expects two skeletons' physics springs to have the same settings and state.
void expectSameSprings(const Skeleton& left, const Skeleton& right, const std::string& form) {
    // The sizes have to match before the loop, which uses one index for both lists. A failed
    // ASSERT leaves this helper alone; the calling function carries on with its next check.
    ASSERT_EQ(left.getPhysicsConstraints().size(), right.getPhysicsConstraints().size()) << form;
    for (std::size_t i = 0; i < left.getPhysicsConstraints().size(); ++i) {
        const PhysicsConstraint& a = left.getPhysicsConstraints()[i];
        const PhysicsConstraint& b = right.getPhysicsConstraints()[i];
        const float pairs[][2] = {{a.mix, b.mix},
                                  {a.massInverse, b.massInverse},
                                  {a.wind, b.wind},
                                  {a.xOffset, b.xOffset},
                                  {a.yOffset, b.yOffset},
                                  {a.rotateOffset, b.rotateOffset},
                                  {a.scaleOffset, b.scaleOffset}};
        for (const auto& pair : pairs) {
            EXPECT_NEAR(pair[0], pair[1], 1e-3f) << form << ", physics constraint " << i;
        }
    }
}

// Poses two models through their animations in every skin, frame by frame at 60 Hz with
// physics simulated, and expects the same bones, constraint settings, springs and slot
// frames at a few of the frames.
void expectSamePoses(const std::shared_ptr<SkeletonModel>& json,
                     const std::shared_ptr<SkeletonModel>& binary, const std::string& form) {
    ASSERT_NE(binary, nullptr) << form;
    ASSERT_EQ(json->animations.size(), binary->animations.size()) << form;
    for (const Skin& skin : json->skins) {
        for (std::size_t animation = 0; animation < json->animations.size(); ++animation) {
            // New skeletons and states are made for each pair of skin and animation, so springs
            // and timelines from one run can't leak into the next. Both sides use the JSON model's
            // skin name and animation index, which requires the binary model to hold its
            // animations in the same order.
            Skeleton left(json);
            Skeleton right(binary);
            left.setSkin(skin.name);
            right.setSkin(skin.name);
            AnimationState leftState(json);
            AnimationState rightState(binary);
            leftState.setAnimation(0, static_cast<int>(animation), true);
            rightState.setAnimation(0, static_cast<int>(animation), true);
            // Frame 0 takes a step of 0 and shows the pose at the very start. The 48 steps after
            // it cover 0.8 s, and the comparison happens at frames 0, 12, 24, 36 and 48, or every
            // 0.2 s.
            for (int frame = 0; frame <= 48; ++frame) {
                const float step = frame == 0 ? 0.0f : 1.0f / 60;
                leftState.update(step);
                rightState.update(step);
                // State and skeleton are given the same step before apply() runs with physics. The
                // frames that are not compared still have to be simulated, since a spring's state
                // builds on the frame before it.
                left.update(step);
                right.update(step);
                leftState.apply(left, Physics::Update);
                rightState.apply(right, Physics::Update);
                if (frame % 12 != 0) {
                    continue;
                }
                expectSameSprings(left, right, form);
                for (std::size_t bone = 0; bone < json->bones.size(); ++bone) {
                    const Bone& a = left.getBones()[bone];
                    const Bone& b = right.getBones()[bone];
                    const std::string where = form + ", bone " + json->bones[bone].name;
                    EXPECT_NEAR(a.worldX, b.worldX, 1e-3f) << where;
                    EXPECT_NEAR(a.worldY, b.worldY, 1e-3f) << where;
                    EXPECT_NEAR(a.a, b.a, 1e-4f) << where;
                    EXPECT_NEAR(a.d, b.d, 1e-4f) << where;
                }
                for (std::size_t slot = 0; slot < json->slots.size(); ++slot) {
                    EXPECT_EQ(left.getSlots()[slot].sequenceIndex,
                              right.getSlots()[slot].sequenceIndex)
                        << form;
                }
                EXPECT_EQ(left.getIkConstraints().size(), right.getIkConstraints().size()) << form;
                for (std::size_t i = 0; i < left.getIkConstraints().size(); ++i) {
                    EXPECT_NEAR(left.getIkConstraints()[i].mix, right.getIkConstraints()[i].mix,
                                1e-4f)
                        << form;
                    EXPECT_EQ(left.getIkConstraints()[i].bendDirection,
                              right.getIkConstraints()[i].bendDirection)
                        << form;
                }
            }
        }
    }
}

TEST(SkeletonConstraintTest, BinaryDataOfEveryLayoutPosesAsItsJson) {
    // Constraints, their timelines, skin-required parts, a closed path and clipping in
    // the 3.8, 4.0, 4.1 and 4.2 layouts; image sequences and their keys in 4.1 and 4.2.
    struct Form {
        const char* json;
        const char* binary;
    };
    // Each binary file is paired with the JSON that poses alike. The three newer constraint files
    // share one JSON text, so a difference in how one layout is read shows up against the same
    // reference.
    const Form forms[] = {{"constraints-v3.json", "constraints.skel"},
                          {"constraints-v4.json", "constraints-v4.skel"},
                          {"constraints-v4.json", "constraints-v41.skel"},
                          {"constraints-v4.json", "constraints-v42.skel"},
                          {"sequence-v41.json", "sequence-v41.skel"},
                          {"sequence-v41.json", "sequence-v42.skel"},
                          {"physics-v42.json", "physics-v42.skel"}};
    for (const Form& form : forms) {
        const std::vector<std::uint8_t> text = dataBytes(form.json);
        // The view points into the vector of bytes without copying them, so the vector has to stay
        // alive until the reader returns. The byte count is passed along because the data has no
        // terminating zero.
        const ReadResult json = readJsonSkeleton(
            std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
        ASSERT_NE(json.model, nullptr) << form.json << ": " << json.error;
        const ReadResult binary = readBinarySkeleton(dataBytes(form.binary));
        ASSERT_EQ(binary.error, "") << form.binary;
        expectSamePoses(json.model, binary.model, form.binary);
        EXPECT_EQ(json.model->pathConstraints.size(), binary.model->pathConstraints.size());
    }
}

// The model of a shipped skeleton data file, JSON or binary, at a scale.
std::shared_ptr<SkeletonModel> loadFile(const std::string& name, float scale) {
    const std::vector<std::uint8_t> bytes = dataBytes(name);
    // The file name's ending picks the reader, and the same scale goes to both, so the caller can
    // compare the two models field by field.
    const ReadResult result =
        name.ends_with(".json")
            ? readJsonSkeleton(
                  std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                  scale)
            : readBinarySkeleton(bytes, scale);
    EXPECT_NE(result.model, nullptr) << name << ": " << result.error;
    return result.model;
}

TEST(SkeletonConstraintTest, PhysicsConstraintsReadAlikeFromJsonAndBinary) {
    // The JSON's physics settings (one constraint at the defaults, one with every setting
    // given), the reference scale and a slot in an editor folder, from both forms of the
    // 4.2 data at two scales.
    using P = PhysicsConstraintData;
    // Each entry pairs a pointer to a member with its name. One loop can then compare the field in
    // both models and name it when it differs; a new number setting needs one more line here to be
    // covered.
    const std::pair<float P::*, const char*> numbers[] = {{&P::x, "x"},
                                                          {&P::y, "y"},
                                                          {&P::rotate, "rotate"},
                                                          {&P::scaleX, "scaleX"},
                                                          {&P::shearX, "shearX"},
                                                          {&P::limit, "limit"},
                                                          {&P::step, "step"},
                                                          {&P::inertia, "inertia"},
                                                          {&P::strength, "strength"},
                                                          {&P::damping, "damping"},
                                                          {&P::massInverse, "massInverse"},
                                                          {&P::wind, "wind"},
                                                          {&P::gravity, "gravity"},
                                                          {&P::mix, "mix"}};
    const std::pair<bool P::*, const char*> switches[] = {{&P::skinRequired, "skin"},
                                                          {&P::inertiaGlobal, "inertiaGlobal"},
                                                          {&P::strengthGlobal, "strengthGlobal"},
                                                          {&P::dampingGlobal, "dampingGlobal"},
                                                          {&P::massGlobal, "massGlobal"},
                                                          {&P::windGlobal, "windGlobal"},
                                                          {&P::gravityGlobal, "gravityGlobal"},
                                                          {&P::mixGlobal, "mixGlobal"}};
    for (const float scale : {1.0f, 2.0f}) {
        const auto json = loadFile("physics-v42.json", scale);
        const auto binary = loadFile("physics-v42.skel", scale);
        ASSERT_NE(json, nullptr);
        ASSERT_NE(binary, nullptr);
        ASSERT_EQ(json->physicsConstraints.size(), 2u);
        // These values are checked against fixed numbers first, since the comparison of the two
        // forms further down would also pass if both readers were wrong in the same way. The limit
        // is a distance and grows with the scale, 5000 to 10000 at scale 2, while step, strength
        // and mass stay the same.
        const P& sway = json->physicsConstraints[0];
        EXPECT_EQ(sway.limit, 5000 * scale);
        EXPECT_FLOAT_EQ(sway.step, 1.0f / 60);
        EXPECT_EQ(sway.strength, 100);
        EXPECT_EQ(sway.massInverse, 1);
        const P& bounce = json->physicsConstraints[1];
        EXPECT_EQ(bounce.bone, json->findBone("tip"));
        EXPECT_EQ(bounce.limit, 300 * scale);
        EXPECT_FLOAT_EQ(bounce.step, 1.0f / 30);
        // The data gives a mass, but the model keeps its inverse: a mass of 2 becomes 1 / 2 = 0.5.
        EXPECT_EQ(bounce.massInverse, 0.5f) << "a mass of 2";
        EXPECT_TRUE(bounce.mixGlobal);
        EXPECT_FALSE(bounce.windGlobal);
        ASSERT_EQ(binary->physicsConstraints.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            const P& left = json->physicsConstraints[i];
            const P& right = binary->physicsConstraints[i];
            SCOPED_TRACE(left.name);
            EXPECT_EQ(left.name, right.name);
            EXPECT_EQ(left.order, right.order);
            EXPECT_EQ(left.bone, right.bone);
            for (const auto& [field, name] : numbers) {
                EXPECT_FLOAT_EQ(left.*field, right.*field) << name;
            }
            for (const auto& [field, name] : switches) {
                EXPECT_EQ(left.*field, right.*field) << name;
            }
        }
        // Both models are held against the same fixed numbers, so neither form serves as the
        // reference for the other. The reference scale follows the load scale: 50 at 1 and 100 at
        // 2.
        for (const auto& model : {json, binary}) {
            EXPECT_EQ(model->referenceScale, 50 * scale);
            EXPECT_EQ(model->slots[0].name, "strand") << "the folder is left out";
            const Skin& skin = model->skins[static_cast<std::size_t>(model->findSkin("long"))];
            // The skin stores constraints as indices into the model's list, not as names. Index 1
            // is the second constraint, the one with its settings given.
            EXPECT_EQ(skin.physicsConstraints, std::vector<int>{1});
            const IkConstraintData& ik = model->ikConstraints[0];
            EXPECT_EQ(ik.mix, 0.5f);
            EXPECT_EQ(ik.bendDirection, -1);
            const Animation& wind = model->animations[0];
            ASSERT_EQ(wind.events.size(), 2u);
            EXPECT_EQ(wind.events[0].stringValue, "own");
            EXPECT_EQ(wind.events[1].stringValue, "other");
            EXPECT_EQ(wind.events[1].intValue, 7);
            EXPECT_EQ(wind.duration, 1);
        }
    }
}

TEST(SkeletonConstraintTest, BadConstraintsFailWithAReason) {
    struct Case {
        const char* name;
        json patch;
        const char* message;
    };
    // The bones run root, mid, tip, so root and tip are grandparent and grandchild and can't form
    // a two-bone chain. Each message is a fragment that has to appear somewhere in the error,
    // which leaves the rest of the wording free to change.
    const Case cases[] = {
        {"unknown IK bone",
         {{"ik", {{{"name", "a"}, {"bones", {"nope"}}, {"target", "root"}}}}},
         "unknown bone"},
        {"IK chain not parent and child",
         {{"ik", {{{"name", "a"}, {"bones", {"root", "tip"}}, {"target", "tip"}}}}},
         "one bone"},
        {"IK target among its bones",
         {{"ik", {{{"name", "a"}, {"bones", {"root"}}, {"target", "root"}}}}},
         "target"},
        {"three IK bones",
         {{"ik", {{{"name", "a"}, {"bones", {"root", "mid", "tip"}}, {"target", "root"}}}}},
         "one bone"},
        {"unknown path slot",
         {{"path", {{{"name", "p"}, {"bones", {"mid"}}, {"target", "x"}}}}},
         "unknown slot"},
        {"unknown rotate mode",
         {{"path", {{{"name", "p"}, {"bones", {"mid"}}, {"target", "s"}, {"rotateMode", "spin"}}}}},
         "rotateMode"},
        {"timeline of an unknown constraint",
         {{"animations", {{"a", {{"ik", {{"ghost", {{{"time", 0}}}}}}}}}}},
         "ghost"},
        {"skin lists an unknown constraint",
         {{"skins", {{{"name", "s"}, {"ik", {"ghost"}}}}}},
         "unknown"},
        {"unknown clipping end",
         {{"skins",
           {{{"name", "default"},
             {"attachments",
              {{"s", {{"c", {{"type", "clipping"}, {"end", "ghost"}, {"vertexCount", 0}}}}}}}}}}},
         "end slot"},
    };
    for (const Case& c : cases) {
        json data = {{"bones",
                      {{{"name", "root"}},
                       {{"name", "mid"}, {"parent", "root"}},
                       {{"name", "tip"}, {"parent", "mid"}}}},
                     {"slots", {{{"name", "s"}, {"bone", "root"}}}}};
        // update() replaces whole top-level entries, so a patch adds its "ik", "path", "skins" or
        // "animations" next to the base bones and slot. A patch with its own "bones" would replace
        // the three here instead of adding to them.
        data.update(c.patch);
        const ReadResult result = readJsonSkeleton(data.dump());
        // Both halves matter: a failed read must give no model, and the reason must name the
        // expected problem, so that a case can't pass because the data failed on something else.
        EXPECT_EQ(result.model, nullptr) << c.name;
        EXPECT_NE(result.error.find(c.message), std::string::npos)
            << c.name << ": " << result.error;
    }
}

}  // namespace
