// The shared loader and its registry entry.
#include "scene/CreatorManager.h"

#include "engine/ModuleRegistry.h"

namespace playdock {

namespace {

// The position of the root record.
constexpr std::size_t kRootKey = 1;

// What the loader holds between calls.
struct CreatorManagerState {
    std::string resDir;
    std::string sceneStr;
    SceneDescription sceneInfo;
    std::shared_ptr<CreatorNode> rootNode;
};

// The held state, made (and put in the registry) when the registry holds none.
std::shared_ptr<CreatorManagerState> state() {
    engine::ModuleRegistry* registry = engine::ModuleRegistry::getInstance();
    // Two cases lead to a new state: the registry has no entry of this type, or it has one that
    // holds a null pointer.
    auto held = registry->getLoadedAs<std::shared_ptr<CreatorManagerState>>(kCreatorManagerModule);
    if (!held || !*held) {
        held = std::make_shared<CreatorManagerState>();
        registry->setLoaded(kCreatorManagerModule, *held);
    }
    return *held;
}

// The held state when there is one; nullptr otherwise.
const CreatorManagerState* heldState() {
    // The result owns nothing and is good only while the registry entry keeps the state, so the
    // getters copy what they need from it at once. Unlike state(), this makes no entry, so a
    // getter call leaves the registry as it was.
    const auto held =
        engine::ModuleRegistry::getInstance()->getLoadedAs<std::shared_ptr<CreatorManagerState>>(
            kCreatorManagerModule);
    return held ? held->get() : nullptr;
}

}  // namespace

std::shared_ptr<CreatorNode> CreatorManager::createScene(const std::string& resDir,
                                                         const std::string& sceneStr) {
    state()->resDir = resDir;
    // The old tree is let go before loading starts. When loading or building throws, getRootNode()
    // then gives null rather than the previous scene's root, though the new resDir is already
    // held.
    state()->rootNode.reset();
    initSceneInfo(sceneStr);
    std::shared_ptr<CreatorNode> root = createRootNode();
    state()->rootNode = root;
    return root;
}

void CreatorManager::initSceneInfo(const std::string& sceneStr) {
    // Loading comes before any assignment, so a throw here leaves the held name and description
    // unchanged.
    SceneDescription description = requireSceneDescription(sceneStr);
    const std::shared_ptr<CreatorManagerState> held = state();
    held->sceneStr = sceneStr;
    held->sceneInfo = std::move(description);
}

std::shared_ptr<CreatorNode> CreatorManager::createRootNode() {
    const std::shared_ptr<CreatorManagerState> held = state();
    // The null parent means that no parent offset enters the root's position; the true flag asks
    // for the root-record check and the screen adaption.
    return CreatorNode::create(held->resDir, kRootKey, held->sceneInfo, true, nullptr,
                               held->sceneStr);
}

std::shared_ptr<CreatorNode> CreatorManager::getRootNode() {
    const CreatorManagerState* held = heldState();
    return held != nullptr ? held->rootNode : nullptr;
}

SceneDescription CreatorManager::getSceneInfo() {
    const CreatorManagerState* held = heldState();
    return held != nullptr ? held->sceneInfo : nullptr;
}

std::string CreatorManager::getResDir() {
    const CreatorManagerState* held = heldState();
    return held != nullptr ? held->resDir : std::string();
}

}  // namespace playdock
