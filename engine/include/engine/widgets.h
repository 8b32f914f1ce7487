// widgets.h: buttons and scroll views (namespace engine::ui).
//
// Widget is the base of both: an enabled switch, a touch-enabled switch and a click callback
// that gets the widget as its sender. Both switches start on.
//
// Button. A picture button: a normal picture, optionally a pressed and a disabled picture
// (shown while pressed and while disabled; without them the normal picture stays). Its content
// size is the normal picture's size, its anchor the centre. With the pressed zoom on, the shown
// picture is scaled by 1 + zoom scale about its centre while the finger is on the button (the
// button's own scale, its box and its children do not change). Children added to a button are
// drawn over its pictures.
//  - A button takes (claims) a touch that begins inside its box, in its own node space, while it
//    is enabled, touch-enabled and visible, every ancestor is visible, every ancestor widget is
//    enabled, and the point lies inside every scroll view around it (what is clipped away cannot
//    be hit). A button scaled to 0 is never hit. A taken touch never reaches the all-at-once
//    listeners (input.h).
//  - The click callback runs when the finger lifts inside the box. Moving off the box and back
//    shows the pressed look again; lifting outside clicks nothing.
//  - A button whose touch is off takes no touch at all: the tap goes to whatever is behind it,
//    so a badge button on a parent button passes taps on it to the parent (where they lie inside
//    the parent's box).
//
// ScrollView. A clipped window (the view size, setContentSize) on a larger inner container
// (setInnerContainerSize) that scrolls along one axis. Its anchor is (0, 0).
//  - Children added with ScrollView::addChild go into the inner container; their positions are
//    in the inner container's space, origin at its lower-left corner. (Node::addChild through a
//    plain Node pointer adds to the scroll view itself, outside the scrolled content.)
//  - The inner container is never smaller than the view; a smaller size is raised to the view's.
//    On the cross axis it is aligned to the view's top (horizontal) or left edge (vertical). At
//    first the view shows the left end (horizontal) or the top end (vertical).
//  - The scroll offset is kept, measured from the left or top end, when the view size or the
//    inner size changes, clamped into the new range.
//  - Dragging: a touch that begins inside the view, on a button inside it or on the view itself,
//    scrolls once it has moved more than kScrollThreshold points along the axis. From then on
//    the button that had the touch is released without a click. After the finger lifts the
//    content glides on briefly with the speed it had, stopping at an end. With bounce on, the
//    finger may pull the content past either end (with resistance), and it springs back after
//    release; with bounce off it stops at the ends. One finger at a time scrolls.
//  - scrollToLeft/Right (horizontal views) and scrollToTop/Bottom (vertical views), given
//    (seconds, attenuated), move the content to that end in the given time, evenly or
//    (attenuated) slowing towards the end; 0 seconds jumps at once. They work whatever the
//    switches say; a touch that starts a drag stops them.
//  - Touch-enabled off: the view neither takes touches nor scrolls under a finger; buttons inside
//    still click. Enabled off: besides that, no button inside takes a touch (touches go on to
//    whatever lies behind). Either switch turned off during a drag ends the drag (content pulled
//    past an end springs back).
//  - Children are drawn clipped to the view rectangle (the upright box around it in the world).
//  - There is no scroll bar.
#pragma once

#include <engine/input.h>
#include <engine/node.h>

#include <functional>
#include <string>

namespace engine {
class Sprite;
}

namespace engine::ui {

class ScrollView;

class Widget : public Node {
public:
    using ClickCallback = std::function<void(Ref* sender)>;

    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return touchEnabled_; }
    void addClickEventListener(ClickCallback cb) { click_ = std::move(cb); }

    // The world point lies inside the content box (node space) and inside every scroll view
    // around this widget.
    bool hitTest(Vec2 world) const;

    // Widget use: a touch taken by a widget inside this one, reported as it goes.
    enum class TouchPhase { Began, Moved, Ended, Cancelled };
    virtual void interceptTouch(TouchPhase, Widget* /*sender*/, Touch*) {}
    // Widget use: the touch this widget holds was taken over (a scroll view started dragging);
    // it ends without a click.
    virtual void cancelTouch() {}

protected:
    bool initWidget();
    // Enabled, touch-enabled, visible with every ancestor, every ancestor widget enabled.
    bool acceptsTouch() const;
    // Reports a touch to every widget ancestor, nearest first.
    void propagate(TouchPhase phase, Touch* touch);
    void fireClick();

    virtual bool onTouchBegan(Touch*) { return false; }
    virtual void onTouchMoved(Touch*) {}
    virtual void onTouchEnded(Touch*) {}
    virtual void onTouchCancelled(Touch*) {}

    bool enabled_ = true;
    bool touchEnabled_ = true;
    ClickCallback click_;
    TouchClaimListener* listener_ = nullptr;  // owned by the dispatcher, goes with the node
};

class Button : public Widget {
public:
    static Button* create(const std::string& normalFile, const std::string& pressedFile = "",
                          const std::string& disabledFile = "") {
        return makeObject<Button>(normalFile, pressedFile, disabledFile);
    }
    bool init(const std::string& normalFile, const std::string& pressedFile, const std::string& disabledFile);
    using Node::init;

    void setEnabled(bool enabled) override;
    void setTouchEnabled(bool enabled) override;
    // Zoom of the shown picture while pressed (off at first; zoom scale 0.1 at first).
    void setPressedActionEnabled(bool on) { pressedAction_ = on; }
    bool isPressedActionEnabled() const { return pressedAction_; }
    void setZoomScale(float scale) { zoomScale_ = scale; }
    float getZoomScale() const { return zoomScale_; }

    // True while a finger holds the button and lies on it.
    bool isHighlighted() const { return highlighted_; }
    Sprite* getNormalPicture() const { return normal_; }

    void cancelTouch() override;

    Button() = default;

protected:
    bool onTouchBegan(Touch* t) override;
    void onTouchMoved(Touch* t) override;
    void onTouchEnded(Touch* t) override;
    void onTouchCancelled(Touch* t) override;

private:
    void setHighlighted(bool on);
    void updateLook();

    Sprite* normal_ = nullptr;
    Sprite* pressed_ = nullptr;
    Sprite* disabled_ = nullptr;
    bool pressedAction_ = false;
    float zoomScale_ = 0.1f;
    bool tracking_ = false;     // holds a touch that may still click
    bool highlighted_ = false;
};

class ScrollView : public Widget {
public:
    enum class Direction { Horizontal, Vertical };
    // Movement along the axis after which a touch scrolls instead of clicking.
    static constexpr float kScrollThreshold = 10;

    static ScrollView* create() { return makeObject<ScrollView>(); }
    bool init() override;

    void setDirection(Direction d);
    Direction getDirection() const { return direction_; }
    // The view size.
    void setContentSize(Size s) override;
    void setInnerContainerSize(Size s);
    Size getInnerContainerSize() const;
    Node* getInnerContainer() const { return inner_; }
    // Position of the inner container in the view's space (0 at the left end; at the top end
    // its y is view height - inner height).
    Vec2 getInnerContainerPosition() const;
    void setBounceEnabled(bool on) { bounce_ = on; }
    bool isBounceEnabled() const { return bounce_; }

    void scrollToLeft(float seconds, bool attenuated);
    void scrollToRight(float seconds, bool attenuated);
    void scrollToTop(float seconds, bool attenuated);
    void scrollToBottom(float seconds, bool attenuated);
    // The content is moving on its own (an ordered scroll, a glide, a spring back).
    bool isAutoScrolling() const { return motion_ != Motion::None; }

    void setEnabled(bool enabled) override;
    void setTouchEnabled(bool enabled) override;

    // Into the inner container.
    void addChild(Node* child);
    void addChild(Node* child, int localZ);
    void addChild(Node* child, int localZ, int tag);
    void addChild(Node* child, int localZ, const std::string& name);
    void removeChild(Node* child, bool cleanup = true);
    void removeAllChildren();
    Node* getChildByTag(int tag) const;
    const std::vector<Node*>& getChildren() const;

    void interceptTouch(TouchPhase phase, Widget* sender, Touch* touch) override;
    void cleanup() override;
    void visit(Renderer& renderer, const Affine& parentToWorld) override;

    // The view rectangle in world points.
    Rect getViewWorldRect() const;

    ScrollView() = default;

protected:
    bool onTouchBegan(Touch* t) override;
    void onTouchMoved(Touch* t) override;
    void onTouchEnded(Touch* t) override;
    void onTouchCancelled(Touch* t) override;

private:
    enum class Motion { None, To, Glide };
    // Scroll offset along the axis: 0 at the left or top end, growing towards the other end.
    float maxOffset() const;
    float axisOf(Vec2 p) const;
    void setOffset(float o);
    void layoutInner();
    void startTo(float target, float seconds, bool attenuated);
    void startMotion(Motion m);
    void stopMotion();
    void update(float dt);

    void trackBegin(Touch* t);
    void trackMove(Touch* t, Widget* holder);
    // lifted: the finger left the glass (a glide may follow); otherwise cancelled or switched off.
    void trackEnd(bool lifted);
    // Offset shown for a finger offset (resistance past the ends) and back.
    float dragged(float raw) const;
    float undragged(float shown) const;

    Node* inner_ = nullptr;
    Direction direction_ = Direction::Horizontal;
    bool bounce_ = false;
    float offset_ = 0;
    Size requestedInner_;

    Motion motion_ = Motion::None;
    float from_ = 0, to_ = 0, duration_ = 0, elapsed_ = 0;
    bool attenuated_ = false;
    float velocity_ = 0;  // points per second along the offset, during a glide

    // The touch being followed.
    RefPtr<Touch> touch_;
    bool dragging_ = false;
    float anchorTouch_ = 0, anchorOffset_ = 0;
    float lastAxis_ = 0;
    double lastTime_ = 0;
    float touchVelocity_ = 0;
};

}  // namespace engine::ui
