/*
 * Turns raw touch and key events into listener callbacks. Listeners are retained in one list and
 * bound to a node each; for an event, ordered() walks the running scene and yields the eligible
 * ones front-most first. A new touch is offered to the claiming listeners in turn, and the first
 * to accept owns its moves and its end; an unclaimed touch goes to the all-at-once listeners.
 * active_ holds each touch from its begin to its end. Callbacks may change listeners or scenes, so
 * dispatch works on retained copies.
 */
#include <engine/input.h>

#include <engine/director.h>
#include <engine/node.h>

#include <algorithm>

namespace engine {

// The touch is autoreleased, so whoever keeps it must hold a reference, as Active does. All three
// positions start equal, so a new touch shows no movement.
Touch* Touch::make(int id, Vec2 world) {
    auto* t = new (std::nothrow) Touch();
    if (!t) return nullptr;
    t->id_ = id;
    t->location_ = t->previous_ = t->start_ = world;
    t->autorelease();
    return t;
}

Vec2 Touch::getLocationInView() const { return Director::getInstance()->convertToUI(location_); }

EventDispatcher::~EventDispatcher() {
    active_.clear();
    for (EventListener* l : listeners_) {
        if (Node* n = l->getNode()) n->detachListener(l);
        l->bind(nullptr);
        l->release();
    }
    listeners_.clear();
}

void EventDispatcher::addListener(EventListener* listener, Node* node) {
    // A listener has at most one node: adding it again does nothing until it has been removed.
    if (!listener || !node || listener->getNode()) return;
    listener->retain();
    listener->bind(node);
    node->attachListener(listener);
    listeners_.push_back(listener);
}

void EventDispatcher::removeListener(EventListener* listener) {
    auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it == listeners_.end()) return;
    // The pointer is only compared until it is found in the list. The release comes last, since it
    // may destroy the listener.
    listeners_.erase(it);
    if (Node* n = listener->getNode()) n->detachListener(listener);
    listener->bind(nullptr);
    listener->release();
}

void EventDispatcher::removeListenersForNode(Node* node) {
    // Collected first, because removeListener() erases from listeners_ and would invalidate the
    // loop's iterators.
    std::vector<EventListener*> mine;
    for (EventListener* l : listeners_)
        if (l->getNode() == node) mine.push_back(l);
    for (EventListener* l : mine) removeListener(l);
}

// Asked when listeners are collected and again before most calls, as an earlier callback may have
// disabled, removed or paused this one.
bool EventDispatcher::listenerLive(const EventListener* l) const {
    if (!l->isEnabled()) return false;
    const Node* n = l->getNode();
    if (!n || !n->isRunning() || n->isPaused()) return false;
    // Only nodes of the running scene receive input.
    const Node* root = n;
    while (root->getParent()) root = root->getParent();
    return root == Director::getInstance()->getRunningScene();
}

namespace {
struct Order {
    float globalZ;
    unsigned index;
};
// Numbers the nodes in drawing order: children with negative local Z, the node, then the rest.
// Children at -1, 0 and 2 give child 0, node 1, children 2 and 3. The split relies on the children
// being sorted by local Z.
void collectOrder(Node* n, unsigned& counter, std::vector<std::pair<Node*, Order>>& out) {
    const auto& kids = n->getChildren();
    size_t i = 0;
    for (; i < kids.size() && kids[i]->getLocalZOrder() < 0; ++i) collectOrder(kids[i], counter, out);
    out.push_back({n, {n->getGlobalZOrder(), counter++}});
    for (; i < kids.size(); ++i) collectOrder(kids[i], counter, out);
}
}  // namespace

template <class L>
std::vector<RefPtr<L>> EventDispatcher::ordered() const {
    std::vector<RefPtr<L>> result;
    Director* d = Director::getInstance();
    if (!d->acceptsInput()) return result;
    std::vector<std::pair<L*, Order>> live;
    bool any = false;
    // Spares the walk of the whole scene when no listener of this type could be called.
    for (EventListener* l : listeners_)
        if (dynamic_cast<L*>(l) && listenerLive(l)) any = true;
    if (!any) return result;
    std::vector<std::pair<Node*, Order>> order;
    unsigned counter = 0;
    collectOrder(d->getRunningScene(), counter, order);
    // Stability keeps the walk's order among equal global Z: A, B, C with 0, 5, 0 sort to A, C, B
    // and are then visited B, C, A.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.second.globalZ < b.second.globalZ; });
    // Front-most first: reverse drawing order; a node's listeners keep their registration order.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        for (EventListener* l : it->first->getListenersForDispatch()) {
            if (auto* typed = dynamic_cast<L*>(l); typed && listenerLive(l)) result.emplace_back(typed);
        }
    }
    return result;
}

void EventDispatcher::touchBegan(int id, Vec2 world) { dispatchTouch(id, world, Phase::Began); }
void EventDispatcher::touchMoved(int id, Vec2 world) { dispatchTouch(id, world, Phase::Moved); }
void EventDispatcher::touchEnded(int id, Vec2 world) { dispatchTouch(id, world, Phase::Ended); }
void EventDispatcher::touchCancelled(int id, Vec2 world) { dispatchTouch(id, world, Phase::Cancelled); }

void EventDispatcher::dispatchTouch(int id, Vec2 world, Phase phase) {
    auto it = std::find_if(active_.begin(), active_.end(), [id](const Active& a) { return a.touch->getId() == id; });
    if (phase == Phase::Began) {
        if (it != active_.end()) active_.erase(it);  // a lost end: start over
        if (!Director::getInstance()->acceptsInput()) return;
        Active a{RefPtr<Touch>(Touch::make(id, world)), {}};
        active_.push_back(a);
        Event event;
        for (auto& claim : ordered<TouchClaimListener>()) {
            if (!listenerLive(claim.get())) continue;
            if (claim->onTouchBegan && claim->onTouchBegan(a.touch.get(), &event)) {
                active_.back().claimedBy = claim;
                // A claim ends the search: listeners further back and the all-at-once ones never
                // see this touch.
                return;
            }
        }
        std::vector<Touch*> touches{a.touch.get()};
        for (auto& l : ordered<TouchAllAtOnceListener>()) {
            if (l->onTouchesBegan && listenerLive(l.get())) l->onTouchesBegan(touches, &event);
        }
        return;
    }
    if (it == active_.end()) return;  // a touch that began while input was off
    // The copy keeps the touch and its claimer alive after the erase and through callbacks that
    // change active_.
    Active a = *it;
    a.touch->moveTo(world);
    if (phase == Phase::Ended || phase == Phase::Cancelled) active_.erase(it);
    Event event;
    if (a.claimedBy) {
        TouchClaimListener* c = a.claimedBy.get();
        // A claimer that can no longer receive input loses moves, and gets a cancel in place of
        // the end if it still has a node.
        if (!c->getNode() || !listenerLive(c)) {
            if (phase != Phase::Moved && c->getNode() && c->onTouchCancelled) c->onTouchCancelled(a.touch.get(), &event);
            return;
        }
        auto& fn = phase == Phase::Moved ? c->onTouchMoved : phase == Phase::Ended ? c->onTouchEnded : c->onTouchCancelled;
        if (fn) fn(a.touch.get(), &event);
        return;
    }
    std::vector<Touch*> touches{a.touch.get()};
    for (auto& l : ordered<TouchAllAtOnceListener>()) {
        auto& fn = phase == Phase::Moved ? l->onTouchesMoved : phase == Phase::Ended ? l->onTouchesEnded : l->onTouchesCancelled;
        if (fn && listenerLive(l.get())) fn(touches, &event);
    }
}

void EventDispatcher::cancelAllTouches() {
    std::vector<Active> all;
    // Emptied before the callbacks, so a nested call finds no touch to cancel twice. Claimers are
    // told even when paused or disabled, as long as they have a node.
    all.swap(active_);
    Event event;
    for (auto& a : all) {
        if (a.claimedBy && a.claimedBy->getNode() && a.claimedBy->onTouchCancelled)
            a.claimedBy->onTouchCancelled(a.touch.get(), &event);
    }
}

// Keys cannot be claimed: each live listener with a callback gets them, front-most first.
void EventDispatcher::keyReleased(KeyCode key) {
    Event event;
    for (auto& l : ordered<KeyListener>())
        if (l->onKeyReleased && listenerLive(l.get())) l->onKeyReleased(key, &event);
}

void EventDispatcher::keyPressed(KeyCode key) {
    Event event;
    for (auto& l : ordered<KeyListener>())
        if (l->onKeyPressed && listenerLive(l.get())) l->onKeyPressed(key, &event);
}

}  // namespace engine
