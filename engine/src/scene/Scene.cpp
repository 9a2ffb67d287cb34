// Scenes and layers: full-screen nodes at their parent's origin that scale and turn
// around their centre.
#include "engine/Scene.h"

#include "engine/Layer.h"
#include "scene/Stage.h"

namespace engine {

namespace {

void makeFullScreen(Node& node) {
    node.setAnchorPoint(Vec2(0.5f, 0.5f));
    node.setIgnoreAnchorPointForPosition(true);
    node.setContentSize(detail::stageVisibleSize());
}

}  // namespace

std::shared_ptr<Scene> Scene::create() {
    return createNode<Scene>();
}

bool Scene::init() {
    makeFullScreen(*this);
    return true;
}

std::shared_ptr<Layer> Layer::create() {
    return createNode<Layer>();
}

bool Layer::init() {
    makeFullScreen(*this);
    return true;
}

}  // namespace engine
