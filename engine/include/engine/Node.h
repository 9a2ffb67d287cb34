// The scene-graph node: a position, size, transform, colour and opacity in a tree of
// nodes, with life-cycle notifications, scheduled calls and actions bound to its life.
// A parent owns its children through std::shared_ptr; a child points back to its parent
// with a raw pointer. Nodes must be owned by a std::shared_ptr (use create()).
// Children are always kept in drawing order: by local z-order, then by order of arrival.
#pragma once

#include "engine/Export.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/Geometry.h"

namespace engine {

class Action;
class Renderer;
class Touch;

// The life-cycle notifications a node sends to its subscribed handlers.
enum class NodeEvent {
    Enter,                    // the node entered the stage (it and its subtree are running)
    EnterTransitionFinished,  // the transition that brought it on the stage has finished
    ExitTransitionStarted,    // the transition that takes it off the stage starts
    Exit,                     // the node left the stage (it and its subtree stopped running)
    Cleanup,                  // the node is discarded: its actions, calls and listeners are gone
};

// The handle of a life-cycle subscription; 0 is never issued.
using LifecycleHandlerId = std::uint64_t;

// Builds a node of type T in two phases, construction then init(), so that init() runs
// on the complete object. nullptr when init() fails.
template <class T, class... Args>
std::shared_ptr<T> createNode(Args&&... args) {
    auto node = std::make_shared<T>(std::forward<Args>(args)...);
    return node->init() ? node : nullptr;
}

class PLAYDOCK_API Node : public std::enable_shared_from_this<Node> {
public:
    static constexpr int INVALID_TAG = -1;

    // A new empty node.
    static std::shared_ptr<Node> create();

    Node();
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // Second construction phase; false when the node cannot be set up.
    virtual bool init();

    // ---- Tree ------------------------------------------------------------------------

    // Adds a child at a local z-order (default 0). Refused (with a log line): a null
    // child, one that already has a parent or runs as a scene, this node itself or one of
    // its ancestors. A running parent sends the child (and its subtree) Enter, then
    // EnterTransitionFinished. Subclasses override this overload (the others forward to
    // it) and write `using Node::addChild;`.
    virtual void addChild(const std::shared_ptr<Node>& child, int localZOrder);
    void addChild(const std::shared_ptr<Node>& child) { addChild(child, 0); }
    // The same, also setting the child's tag or name.
    void addChild(const std::shared_ptr<Node>& child, int localZOrder, int tag);
    void addChild(const std::shared_ptr<Node>& child, int localZOrder, const std::string& name);

    // Removes a child. A running parent sends it ExitTransitionStarted, then Exit; with
    // cleanup the child is then cleaned up (actions, scheduled calls, listeners, Cleanup).
    virtual void removeChild(Node* child, bool cleanup = true);
    void removeChild(const std::shared_ptr<Node>& child, bool cleanup = true) {
        removeChild(child.get(), cleanup);
    }
    // Removes the first child with the tag or name, if any.
    void removeChildByTag(int tag, bool cleanup = true);
    void removeChildByName(const std::string& name, bool cleanup = true);
    // Removes this node from its parent (with clean-up, or as asked).
    void removeFromParent();
    virtual void removeFromParentAndCleanup(bool cleanup);
    // Removes every child (with clean-up, or as asked).
    void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);

    // The first child, in drawing order, with the tag or name; nullptr when none.
    std::shared_ptr<Node> getChildByTag(int tag) const;
    std::shared_ptr<Node> getChildByName(const std::string& name) const;
    // The children in drawing order: ascending local z-order, then order of arrival.
    const std::vector<std::shared_ptr<Node>>& getChildren() const { return children_; }
    std::size_t getChildrenCount() const { return children_.size(); }
    Node* getParent() const { return parent_; }

    // Sets the drawing order among siblings; the parent re-sorts its children, and the
    // node goes after the siblings that already have that z-order.
    virtual void setLocalZOrder(int localZOrder);
    int getLocalZOrder() const { return localZOrder_; }
    // Sets a child's local z-order (same as child->setLocalZOrder).
    void reorderChild(Node* child, int localZOrder);

    // Calls the function for this node and its subtree in drawing order: children with a
    // negative z-order first, then the node, then the other children. With visibleOnly,
    // invisible nodes and their subtrees are skipped. The tree must not change meanwhile.
    void visitInDrawingOrder(const std::function<void(Node&)>& function, bool visibleOnly);

    void setName(const std::string& name) { name_ = name; }
    const std::string& getName() const { return name_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }

    // ---- Geometry --------------------------------------------------------------------

    virtual void setPosition(const Vec2& position);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return position_; }
    void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
    void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }

    // The anchor, in fractions of the content size: (0, 0) lower left, (1, 1) upper right.
    virtual void setAnchorPoint(const Vec2& anchor);
    const Vec2& getAnchorPoint() const { return anchorPoint_; }
    // The anchor in points: anchor × content size.
    Vec2 getAnchorPointInPoints() const;
    // When set, the position places the node's lower-left corner instead of its anchor;
    // scale and rotation still turn around the anchor. Scenes and layers set it.
    void setIgnoreAnchorPointForPosition(bool ignore) { ignoreAnchorPointForPosition_ = ignore; }
    bool isIgnoreAnchorPointForPosition() const { return ignoreAnchorPointForPosition_; }

    virtual void setContentSize(const Size& size);
    virtual const Size& getContentSize() const { return contentSize_; }

    virtual void setScale(float scale);
    void setScale(float scaleX, float scaleY);
    virtual void setScaleX(float scaleX);
    virtual void setScaleY(float scaleY);
    // The x scale (equal to the y scale after setScale(scale)).
    float getScale() const { return scaleX_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }

    // Rotation in degrees, clockwise.
    virtual void setRotation(float degrees);
    float getRotation() const { return rotation_; }

    virtual void setVisible(bool visible);
    bool isVisible() const { return visible_; }

    // ---- Colour and opacity ----------------------------------------------------------

    // Own opacity, 0 (transparent) to 255 (opaque).
    virtual void setOpacity(std::uint8_t opacity);
    std::uint8_t getOpacity() const { return realOpacity_; }
    // The opacity drawn: own opacity, times the parent's displayed opacity / 255 when the
    // parent cascades its opacity.
    std::uint8_t getDisplayedOpacity() const { return displayedOpacity_; }
    virtual void setColor(const Color3B& color);
    const Color3B& getColor() const { return realColor_; }
    // The colour drawn, per channel like the displayed opacity.
    const Color3B& getDisplayedColor() const { return displayedColor_; }

    // When on, this node's displayed opacity (colour) is multiplied into its children's,
    // those added later included.
    virtual void setCascadeOpacityEnabled(bool enabled);
    bool isCascadeOpacityEnabled() const { return cascadeOpacityEnabled_; }
    virtual void setCascadeColorEnabled(bool enabled);
    bool isCascadeColorEnabled() const { return cascadeColorEnabled_; }

    // Recomputes the displayed opacity (colour) from the given parent value and passes it
    // on to the children when cascading. Subclasses override to refresh what they draw.
    virtual void updateDisplayedOpacity(std::uint8_t parentOpacity);
    virtual void updateDisplayedColor(const Color3B& parentColor);

    // ---- Transforms ------------------------------------------------------------------

    // Maps node space to parent space: translate(position) · rotate · scale ·
    // translate(−anchor in points).
    AffineTransform getNodeToParentTransform() const;
    AffineTransform getParentToNodeTransform() const;
    // Maps node space to the space of the tree's root (the scene: scene space).
    AffineTransform getNodeToWorldTransform() const;
    AffineTransform getWorldToNodeTransform() const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    // The same, with node coordinates measured from the anchor point.
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    // A touch's scene location in node space.
    Vec2 convertTouchToNodeSpace(const Touch& touch) const;
    // The content rectangle in parent space.
    Rect getBoundingBox() const;

    // ---- Drawing ---------------------------------------------------------------------

    // Draws this node's own content; worldTransform maps its content space to scene space.
    // Empty in the base.
    virtual void draw(Renderer& renderer, const AffineTransform& worldTransform);
    // Draws this node and its subtree in drawing order (children with a negative z-order
    // before the node); an invisible node is skipped with its subtree. parentTransform maps
    // the parent's content space to scene space. Subclasses that override it write
    // `using Node::visit;`.
    virtual void visit(Renderer& renderer, const AffineTransform& parentTransform);
    // Draws this node and its subtree into the current render target (a render texture
    // between begin() and end()), placed by its own transform alone; nothing without one.
    void visit();

    // ---- Life cycle ------------------------------------------------------------------

    // The node entered the stage. Base: marks it running, enters the children, resumes
    // its actions and calls, then notifies Enter. Overrides call the base first.
    virtual void onEnter();
    // Base: notifies EnterTransitionFinished, then passes it to the running children.
    virtual void onEnterTransitionDidFinish();
    // Base: notifies ExitTransitionStarted, then passes it to the running children.
    virtual void onExitTransitionDidStart();
    // The node left the stage. Base: marks it not running, pauses its actions and calls,
    // exits the running children, then notifies Exit. Overrides call the base.
    virtual void onExit();
    // The node is discarded. Base: stops its actions and scheduled calls, removes its
    // node-bound listeners, notifies Cleanup, then cleans up the children.
    virtual void cleanup();
    // True between onEnter and onExit.
    bool isRunning() const { return running_; }

    // Subscribes outside code to this node's life-cycle notifications. Handlers run in
    // subscription order; one added during a notification first runs at the next one.
    LifecycleHandlerId registerLifecycleHandler(std::function<void(NodeEvent)> handler);
    // Ends a subscription; unknown handles are ignored.
    void unregisterLifecycleHandler(LifecycleHandlerId id);

    // Pauses (resumes) this node's actions and scheduled calls; done by onExit (onEnter).
    virtual void pause();
    virtual void resume();

    // ---- Scheduled calls (bound to this node, ended by its clean-up) -----------------

    // Calls back every frame; the argument is the frame time.
    void schedule(const std::function<void(float)>& callback, const std::string& key);
    // Calls back every interval seconds (0: every frame).
    void schedule(const std::function<void(float)>& callback, float interval,
                  const std::string& key);
    // Calls back after delay, then repeat more times every interval seconds.
    void schedule(const std::function<void(float)>& callback, float interval, unsigned repeat,
                  float delay, const std::string& key);
    // Calls back once after delay seconds.
    void scheduleOnce(const std::function<void(float)>& callback, float delay,
                      const std::string& key);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    // Ends every scheduled call of this node, the per-frame update included.
    void unscheduleAllCallbacks();
    // Calls update(dt) every frame; lower priorities run first.
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    // Per-frame work after scheduleUpdate(); empty in the base.
    virtual void update(float dt);

    // ---- Actions ---------------------------------------------------------------------

    // Starts an action on this node (paused until the node runs); returns it. An action
    // that already runs somewhere is refused (nullptr).
    std::shared_ptr<Action> runAction(const std::shared_ptr<Action>& action);
    // Stops the action where it stands.
    void stopAction(const std::shared_ptr<Action>& action);
    void stopAllActions();
    void stopActionByTag(int tag);
    void stopAllActionsByTag(int tag);
    std::shared_ptr<Action> getActionByTag(int tag) const;
    std::size_t getNumberOfRunningActions() const;

private:
    friend class EventDispatcher;

    bool canAdopt(const Node* child) const;
    void insertChild(const std::shared_ptr<Node>& child, int localZOrder);
    void detachChild(const std::shared_ptr<Node>& child, bool cleanup);
    void notifyLifecycle(NodeEvent event);
    std::vector<std::shared_ptr<Node>> childrenSnapshot() const { return children_; }
    std::uint8_t parentCascadedOpacity() const;
    Color3B parentCascadedColor() const;

    Node* parent_ = nullptr;
    std::vector<std::shared_ptr<Node>> children_;
    std::string name_;
    int tag_ = INVALID_TAG;
    int localZOrder_ = 0;
    std::uint64_t orderOfArrival_ = 0;

    Vec2 position_;
    Vec2 anchorPoint_;
    Size contentSize_;
    float scaleX_ = 1;
    float scaleY_ = 1;
    float rotation_ = 0;
    bool visible_ = true;
    bool ignoreAnchorPointForPosition_ = false;

    std::uint8_t realOpacity_ = 255;
    std::uint8_t displayedOpacity_ = 255;
    Color3B realColor_;
    Color3B displayedColor_;
    bool cascadeOpacityEnabled_ = false;
    bool cascadeColorEnabled_ = false;

    bool running_ = false;
    struct LifecycleHandler {
        LifecycleHandlerId id;
        std::shared_ptr<std::function<void(NodeEvent)>> function;
    };
    std::vector<LifecycleHandler> lifecycleHandlers_;
    LifecycleHandlerId nextLifecycleHandlerId_ = 1;
    int notifying_ = 0;

    // Kept by the event dispatcher: node-bound listeners, and the node's place in the
    // drawing order during a dispatch.
    std::size_t boundListenerCount_ = 0;
    std::uint64_t dispatchStamp_ = 0;
    std::size_t dispatchOrder_ = 0;
};

}  // namespace engine
