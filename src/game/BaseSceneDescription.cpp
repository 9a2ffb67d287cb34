// The scene base's description tree: which class named a description, building it through
// CreatorManager, and named access to its nodes.
#include "base/Error.h"
#include "game/BaseScene.h"
#include "scene/CreatorManager.h"

namespace playdock {

// Builds a scene's node tree from the description its class named and looks nodes up in it by
// name. setDescription() stores the class beside the two names, and buildDescriptionTree() reads
// them back through getters that check that class. createResourceNode() then fills resMap_, which
// operator[] searches, and resourceNode_, which joins the scene.
void BaseScene::setDescription(const std::type_info& owner, std::string dir, std::string name) {
    descriptionClass_ = &owner;
    resourceDir_ = std::move(dir);
    resourceFilename_ = std::move(name);
}

std::string BaseScene::getResourceDir() const {
    // typeid(*this) is the run-time class: if A names a description and B derives from A, a B
    // object compares A with B and gets an empty text.
    const bool own = descriptionClass_ != nullptr && *descriptionClass_ == typeid(*this);
    return own ? resourceDir_ : std::string();
}

std::string BaseScene::getResourceFilename() const {
    const bool own = descriptionClass_ != nullptr && *descriptionClass_ == typeid(*this);
    return own ? resourceFilename_ : std::string();
}

void BaseScene::buildDescriptionTree() {
    const std::string filename = getResourceFilename();
    if (filename.empty()) {
        return;
    }
    // Without this check the loader would be given just "/res" as its folder.
    if (getResourceDir().empty()) {
        throw Error("BaseScene:createResourceNode() - RESOURCE_FILENAME \"" + filename +
                    "\" is set without RESOURCE_DIR");
    }
    createResourceNode(filename);
}

void BaseScene::createResourceNode(const std::string& resourceFilename) {
    if (resourceNode_) {
        removeChild(resourceNode_);
        resourceNode_.reset();
        resMap_.reset();
    }
    std::shared_ptr<CreatorNode> root =
        CreatorManager::createScene(getResourceDir() + "/res", resourceFilename);
    // Read before the move below, which leaves root null.
    resourceNode_ = root ? root->getNode() : nullptr;
    resMap_ = std::move(root);
    if (!resourceNode_) {
        throw Error("BaseScene:createResourceNode() - load resouce node from file \"" +
                    resourceFilename + "\" failed");
    }
    addChild(resourceNode_);
}

CreatorNode& BaseScene::operator[](std::string_view name) const {
    if (!resMap_) {
        throw Error("BaseScene: the scene has no description tree to look up \"" +
                    std::string(name) + "\" in");
    }
    return (*resMap_)[name];
}

}  // namespace playdock
