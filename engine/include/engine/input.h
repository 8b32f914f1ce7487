// input.h: touches, key releases and their listeners.
//
// Listeners belong to a node and go with it. Delivery follows scene-graph priority: listeners of
// nodes drawn in front are called first. A listener delivers nothing while it is disabled, while
// its node is paused or outside the running scene, and while a scene change is under way.
//
// Two kinds of touch listener:
//  - TouchAllAtOnceListener gets every touch event (began, moved, ended, cancelled) with the list
//    of touches, and never swallows: all of them see the same touches.
//  - TouchClaimListener (menus, buttons, scroll views) is asked on touch began whether it takes
//    the touch. The first one, front-most first, that takes it keeps it: that touch's later
//    events go only to it, and the touch never reaches the all-at-once listeners.
//
// Touch locations are world points (origin lower left, y up); locationInView is the same touch
// in view coordinates (origin upper left, y down), as a phone reports it.
#pragma once

#include <engine/base.h>
#include <engine/math.h>

#include <functional>
#include <vector>

namespace engine {

class Node;
class Event;

class Touch : public Ref {
public:
    int getId() const { return id_; }
    Vec2 getLocation() const { return location_; }
    Vec2 getPreviousLocation() const { return previous_; }
    Vec2 getStartLocation() const { return start_; }
    Vec2 getLocationInView() const;
    Vec2 getDelta() const { return location_ - previous_; }

    // Engine use.
    static Touch* make(int id, Vec2 world);
    void moveTo(Vec2 world) { previous_ = location_; location_ = world; }

private:
    int id_ = 0;
    Vec2 location_, previous_, start_;
};

// Passed to handlers; handlers may ignore it.
class Event {
public:
    void stopPropagation() { stopped_ = true; }
    bool isStopped() const { return stopped_; }

private:
    bool stopped_ = false;
};

enum class KeyCode : int { Back = 6, Escape = 6, Menu = 15, Other = 0 };

class EventListener : public Ref {
public:
    void setEnabled(bool e) { enabled_ = e; }
    bool isEnabled() const { return enabled_; }
    Node* getNode() const { return node_; }

    // Engine use.
    void bind(Node* n) { node_ = n; }

protected:
    EventListener() = default;
    bool enabled_ = true;
    Node* node_ = nullptr;
};

class TouchAllAtOnceListener : public EventListener {
public:
    using Handler = std::function<void(const std::vector<Touch*>&, Event*)>;
    static TouchAllAtOnceListener* create() { return makeObject<TouchAllAtOnceListener>(); }
    bool init() { return true; }
    Handler onTouchesBegan, onTouchesMoved, onTouchesEnded, onTouchesCancelled;
};

class TouchClaimListener : public EventListener {
public:
    static TouchClaimListener* create() { return makeObject<TouchClaimListener>(); }
    bool init() { return true; }
    std::function<bool(Touch*, Event*)> onTouchBegan;  // true: take the touch
    std::function<void(Touch*, Event*)> onTouchMoved, onTouchEnded, onTouchCancelled;
};

class KeyListener : public EventListener {
public:
    static KeyListener* create() { return makeObject<KeyListener>(); }
    bool init() { return true; }
    std::function<void(KeyCode, Event*)> onKeyPressed, onKeyReleased;
};

class EventDispatcher {
public:
    // Registers a listener with scene-graph priority for node; it lives as long as the node.
    void addListener(EventListener* listener, Node* node);
    void removeListener(EventListener* listener);
    void removeListenersForNode(Node* node);

    // Host input, in world points. Touch ids are the platform's finger ids.
    void touchBegan(int id, Vec2 world);
    void touchMoved(int id, Vec2 world);
    void touchEnded(int id, Vec2 world);
    void touchCancelled(int id, Vec2 world);
    void keyReleased(KeyCode key);
    void keyPressed(KeyCode key);
    // Ends every touch under way as cancelled (scene change, background).
    void cancelAllTouches();

    bool hasActiveTouches() const { return !active_.empty(); }
    ~EventDispatcher();

private:
    struct Active {
        RefPtr<Touch> touch;
        RefPtr<TouchClaimListener> claimedBy;  // null: goes to the all-at-once listeners
    };
    enum class Phase { Began, Moved, Ended, Cancelled };
    void dispatchTouch(int id, Vec2 world, Phase phase);
    // Listeners of the running scene that may receive now, front-most first.
    template <class L>
    std::vector<RefPtr<L>> ordered() const;
    bool listenerLive(const EventListener* l) const;

    std::vector<EventListener*> listeners_;  // retained
    std::vector<Active> active_;
};

}  // namespace engine
