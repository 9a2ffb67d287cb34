// The draw path of every node: visiting the tree in drawing order with each node's world
// transform, and bare visits into the current render target.
#include "engine/Node.h"
#include "engine/Renderer.h"

namespace engine {

void Node::draw(Renderer&, const AffineTransform&) {}

void Node::visit(Renderer& renderer, const AffineTransform& parentTransform) {
    if (!visible_) {
        return;
    }
    const AffineTransform world = parentTransform * getNodeToParentTransform();
    // Each child is held while it draws, so a draw that changes the tree frees nothing
    // that is still in use; indices are checked again at every step.
    std::size_t index = 0;
    for (; index < children_.size() && children_[index]->localZOrder_ < 0; ++index) {
        const std::shared_ptr<Node> child = children_[index];
        child->visit(renderer, world);
    }
    draw(renderer, world);
    for (; index < children_.size(); ++index) {
        const std::shared_ptr<Node> child = children_[index];
        child->visit(renderer, world);
    }
}

void Node::visit() {
    if (Renderer* renderer = Renderer::getCurrent()) {
        renderer->render(*this);
    }
}

}  // namespace engine
