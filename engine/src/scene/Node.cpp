// The scene-graph node. Life-cycle walks iterate over a copy of the child list and check
// each child is still attached and in the expected state, so handlers may add or remove
// nodes (this one included) while a notification runs.
#include "engine/Node.h"

#include <algorithm>

#include "base/EngineLog.h"
#include "base/ScopeExit.h"
#include "engine/Scheduler.h"
#include "engine/Touch.h"
#include "scene/Stage.h"

namespace engine {

namespace {

// One counter serves the nodes of the whole process. It grows on each insertion, including the
// re-insertion done by setLocalZOrder, so the node placed later has the larger number.
std::uint64_t nextOrderOfArrival = 1;

// Multiplies two channels as fractions of 255 and rounds to nearest: 200 and 200 give (40000 +
// 127) / 255 = 157. A factor of 255 returns the value unchanged, which is why 255 and white serve
// as the neutral parent values below.
std::uint8_t multiplyChannel(std::uint8_t value, std::uint8_t factor) {
    return static_cast<std::uint8_t>((value * factor + 127) / 255);
}

Color3B multiplyColor(const Color3B& color, const Color3B& factor) {
    return {multiplyChannel(color.r, factor.r), multiplyChannel(color.g, factor.g),
            multiplyChannel(color.b, factor.b)};
}

}  // namespace

std::shared_ptr<Node> Node::create() {
    return createNode<Node>();
}

Node::Node() = default;

Node::~Node() {
    // A child may outlive this node through a shared pointer held elsewhere, and parent_ is a
    // plain pointer, so it must be cleared here or it would dangle.
    for (const auto& child : children_) {
        child->parent_ = nullptr;
    }
    detail::forgetNode(this, boundListenerCount_ > 0);
}

bool Node::init() {
    return true;
}

// ---- Tree ----------------------------------------------------------------------------

bool Node::canAdopt(const Node* child) const {
    if (child == nullptr) {
        detail::warn("addChild: the child is null");
        return false;
    }
    if (child->parent_ != nullptr) {
        detail::warn("addChild: the child already has a parent");
        return false;
    }
    // The parent check above has passed, so a running child here is the root of its own tree.
    // Adopting it would run onEnter on a node that has already entered.
    if (child->running_) {
        detail::warn("addChild: the child runs as a scene");
        return false;
    }
    // The walk starts at this node itself, so adding a node to itself is refused too. Keeping the
    // tree free of cycles is what lets the recursive walks and the climbs along parent_ end.
    for (const Node* node = this; node != nullptr; node = node->parent_) {
        if (node == child) {
            detail::warn("addChild: a node cannot become its own descendant");
            return false;
        }
    }
    return true;
}

// Keeps children_ sorted by z order, with equal orders in order of insertion: upper_bound finds
// the place after the last equal one. Inserting order 0 into -1, 0, 0, 5 lands at index 3. It
// leaves parent_ to the caller.
void Node::insertChild(const std::shared_ptr<Node>& child, int localZOrder) {
    child->localZOrder_ = localZOrder;
    child->orderOfArrival_ = nextOrderOfArrival++;
    auto place = std::upper_bound(
        children_.begin(), children_.end(), localZOrder,
        [](int order, const std::shared_ptr<Node>& other) { return order < other->localZOrder_; });
    children_.insert(place, child);
}

void Node::addChild(const std::shared_ptr<Node>& child, int localZOrder) {
    if (!canAdopt(child.get())) {
        return;
    }
    // Handlers run below may release the last outside reference to this node, so it holds itself
    // until the method ends. For a node no shared pointer owns, lock() gives null instead of
    // throwing as shared_from_this() would.
    const auto self = weak_from_this().lock();
    // The parameter is a reference to a pointer that a handler could reset, so an own copy keeps
    // the child alive.
    const std::shared_ptr<Node> keep = child;
    insertChild(keep, localZOrder);
    keep->parent_ = this;
    // The displayed opacity and colour are brought up to date before onEnter, so enter handlers
    // already see the values inherited from the new parent.
    keep->updateDisplayedOpacity(keep->parentCascadedOpacity());
    keep->updateDisplayedColor(keep->parentCascadedColor());
    if (!running_) {
        return;
    }
    keep->onEnter();
    // An enter handler may have removed the child or moved it to another parent; the second
    // notification is then not this node's to send.
    if (keep->parent_ == this && keep->running_) {
        keep->onEnterTransitionDidFinish();
    }
}

// The check comes before setTag so that a refused child keeps its old tag and a null child is not
// dereferenced. It is repeated in the overload called below, but a refusal returns here and so
// warns once.
void Node::addChild(const std::shared_ptr<Node>& child, int localZOrder, int tag) {
    if (!canAdopt(child.get())) {
        return;
    }
    child->setTag(tag);
    addChild(child, localZOrder);
}

void Node::addChild(const std::shared_ptr<Node>& child, int localZOrder, const std::string& name) {
    if (!canAdopt(child.get())) {
        return;
    }
    child->setName(name);
    addChild(child, localZOrder);
}

void Node::removeChild(Node* child, bool cleanup) {
    if (child == nullptr || child->parent_ != this) {
        return;
    }
    auto found =
        std::find_if(children_.begin(), children_.end(),
                     [child](const std::shared_ptr<Node>& node) { return node.get() == child; });
    if (found == children_.end()) {
        return;
    }
    const auto self = weak_from_this().lock();
    // Copies the pointer out of the list, because handlers run by detachChild may change children_
    // and invalidate the iterator.
    const std::shared_ptr<Node> keep = *found;
    detachChild(keep, cleanup);
}

// Runs the exit notifications and the cleanup while the child is still in the list and still has
// its parent, then unlinks it. Handlers can therefore still reach the parent, but may also detach
// the child themselves, so parent_ is checked again after each stage. The caller must hold the
// child and this node alive.
void Node::detachChild(const std::shared_ptr<Node>& child, bool cleanup) {
    if (running_ && child->running_) {
        child->onExitTransitionDidStart();
        if (child->parent_ == this && child->running_) {
            child->onExit();
        }
    }
    if (child->parent_ != this) {
        return;  // a handler already took it away
    }
    if (cleanup) {
        child->cleanup();
        if (child->parent_ != this) {
            return;
        }
    }
    // The child is looked up only now, since the handlers above may have reordered the list or
    // added to it.
    auto found = std::find(children_.begin(), children_.end(), child);
    if (found != children_.end()) {
        children_.erase(found);
    }
    child->parent_ = nullptr;
    // Without a parent nothing is inherited, so the child and the descendants it cascades to go
    // back to values computed from its own opacity and colour.
    child->updateDisplayedOpacity(255);
    child->updateDisplayedColor(Color3B::WHITE);
}

// When several children share the tag, this removes just the first in list order, which is the one
// with the lowest z order.
void Node::removeChildByTag(int tag, bool cleanup) {
    if (auto child = getChildByTag(tag)) {
        removeChild(child.get(), cleanup);
    }
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (auto child = getChildByName(name)) {
        removeChild(child.get(), cleanup);
    }
}

void Node::removeFromParent() {
    removeFromParentAndCleanup(true);
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (parent_ != nullptr) {
        // This may drop the last reference to the node, so no member may be touched after the
        // call.
        parent_->removeChild(this, cleanup);
    }
}

void Node::removeAllChildren() {
    removeAllChildrenWithCleanup(true);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    const auto self = weak_from_this().lock();
    // Children that handlers add during the walk are not in the snapshot and stay attached. One
    // that a handler has already moved away fails the parent check and is left alone.
    for (const auto& child : childrenSnapshot()) {
        if (child->parent_ == this) {
            detachChild(child, cleanup);
        }
    }
}

std::shared_ptr<Node> Node::getChildByTag(int tag) const {
    for (const auto& child : children_) {
        if (child->tag_ == tag) {
            return child;
        }
    }
    return nullptr;
}

std::shared_ptr<Node> Node::getChildByName(const std::string& name) const {
    for (const auto& child : children_) {
        if (child->name_ == name) {
            return child;
        }
    }
    return nullptr;
}

void Node::setLocalZOrder(int localZOrder) {
    if (parent_ == nullptr) {
        // The value stored on a node without a parent is replaced by the order given to addChild
        // when it is later adopted.
        localZOrder_ = localZOrder;
        return;
    }
    // Returning early keeps the node's place among siblings of equal order; re-inserting it would
    // move it behind them.
    if (localZOrder == localZOrder_) {
        return;
    }
    auto& siblings = parent_->children_;
    auto found =
        std::find_if(siblings.begin(), siblings.end(),
                     [this](const std::shared_ptr<Node>& node) { return node.get() == this; });
    if (found == siblings.end()) {
        return;
    }
    // The list entry may be the last owner of this node, so it is held across the erase. parent_
    // stays set throughout, and no life-cycle notification is sent.
    const std::shared_ptr<Node> keep = *found;
    siblings.erase(found);
    parent_->insertChild(keep, localZOrder);
}

void Node::reorderChild(Node* child, int localZOrder) {
    if (child != nullptr && child->parent_ == this) {
        child->setLocalZOrder(localZOrder);
    }
}

// Relies on children_ being sorted: children with negative orders come first, then the node
// itself, then the rest. Children at -2, 0 and 3 give -2, the node, 0, 3. With visibleOnly, an
// invisible node leaves out its whole subtree.
void Node::visitInDrawingOrder(const std::function<void(Node&)>& function, bool visibleOnly) {
    if (visibleOnly && !visible_) {
        return;
    }
    std::size_t index = 0;
    for (; index < children_.size() && children_[index]->localZOrder_ < 0; ++index) {
        children_[index]->visitInDrawingOrder(function, visibleOnly);
    }
    function(*this);
    for (; index < children_.size(); ++index) {
        children_[index]->visitInDrawingOrder(function, visibleOnly);
    }
}

// ---- Geometry ------------------------------------------------------------------------

void Node::setPosition(const Vec2& position) {
    position_ = position;
}

void Node::setAnchorPoint(const Vec2& anchor) {
    anchorPoint_ = anchor;
}

// Turns the anchor from a fraction of the content size into node units: anchor (0.5, 0.5) on a 100
// by 40 node gives (50, 20).
Vec2 Node::getAnchorPointInPoints() const {
    const Size& size = getContentSize();
    return {anchorPoint_.x * size.width, anchorPoint_.y * size.height};
}

void Node::setContentSize(const Size& size) {
    contentSize_ = size;
}

void Node::setScale(float scale) {
    setScaleX(scale);
    setScaleY(scale);
}

void Node::setScale(float scaleX, float scaleY) {
    setScaleX(scaleX);
    setScaleY(scaleY);
}

void Node::setScaleX(float scaleX) {
    scaleX_ = scaleX;
}

void Node::setScaleY(float scaleY) {
    scaleY_ = scaleY;
}

void Node::setRotation(float degrees) {
    rotation_ = degrees;
}

void Node::setVisible(bool visible) {
    visible_ = visible;
}

// ---- Colour and opacity --------------------------------------------------------------

std::uint8_t Node::parentCascadedOpacity() const {
    return parent_ != nullptr && parent_->cascadeOpacityEnabled_ ? parent_->displayedOpacity_ : 255;
}

Color3B Node::parentCascadedColor() const {
    return parent_ != nullptr && parent_->cascadeColorEnabled_ ? parent_->displayedColor_
                                                               : Color3B::WHITE;
}

// The node's own opacity is kept apart from the displayed one, so it survives changes of the
// parent. An own value of 200 under a cascading parent displayed at 128 shows as (25600 + 127) /
// 255 = 100.
void Node::setOpacity(std::uint8_t opacity) {
    realOpacity_ = opacity;
    updateDisplayedOpacity(parentCascadedOpacity());
}

void Node::setColor(const Color3B& color) {
    realColor_ = color;
    updateDisplayedColor(parentCascadedColor());
}

void Node::updateDisplayedOpacity(std::uint8_t parentOpacity) {
    displayedOpacity_ = multiplyChannel(realOpacity_, parentOpacity);
    // With cascading off, the children's values do not depend on this node, so the recursion can
    // stop here.
    if (!cascadeOpacityEnabled_) {
        return;
    }
    for (const auto& child : children_) {
        child->updateDisplayedOpacity(displayedOpacity_);
    }
}

void Node::updateDisplayedColor(const Color3B& parentColor) {
    displayedColor_ = multiplyColor(realColor_, parentColor);
    if (!cascadeColorEnabled_) {
        return;
    }
    for (const auto& child : children_) {
        child->updateDisplayedColor(displayedColor_);
    }
}

void Node::setCascadeOpacityEnabled(bool enabled) {
    if (cascadeOpacityEnabled_ == enabled) {
        return;
    }
    cascadeOpacityEnabled_ = enabled;
    // The node's own displayed value depends on its parent's switch, not on this one, so just the
    // children are refreshed. Switching off hands them 255, which returns them to their own
    // opacity.
    const std::uint8_t passed = enabled ? displayedOpacity_ : 255;
    for (const auto& child : children_) {
        child->updateDisplayedOpacity(passed);
    }
}

void Node::setCascadeColorEnabled(bool enabled) {
    if (cascadeColorEnabled_ == enabled) {
        return;
    }
    cascadeColorEnabled_ = enabled;
    const Color3B passed = enabled ? displayedColor_ : Color3B::WHITE;
    for (const auto& child : children_) {
        child->updateDisplayedColor(passed);
    }
}

// ---- Transforms ----------------------------------------------------------------------

AffineTransform Node::getNodeToParentTransform() const {
    const Vec2 anchor = getAnchorPointInPoints();
    Vec2 origin = position_;
    // Moves the origin by the anchor so that the position places the node's (0, 0) corner instead
    // of its anchor. Unrotated and unscaled, with position (10, 20) and anchor (50, 20), that
    // corner lands at (10, 20) rather than (-40, 0).
    if (ignoreAnchorPointForPosition_) {
        origin += anchor;
    }
    // The rightmost factor applies first: the anchor is moved to zero, then the node is scaled,
    // rotated and moved to its origin. The anchor therefore stays fixed under scaling and
    // rotation, and reordering the factors would break that.
    return AffineTransform::translation(origin.x, origin.y) *
           AffineTransform::rotationClockwise(rotation_) *
           AffineTransform::scale(scaleX_, scaleY_) *
           AffineTransform::translation(-anchor.x, -anchor.y);
}

AffineTransform Node::getParentToNodeTransform() const {
    return getNodeToParentTransform().inverse();
}

AffineTransform Node::getNodeToWorldTransform() const {
    AffineTransform transform = getNodeToParentTransform();
    for (const Node* node = parent_; node != nullptr; node = node->parent_) {
        // Each ancestor goes on the left because its transform applies after those below it.
        // Nothing is cached, so the cost grows with the depth of the node.
        transform = node->getNodeToParentTransform() * transform;
    }
    return transform;
}

AffineTransform Node::getWorldToNodeTransform() const {
    return getNodeToWorldTransform().inverse();
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return getWorldToNodeTransform().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return getNodeToWorldTransform().apply(nodePoint);
}

// Measures the result from the anchor rather than from the corner: node point (60, 25) with the
// anchor at (50, 20) becomes (10, 5).
Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    // The offset is in node units, so the anchor has to be added before the transform, not after
    // it.
    return convertToWorldSpace(nodePoint + getAnchorPointInPoints());
}

Vec2 Node::convertTouchToNodeSpace(const Touch& touch) const {
    return convertToNodeSpace(touch.getLocation());
}

// The box is in the parent's coordinates and covers this node's own content size, not its
// children.
Rect Node::getBoundingBox() const {
    const Size& size = getContentSize();
    return getNodeToParentTransform().apply(Rect(0, 0, size.width, size.height));
}

// ---- Life cycle ----------------------------------------------------------------------

void Node::onEnter() {
    const auto self = weak_from_this().lock();
    // Set before the children enter, so that a child added by one of their handlers is entered by
    // addChild itself. The test of the child's running_ below then avoids entering a node twice.
    running_ = true;
    for (const auto& child : childrenSnapshot()) {
        if (!running_) {
            return;  // a handler took this node off the stage meanwhile
        }
        if (child->parent_ == this && !child->running_) {
            child->onEnter();
        }
    }
    // The test inside the loop runs before each child, so a change made by the last child's
    // handler is caught here.
    if (!running_) {
        return;
    }
    resume();
    // Sent after the children have entered and this node has resumed, so its Enter handlers find
    // the subtree already running.
    notifyLifecycle(NodeEvent::Enter);
}

void Node::onEnterTransitionDidFinish() {
    const auto self = weak_from_this().lock();
    // Unlike onEnter, the node is notified before its children, and a handler that takes it off
    // the stage stops the walk.
    notifyLifecycle(NodeEvent::EnterTransitionFinished);
    for (const auto& child : childrenSnapshot()) {
        if (!running_) {
            return;
        }
        if (child->parent_ == this && child->running_) {
            child->onEnterTransitionDidFinish();
        }
    }
}

void Node::onExitTransitionDidStart() {
    const auto self = weak_from_this().lock();
    notifyLifecycle(NodeEvent::ExitTransitionStarted);
    for (const auto& child : childrenSnapshot()) {
        if (!running_) {
            return;
        }
        if (child->parent_ == this && child->running_) {
            child->onExitTransitionDidStart();
        }
    }
}

void Node::onExit() {
    const auto self = weak_from_this().lock();
    // Cleared first, so the children's exit handlers already see this node as off the stage. Its
    // own Exit follows theirs, and is left out if one of them put the node back.
    running_ = false;
    pause();
    for (const auto& child : childrenSnapshot()) {
        if (running_) {
            return;  // a handler put this node back on the stage meanwhile
        }
        if (child->parent_ == this && child->running_) {
            child->onExit();
        }
    }
    if (!running_) {
        notifyLifecycle(NodeEvent::Exit);
    }
}

// Drops the node's actions, callbacks and listeners before its Cleanup handlers run, then does the
// same for the children. Life-cycle handlers stay registered, so a node that is added again still
// reports to them.
void Node::cleanup() {
    const auto self = weak_from_this().lock();
    stopAllActions();
    unscheduleAllCallbacks();
    if (boundListenerCount_ > 0) {
        detail::removeNodeListeners(this);
    }
    notifyLifecycle(NodeEvent::Cleanup);
    for (const auto& child : childrenSnapshot()) {
        if (child->parent_ == this) {
            child->cleanup();
        }
    }
}

// Returns 0 for an empty handler, which is not registered.
LifecycleHandlerId Node::registerLifecycleHandler(std::function<void(NodeEvent)> handler) {
    if (!handler) {
        return 0;
    }
    const LifecycleHandlerId id = nextLifecycleHandlerId_++;
    // The function sits behind a shared pointer so that notifyLifecycle can hold it while the
    // vector grows or the handler unregisters itself.
    lifecycleHandlers_.push_back(
        {id, std::make_shared<std::function<void(NodeEvent)>>(std::move(handler))});
    return id;
}

void Node::unregisterLifecycleHandler(LifecycleHandlerId id) {
    auto found = std::find_if(lifecycleHandlers_.begin(), lifecycleHandlers_.end(),
                              [id](const LifecycleHandler& handler) { return handler.id == id; });
    if (found == lifecycleHandlers_.end()) {
        return;
    }
    // Erasing during a notification would shift the entries that notifyLifecycle reaches by index,
    // so the entry is just emptied and then skipped.
    if (notifying_ > 0) {
        found->function.reset();  // compacted when the notification ends
    } else {
        lifecycleHandlers_.erase(found);
    }
}

void Node::notifyLifecycle(NodeEvent event) {
    if (lifecycleHandlers_.empty()) {
        return;
    }
    const auto self = weak_from_this().lock();
    // A handler can trigger another notification on the same node, so this is a count and not a
    // flag; the outermost one removes the emptied entries.
    ++notifying_;
    // Declared after self and so destroyed before it, which keeps the node alive while this lambda
    // uses its members.
    const detail::ScopeExit finish([this] {
        if (--notifying_ == 0) {
            std::erase_if(lifecycleHandlers_,
                          [](const LifecycleHandler& handler) { return !handler.function; });
        }
    });
    // Handlers registered during the notification lie past this count and do not receive the
    // current event. Entries are not erased meanwhile, so the indexes below it stay valid.
    const std::size_t count = lifecycleHandlers_.size();
    for (std::size_t index = 0; index < count; ++index) {
        const auto function = lifecycleHandlers_[index].function;
        if (function) {
            (*function)(event);
        }
    }
}

void Node::pause() {
    detail::pauseNode(this);
}

void Node::resume() {
    detail::resumeNode(this);
}

// ---- Scheduled calls -----------------------------------------------------------------

void Node::schedule(const std::function<void(float)>& callback, const std::string& key) {
    schedule(callback, 0, Scheduler::REPEAT_FOREVER, 0, key);
}

void Node::schedule(const std::function<void(float)>& callback, float interval,
                    const std::string& key) {
    schedule(callback, interval, Scheduler::REPEAT_FOREVER, 0, key);
}

void Node::schedule(const std::function<void(float)>& callback, float interval, unsigned repeat,
                    float delay, const std::string& key) {
    // The sixth argument asks for a paused start while the node is off the stage; onEnter calls
    // resume() later.
    detail::stageScheduler().schedule(callback, this, interval, repeat, delay, !running_, key);
}

void Node::scheduleOnce(const std::function<void(float)>& callback, float delay,
                        const std::string& key) {
    schedule(callback, 0, 0, delay, key);
}

void Node::unschedule(const std::string& key) {
    detail::stageScheduler().unschedule(key, this);
}

bool Node::isScheduled(const std::string& key) const {
    return detail::stageScheduler().isScheduled(key, this);
}

void Node::unscheduleAllCallbacks() {
    detail::stageScheduler().unscheduleAllForTarget(this);
}

void Node::scheduleUpdate() {
    scheduleUpdateWithPriority(0);
}

void Node::scheduleUpdateWithPriority(int priority) {
    // The callback holds a plain pointer and does not keep the node alive, so it must be
    // unscheduled before the node is gone.
    detail::stageScheduler().scheduleUpdate([this](float dt) { update(dt); }, this, priority,
                                            !running_);
}

void Node::unscheduleUpdate() {
    detail::stageScheduler().unscheduleUpdate(this);
}

void Node::update(float) {}

// ---- Actions -------------------------------------------------------------------------

std::shared_ptr<Action> Node::runAction(const std::shared_ptr<Action>& action) {
    // As with scheduled calls, an action given to a node that is not running starts paused. A null
    // result tells the caller that the action was not accepted.
    if (!detail::runNodeAction(action, this, !running_)) {
        return nullptr;
    }
    return action;
}

void Node::stopAction(const std::shared_ptr<Action>& action) {
    if (action) {
        detail::stopNodeAction(action.get(), this);
    }
}

void Node::stopAllActions() {
    detail::stopNodeActions(this);
}

void Node::stopActionByTag(int tag) {
    detail::stopNodeActionByTag(tag, this);
}

void Node::stopAllActionsByTag(int tag) {
    detail::stopNodeActionsByTag(tag, this);
}

std::shared_ptr<Action> Node::getActionByTag(int tag) const {
    return detail::nodeActionByTag(tag, this);
}

std::size_t Node::getNumberOfRunningActions() const {
    return detail::nodeActionCount(this);
}

}  // namespace engine
