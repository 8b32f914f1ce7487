/*
 * Implements the scene tree: ownership of children, drawing order, transforms, and the running
 * state that controls actions and schedules. A parent holds one reference to each child, taken in
 * insertChild and given back in detachChild or the destructor. Entering a running tree resumes a
 * node's actions and schedules and leaving it pauses them, while cleanup removes them for good.
 * visit walks the tree for drawing, sorting children only when an insertion or a z change has
 * marked them unsorted.
 */
#include <engine/node.h>

#include <engine/actions.h>
#include <engine/director.h>
#include <engine/input.h>
#include <engine/renderer.h>
#include <engine/scheduler.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

namespace {
unsigned nextArrival() {
    static unsigned counter = 0;
    return ++counter;
}
Director& director() { return *Director::getInstance(); }
}  // namespace

Node::Node() : arrival_(nextArrival()) {}

Node::~Node() {
    for (Node* child : children_) {
        // A child may outlive this node if someone else holds a reference, so its back pointer is
        // cleared before the release.
        child->parent_ = nullptr;
        child->release();
    }
    children_.clear();
    // existingInstance can give null, in which case there is no dispatcher or scheduler to
    // unregister from.
    if (Director* d = Director::existingInstance()) {
        if (!listeners_.empty()) d->getEventDispatcher().removeListenersForNode(this);
        d->getScheduler().unscheduleAllForTarget(this);
    }
}

void Node::setLocalZOrder(int z) {
    localZ_ = z;
    // A fresh arrival number places the node after siblings of equal z, even when z is set to the
    // value it already had.
    arrival_ = nextArrival();
    if (parent_) parent_->childrenSorted_ = false;
}

void Node::addChild(Node* child) { addChild(child, child ? child->localZ_ : 0); }

void Node::addChild(Node* child, int localZ) {
    // A child that already has a parent is ignored rather than moved; it has to be removed from
    // the old parent first.
    if (!child || child->parent_ || child == this) return;
    insertChild(child, localZ);
}

void Node::addChild(Node* child, int localZ, int tag) {
    if (!child) return;
    child->setTag(tag);
    addChild(child, localZ);
}

void Node::addChild(Node* child, int localZ, const std::string& name) {
    if (!child) return;
    child->setName(name);
    addChild(child, localZ);
}

void Node::insertChild(Node* child, int localZ) {
    child->retain();
    child->parent_ = this;
    child->localZ_ = localZ;
    child->arrival_ = nextArrival();
    children_.push_back(child);
    childrenSorted_ = false;
    // Entering comes last, because onEnter may run code that expects the child to be linked to its
    // parent already.
    if (running_) child->onEnter();
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    // The parent may hold the last reference, so this node may be gone when the call returns.
    if (parent_) parent_->removeChild(this, cleanup);
}

void Node::removeChild(Node* child, bool cleanup) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it != children_.end()) detachChild(child, size_t(it - children_.begin()), cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* c = getChildByTag(tag)) removeChild(c, cleanup);
}

void Node::detachChild(Node* child, size_t index, bool cleanup) {
    // The child leaves the list before its callbacks run: onExit may change children_, which would
    // make index wrong. parent_ stays set until the callbacks are done.
    children_.erase(children_.begin() + long(index));
    if (child->running_) child->onExit();
    // Without cleanup, actions and schedules remain, paused by onExit, and continue if the node is
    // added to a running parent again.
    if (cleanup) child->cleanup();
    child->parent_ = nullptr;
    // Matches the retain in insertChild and may delete the child, so nothing touches it
    // afterwards.
    child->release();
}

// Takes children from the back, so no erase has to shift others, and reads the list afresh each
// round in case a callback changed it.
void Node::removeAllChildrenWithCleanup(bool cleanup) {
    while (!children_.empty()) detachChild(children_.back(), children_.size() - 1, cleanup);
}

Node* Node::getChildByTag(int tag) const {
    for (Node* c : children_)
        if (c->tag_ == tag) return c;
    return nullptr;
}

Node* Node::getChildByName(std::string_view name) const {
    for (Node* c : children_)
        if (c->name_ == name) return c;
    return nullptr;
}

// Searches depth first and includes this node, unlike getChildByTag, which looks at direct
// children only.
Node* Node::findByTag(int tag) {
    if (tag_ == tag) return this;
    for (Node* c : getChildren())
        if (Node* n = c->findByTag(tag)) return n;
    return nullptr;
}

Node* Node::findByName(std::string_view name) {
    if (name_ == name) return this;
    for (Node* c : getChildren())
        if (Node* n = c->findByName(name)) return n;
    return nullptr;
}

void Node::sortChildren() const {
    if (childrenSorted_) return;
    // Orders by z, then by arrival: children with (z, arrival) of (0, 5), (0, 8) and (-1, 9) come
    // out as 9, 5, 8.
    std::stable_sort(children_.begin(), children_.end(), [](const Node* a, const Node* b) {
        return a->localZ_ != b->localZ_ ? a->localZ_ < b->localZ_ : a->arrival_ < b->arrival_;
    });
    childrenSorted_ = true;
}

Affine Node::getNodeToParentTransform() const {
    // translate(position) * rotate(clockwise) * scale * translate(-anchor in points)
    float rad = rotation_ * std::numbers::pi_v<float> / 180.0f;
    float cs = 1, sn = 0;
    if (rotation_ != 0) {
        cs = std::cos(rad);
        sn = std::sin(rad);
    }
    Affine m;
    // Positive rotation is clockwise with y pointing up: at 90 degrees b is -1 and c is 1, so the
    // point (1, 0) goes to (0, -1).
    m.a = cs * scaleX_;
    m.b = -sn * scaleX_;
    m.c = sn * scaleY_;
    m.d = cs * scaleY_;
    float ax = anchor_.x * contentSize_.width, ay = anchor_.y * contentSize_.height;
    // Places the anchor point exactly on position_. For a 100 x 50 node with anchor 0.5, 0.5,
    // scale 2 and no rotation, the origin lands at position minus (100, 50).
    m.tx = position_.x - (m.a * ax + m.c * ay);
    m.ty = position_.y - (m.b * ax + m.d * ay);
    return m;
}

Affine Node::getNodeToWorldTransform() const {
    Affine m = getNodeToParentTransform();
    // Each ancestor's matrix goes on the left, so a point passes through the nearest parent first.
    for (const Node* p = parent_; p; p = p->parent_) m = p->getNodeToParentTransform() * m;
    return m;
}

Rect Node::getBoundingBox() const {
    // The result is in the parent's space: an upright rectangle around the rotated and scaled
    // content.
    return getNodeToParentTransform().applyToRect(Rect(0, 0, contentSize_.width, contentSize_.height));
}

// --- actions -------------------------------------------------------------------------------

Action* Node::runAction(Action* action) {
    if (!action) return nullptr;
    // An action given to a node that is not running starts paused; the resume in onEnter sets it
    // going. Schedules follow the same rule.
    director().getActionManager().addAction(action, this, !running_ || paused_);
    return action;
}

void Node::stopAllActions() { director().getActionManager().removeAllActionsFromTarget(this); }
void Node::stopAction(Action* action) { director().getActionManager().removeAction(action); }
void Node::stopActionByTag(int tag) { director().getActionManager().removeActionByTag(tag, this); }
Action* Node::getActionByTag(int tag) const { return director().getActionManager().getActionByTag(tag, this); }
int Node::getNumberOfRunningActions() const {
    return director().getActionManager().getNumberOfRunningActionsInTarget(this);
}

// --- schedules -----------------------------------------------------------------------------

void Node::schedule(std::function<void(float)> fn, const std::string& key, float interval) {
    director().getScheduler().schedule(std::move(fn), this, key, interval, Scheduler::kRepeatForever, 0,
                                       !running_ || paused_);
}

void Node::scheduleOnce(std::function<void(float)> fn, float delay, const std::string& key) {
    director().getScheduler().scheduleOnce(std::move(fn), this, key, delay, !running_ || paused_);
}

void Node::unschedule(const std::string& key) { director().getScheduler().unschedule(this, key); }
bool Node::isScheduled(const std::string& key) const {
    return director().getScheduler().isScheduled(const_cast<Node*>(this), key);
}
void Node::unscheduleAllCallbacks() { director().getScheduler().unscheduleAllForTarget(this); }

// Affects this node alone; children keep running.
void Node::pause() {
    paused_ = true;
    director().getScheduler().pauseTarget(this);
    director().getActionManager().pauseTarget(this);
}

void Node::resume() {
    paused_ = false;
    director().getScheduler().resumeTarget(this);
    director().getActionManager().resumeTarget(this);
}

// --- life ----------------------------------------------------------------------------------

void Node::onEnter() {
    running_ = true;
    // Also lifts a pause made by hand before the node entered.
    resume();
    // A child's onEnter may add or remove siblings, so the loop runs over a copy that holds
    // references. The test below skips children that have since been removed or have already
    // entered.
    std::vector<RefPtr<Node>> kids(children_.begin(), children_.end());
    for (auto& c : kids)
        if (c->parent_ == this && !c->running_) c->onEnter();
}

void Node::onExit() {
    // Cleared before the children are told, so a child added during their onExit is not entered by
    // insertChild.
    running_ = false;
    pause();
    std::vector<RefPtr<Node>> kids(children_.begin(), children_.end());
    for (auto& c : kids)
        if (c->parent_ == this && c->running_) c->onExit();
}

void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    std::vector<RefPtr<Node>> kids(children_.begin(), children_.end());
    for (auto& c : kids) c->cleanup();
}

// --- drawing -------------------------------------------------------------------------------

void Node::visit(Renderer& renderer, const Affine& parentToWorld) {
    // Returning here skips the whole subtree, and comes before beginVisit so that begin and end
    // calls stay paired.
    if (!visible_) return;
    renderer.beginVisit();
    Affine m = parentToWorld * getNodeToParentTransform();
    sortChildren();
    size_t i = 0, n = children_.size();
    // Relies on the sort: children with negative z come first and are drawn beneath this node, the
    // others above it. The count n is taken once, so draw must not add or remove children.
    for (; i < n && children_[i]->localZ_ < 0; ++i) children_[i]->visit(renderer, m);
    draw(renderer, m);
    for (; i < n; ++i) children_[i]->visit(renderer, m);
    renderer.endVisit();
}

// Takes no reference here; the destructor uses the list to tell whether the dispatcher has
// anything to remove.
void Node::attachListener(EventListener* l) { listeners_.push_back(l); }
void Node::detachListener(EventListener* l) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), l), listeners_.end());
}

// --- Scene and Layer -----------------------------------------------------------------------

bool Scene::init() {
    anchor_ = {0, 0};
    contentSize_ = director().getVisibleSize();
    return true;
}

bool Layer::init() {
    anchor_ = {0, 0};
    contentSize_ = director().getVisibleSize();
    return true;
}

LayerColor* LayerColor::create(Color4B color, float width, float height) {
    return makeObject<LayerColor>(color, width, height);
}

bool LayerColor::init(Color4B color) {
    Size s = director().getVisibleSize();
    return init(color, s.width, s.height);
}

bool LayerColor::init(Color4B color, float width, float height) {
    if (!Layer::init()) return false;
    // Replaces the visible size that Layer::init has just set, so it has to come after that call.
    contentSize_ = {width, height};
    color_ = {color.r, color.g, color.b};
    // The colour's alpha lives in opacity_, so a later setOpacity replaces it rather than
    // multiplying with it.
    opacity_ = color.a;
    return true;
}

}  // namespace engine
