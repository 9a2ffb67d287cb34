// DemoIP's animated character, Pip: a skeleton (DemoIP/res/character/pip.json with its
// atlas and page) that stands and bobs on one track and waves an arm on another.
#include "DemoIP.h"
#include "engine/SkeletonAnimation.h"

namespace demoip {

namespace {

constexpr const char* kSkeletonFile = "DemoIP/res/character/pip.json";
constexpr const char* kAtlasFile = "DemoIP/res/character/pip.atlas";
constexpr float kScale = 1.4f;

}  // namespace

std::shared_ptr<engine::Node> createCharacter(const engine::Vec2& position) {
    auto pip = engine::SkeletonAnimation::createWithJsonFile(kSkeletonFile, kAtlasFile);
    if (!pip) {
        return nullptr;
    }
    pip->setPosition(position);
    pip->setScale(kScale);
    pip->setAnimation(0, "idle", true);
    pip->setAnimation(1, "wave", true);
    pip->update(0);
    return pip;
}

}  // namespace demoip
