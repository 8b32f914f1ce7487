// node.h: the scene graph.
//
// A Node has a position in its parent's space, an anchor point (a fraction of its content size),
// a scale (x and y separately, negative mirrors), a rotation in degrees (clockwise), a local z
// order among its siblings and a global z order across the whole scene. Children are drawn in
// their parent's transform: by global z first (everything of a lower global z is drawn before,
// pop-ups included), then local z, then arrival order. Changing a node's local z later counts as
// a new arrival, so it is drawn after its siblings of equal z.
//
// Node space has its origin at the node's lower-left corner and is not scaled by the node's own
// anchor. Opacity is the node's own byte and reads back exactly what was written; it does not
// cascade to children. Hidden and transparent nodes keep their bounding boxes.
//
// Ownership: a parent retains its children; a running action retains its target. A node's
// actions and schedules are paused while it is outside the running scene and end on cleanup
// (removal with cleanup, or destruction). Code that names a node beyond the current call keeps
// it through a RefPtr (base.h), never a plain pointer: the node may leave its parent on its own
// (a finished particle system, RemoveSelf, a parent's removeAllChildren). Actions run on such a
// kept node while it is outside the scene wait; once nothing but they hold the node, they are
// dropped without running (actions.h), so a detached node neither leaks nor calls back later.
#pragma once

#include <engine/base.h>
#include <engine/math.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Action;
class Renderer;
class EventListener;

inline constexpr int kTagNone = -1;

class Node : public Ref {
public:
    static Node* create() { return makeObject<Node>(); }
    virtual bool init() { return true; }

    // --- placement -------------------------------------------------------------------------
    void setPosition(Vec2 p) { position_ = p; }
    void setPosition(float x, float y) { position_ = {x, y}; }
    Vec2 getPosition() const { return position_; }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    void setPositionX(float x) { position_.x = x; }
    void setPositionY(float y) { position_.y = y; }

    void setAnchorPoint(Vec2 a) { anchor_ = a; }
    Vec2 getAnchorPoint() const { return anchor_; }

    virtual void setContentSize(Size s) { contentSize_ = s; }
    Size getContentSize() const { return contentSize_; }

    void setScale(float s) { scaleX_ = scaleY_ = s; }
    void setScale(float sx, float sy) { scaleX_ = sx; scaleY_ = sy; }
    void setScaleX(float s) { scaleX_ = s; }
    void setScaleY(float s) { scaleY_ = s; }
    // The x scale; use getScaleX/Y when they differ.
    float getScale() const { return scaleX_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }

    // Degrees, clockwise.
    void setRotation(float degrees) { rotation_ = degrees; }
    float getRotation() const { return rotation_; }

    // --- look ------------------------------------------------------------------------------
    void setVisible(bool v) { visible_ = v; }
    bool isVisible() const { return visible_; }
    virtual void setOpacity(uint8_t o) { opacity_ = o; }
    uint8_t getOpacity() const { return opacity_; }
    virtual void setColor(Color3B c) { color_ = c; }
    Color3B getColor() const { return color_; }

    // --- identity --------------------------------------------------------------------------
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& getName() const { return name_; }

    // --- z order ---------------------------------------------------------------------------
    void setLocalZOrder(int z);
    int getLocalZOrder() const { return localZ_; }
    void setGlobalZOrder(float z) { globalZ_ = z; }
    float getGlobalZOrder() const { return globalZ_; }

    // --- hierarchy -------------------------------------------------------------------------
    void addChild(Node* child);
    void addChild(Node* child, int localZ);
    void addChild(Node* child, int localZ, int tag);
    void addChild(Node* child, int localZ, const std::string& name);
    // Removes the node from its parent; with cleanup its actions and schedules end.
    void removeFromParent() { removeFromParentAndCleanup(true); }
    void removeFromParentAndCleanup(bool cleanup);
    void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    void removeAllChildrenWithCleanup(bool cleanup);
    Node* getParent() const { return parent_; }
    // Children in drawing order: by local z, then arrival.
    const std::vector<Node*>& getChildren() const { sortChildren(); return children_; }
    Node* getChildByTag(int tag) const;
    Node* getChildByName(std::string_view name) const;
    // First node with this tag or name in the whole subtree, depth first (tests and tools).
    Node* findByTag(int tag);
    Node* findByName(std::string_view name);
    // True while the node is part of the running scene.
    bool isRunning() const { return running_; }

    // --- geometry --------------------------------------------------------------------------
    Affine getNodeToParentTransform() const;
    Affine getParentToNodeTransform() const { return getNodeToParentTransform().inverse(); }
    Affine getNodeToWorldTransform() const;
    Affine getWorldToNodeTransform() const { return getNodeToWorldTransform().inverse(); }
    // World (or view-converted GL) point to node space; NaN when the node is scaled to 0.
    Vec2 convertToNodeSpace(Vec2 world) const { return getWorldToNodeTransform().apply(world); }
    Vec2 convertToWorldSpace(Vec2 local) const { return getNodeToWorldTransform().apply(local); }
    // The content rectangle through anchor, scale and rotation, upright, in the parent's space.
    Rect getBoundingBox() const;

    // --- actions ---------------------------------------------------------------------------
    // Runs an action on this node (the action is retained until it ends). Returns the action.
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag) const;
    int getNumberOfRunningActions() const;

    // --- schedules -------------------------------------------------------------------------
    // interval 0: every frame. A timer with an interval first fires one interval after being
    // scheduled and catches up (fires once per whole interval elapsed). Scheduling the same
    // key again only changes the interval. The callback gets the time it stands for.
    void schedule(std::function<void(float)> fn, const std::string& key, float interval = 0);
    void scheduleOnce(std::function<void(float)> fn, float delay, const std::string& key);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    void unscheduleAllCallbacks();
    // Member-function forms: the member pointer is the key.
    template <class T>
    void schedule(void (T::*fn)(float), float interval = 0) {
        schedule([self = static_cast<T*>(this), fn](float dt) { (self->*fn)(dt); }, memberKey(fn), interval);
    }
    template <class T>
    void scheduleOnce(void (T::*fn)(float), float delay) {
        scheduleOnce([self = static_cast<T*>(this), fn](float dt) { (self->*fn)(dt); }, delay, memberKey(fn));
    }
    template <class T>
    void unschedule(void (T::*fn)(float)) { unschedule(memberKey(fn)); }

    // Pauses or resumes this node's actions, schedules and listeners.
    void pause();
    void resume();
    bool isPaused() const { return paused_; }

    // --- life ------------------------------------------------------------------------------
    virtual void onEnter();
    virtual void onExit();
    // Ends actions and schedules of this node and its subtree.
    virtual void cleanup();

    // --- drawing ---------------------------------------------------------------------------
    // Visits this node and its subtree into the renderer, in the given parent transform.
    // A visit that starts from outside a frame (a render-texture pass) is flushed when it ends.
    virtual void visit(Renderer& renderer, const Affine& parentToWorld);
    // Draws the node itself; the default draws nothing.
    virtual void draw(Renderer& renderer, const Affine& nodeToWorld) {}

    // Listeners registered for this node (see input.h); they go with it.
    void attachListener(EventListener* l);
    void detachListener(EventListener* l);
    const std::vector<EventListener*>& getListenersForDispatch() const { return listeners_; }

    // Sort key used by drawing and by touch priority.
    unsigned getOrderOfArrival() const { return arrival_; }
    // Sorts the children by (local z, arrival) if needed.
    void sortChildren() const;

    Node();
    ~Node() override;

protected:
    template <class F>
    static std::string memberKey(F fn) {
        std::string k = "member:";
        const auto* p = reinterpret_cast<const unsigned char*>(&fn);
        static const char* hex = "0123456789abcdef";
        for (size_t i = 0; i < sizeof(fn); ++i) { k += hex[p[i] >> 4]; k += hex[p[i] & 15]; }
        return k;
    }

    Vec2 position_;
    Vec2 anchor_;
    Size contentSize_;
    float scaleX_ = 1, scaleY_ = 1;
    float rotation_ = 0;
    bool visible_ = true;
    uint8_t opacity_ = 255;
    Color3B color_;
    int tag_ = kTagNone;
    std::string name_;
    int localZ_ = 0;
    float globalZ_ = 0;
    unsigned arrival_ = 0;
    Node* parent_ = nullptr;
    mutable std::vector<Node*> children_;
    mutable bool childrenSorted_ = true;
    bool running_ = false;
    bool paused_ = false;
    std::vector<EventListener*> listeners_;

private:
    void insertChild(Node* child, int localZ);
    void detachChild(Node* child, size_t index, bool cleanup);
};

// A Scene is the root of a screen: content size = the visible size, anchor (0, 0).
class Scene : public Node {
public:
    static Scene* create() { return makeObject<Scene>(); }
    bool init() override;
};

// A Layer fills the visible size, anchor (0, 0).
class Layer : public Node {
public:
    static Layer* create() { return makeObject<Layer>(); }
    bool init() override;
};

// A layer filled with one colour (dimmers, fades).
class LayerColor : public Layer {
public:
    static LayerColor* create(Color4B color) { return makeObject<LayerColor>(color); }
    static LayerColor* create(Color4B color, float width, float height);
    bool init(Color4B color);
    bool init(Color4B color, float width, float height);
    void draw(Renderer& renderer, const Affine& nodeToWorld) override;
    using Layer::init;
};

}  // namespace engine
