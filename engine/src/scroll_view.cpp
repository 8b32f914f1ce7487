/*
 * Shows a window onto a larger inner container, to which the child calls are forwarded. One
 * number, offset_, gives the scroll position: 0 at the left or top end, maxOffset() at the other,
 * and setOffset() turns it into a position for inner_. It is changed by a finger (trackBegin,
 * trackMove, trackEnd), by timed scrolls and by glides, the last two run by update() according to
 * motion_. Touches arrive either directly or through interceptTouch() from a widget inside, and
 * both ways share the same tracking state.
 */
#include <engine/director.h>
#include <engine/renderer.h>
#include <engine/widgets.h>

#include <algorithm>
#include <cmath>

namespace engine::ui {

namespace {
const char* const kMotionKey = "engine.ui.scroll";
// Past an end the content follows the finger at this fraction, at most this much of the view.
constexpr float kResistance = 0.5f;
constexpr float kMaxOverscroll = 0.25f;
constexpr float kSpringBackSeconds = 0.3f;
// A glide starts above this speed (points per second) when the finger moved in the last
// kGlideWindow seconds, and slows down by the factor e every 1 / kGlideDecay seconds.
constexpr float kGlideMinSpeed = 50;
// Exponential decay never reaches zero, so the glide is cut off below this speed.
constexpr float kGlideStopSpeed = 10;
constexpr double kGlideWindow = 0.1;
constexpr float kGlideDecay = 6;

double now() { return Director::getInstance()->getTotalTime(); }
}  // namespace

bool ScrollView::init() {
    if (!Node::init() || !initWidget()) return false;
    anchor_ = {0, 0};
    inner_ = Node::create();
    if (!inner_) return false;
    inner_->setAnchorPoint({0, 0});
    // The class's own addChild would forward to inner_, so the base version is named to attach
    // inner_ itself.
    Node::addChild(inner_);
    layoutInner();
    return true;
}

// --- geometry --------------------------------------------------------------------------------

void ScrollView::setDirection(Direction d) {
    direction_ = d;
    // The range differs per axis, so an offset valid for the old direction may be too large for
    // the new one.
    setOffset(std::clamp(offset_, 0.0f, maxOffset()));
}

void ScrollView::setContentSize(Size s) {
    Node::setContentSize(s);
    if (!inner_) return;
    setInnerContainerSize(requestedInner_);
}

void ScrollView::setInnerContainerSize(Size s) {
    // The size is kept as asked for: with 300 requested, a view grown to 400 stretches the
    // container to 400, and a view shrunk to 200 brings it back to 300.
    requestedInner_ = s;
    if (!inner_) return;
    inner_->setContentSize({std::max(s.width, contentSize_.width), std::max(s.height, contentSize_.height)});
    setOffset(std::clamp(offset_, 0.0f, maxOffset()));
}

Size ScrollView::getInnerContainerSize() const { return inner_->getContentSize(); }
Vec2 ScrollView::getInnerContainerPosition() const { return inner_->getPosition(); }

Rect ScrollView::getViewWorldRect() const {
    return getNodeToWorldTransform().applyToRect(Rect(0, 0, contentSize_.width, contentSize_.height));
}

float ScrollView::maxOffset() const {
    Size in = inner_->getContentSize();
    float extra = direction_ == Direction::Horizontal ? in.width - contentSize_.width : in.height - contentSize_.height;
    return std::max(0.0f, extra);
}

// Finger position along the axis, in offset units: dragging the content towards its far end
// (left for horizontal, up for vertical) raises it.
float ScrollView::axisOf(Vec2 p) const { return direction_ == Direction::Horizontal ? -p.x : p.y; }

void ScrollView::setOffset(float o) {
    offset_ = o;
    layoutInner();
}

// y points up, so a view 100 high with a container 300 high puts the container at y -200 for
// offset 0 and at y 0 for offset 200, where the bottoms meet.
void ScrollView::layoutInner() {
    Size in = inner_->getContentSize();
    float top = contentSize_.height - in.height;  // the inner container's top on the view's top
    if (direction_ == Direction::Horizontal) inner_->setPosition(-offset_, top);
    else inner_->setPosition(0, top + offset_);
}

// Turns the offset the finger asks for into the one shown. In a view 200 long a pull 40 past the
// start shows 20, and from 100 on it stays at the limit of 50. Without bounce the ends are hard.
float ScrollView::dragged(float raw) const {
    float hi = maxOffset();
    if (!bounce_) return std::clamp(raw, 0.0f, hi);
    float viewLength = direction_ == Direction::Horizontal ? contentSize_.width : contentSize_.height;
    float limit = viewLength * kMaxOverscroll;
    if (raw < 0) return -std::min(-raw * kResistance, limit);
    if (raw > hi) return hi + std::min((raw - hi) * kResistance, limit);
    return raw;
}

// Inverse of dragged() short of its limit: a shown -20 gives -40 again, so a finger that grabs
// stretched content does not make it jump.
float ScrollView::undragged(float shown) const {
    float hi = maxOffset();
    if (shown < 0) return shown / kResistance;
    if (shown > hi) return hi + (shown - hi) / kResistance;
    return shown;
}

// --- children --------------------------------------------------------------------------------

void ScrollView::addChild(Node* child) { inner_->addChild(child); }
void ScrollView::addChild(Node* child, int localZ) { inner_->addChild(child, localZ); }
void ScrollView::addChild(Node* child, int localZ, int tag) { inner_->addChild(child, localZ, tag); }
void ScrollView::addChild(Node* child, int localZ, const std::string& name) { inner_->addChild(child, localZ, name); }
void ScrollView::removeChild(Node* child, bool cleanup) { inner_->removeChild(child, cleanup); }
void ScrollView::removeAllChildren() { inner_->removeAllChildren(); }
Node* ScrollView::getChildByTag(int tag) const { return inner_->getChildByTag(tag); }
const std::vector<Node*>& ScrollView::getChildren() const { return inner_->getChildren(); }

// --- ordered scrolls and motion --------------------------------------------------------------

void ScrollView::scrollToLeft(float seconds, bool attenuated) {
    if (direction_ == Direction::Horizontal) startTo(0, seconds, attenuated);
}
void ScrollView::scrollToRight(float seconds, bool attenuated) {
    if (direction_ == Direction::Horizontal) startTo(maxOffset(), seconds, attenuated);
}
void ScrollView::scrollToTop(float seconds, bool attenuated) {
    if (direction_ == Direction::Vertical) startTo(0, seconds, attenuated);
}
void ScrollView::scrollToBottom(float seconds, bool attenuated) {
    if (direction_ == Direction::Vertical) startTo(maxOffset(), seconds, attenuated);
}

void ScrollView::startTo(float target, float seconds, bool attenuated) {
    if (!(seconds > 0)) {  // zero, negative or NaN: at once
        stopMotion();
        setOffset(target);
        return;
    }
    from_ = offset_;
    to_ = target;
    duration_ = seconds;
    elapsed_ = 0;
    attenuated_ = attenuated;
    startMotion(Motion::To);
}

void ScrollView::startMotion(Motion m) {
    motion_ = m;
    schedule([this](float dt) { update(dt); }, kMotionKey);
}

void ScrollView::stopMotion() {
    if (motion_ == Motion::None) return;
    motion_ = Motion::None;
    unschedule(kMotionKey);
}

void ScrollView::cleanup() {
    Widget::cleanup();  // ends the motion's schedule
    motion_ = Motion::None;
}

void ScrollView::update(float dt) {
    if (motion_ == Motion::To) {
        elapsed_ += dt;
        // The margin absorbs rounding in the summed steps; the end sets to_ itself, so the result
        // is exact.
        if (elapsed_ >= duration_ - 1e-6f) {
            stopMotion();
            setOffset(to_);
            return;
        }
        float t = elapsed_ / duration_;
        // Cubic ease-out: halfway through the time, 1 - 0.5^3 = 0.875 of the way is covered.
        if (attenuated_) t = 1 - (1 - t) * (1 - t) * (1 - t);
        setOffset(from_ + (to_ - from_) * t);
    } else if (motion_ == Motion::Glide) {
        float hi = maxOffset();
        float o = offset_ + velocity_ * dt;
        // Starting at 600 points per second, a glide covers about 600 / 6 = 100 points unless an
        // end stops it first.
        velocity_ *= std::exp(-kGlideDecay * dt);
        if (o <= 0 || o >= hi || std::fabs(velocity_) < kGlideStopSpeed) {
            stopMotion();
            o = std::clamp(o, 0.0f, hi);
        }
        setOffset(o);
    }
}

// --- touches ---------------------------------------------------------------------------------

void ScrollView::setEnabled(bool enabled) {
    Widget::setEnabled(enabled);
    // Ending the touch as cancelled rules out a glide but still lets stretched content spring
    // back.
    if (!enabled && touch_) trackEnd(false);
}

void ScrollView::setTouchEnabled(bool enabled) {
    Widget::setTouchEnabled(enabled);
    if (!enabled && touch_) trackEnd(false);
}

bool ScrollView::onTouchBegan(Touch* t) {
    if (touch_ || !acceptsTouch() || !hitTest(t->getLocation())) return false;
    trackBegin(t);
    return true;
}

void ScrollView::onTouchMoved(Touch* t) {
    if (t == touch_.get()) trackMove(t, this);
}

void ScrollView::onTouchEnded(Touch* t) {
    if (t == touch_.get()) trackEnd(true);
}

void ScrollView::onTouchCancelled(Touch* t) {
    if (t == touch_.get()) trackEnd(false);
}

// Hears of touches held by a widget inside this one. Tracking starts without claiming the touch;
// the sender is asked to give it up only when trackMove() sees a drag.
void ScrollView::interceptTouch(TouchPhase phase, Widget* sender, Touch* t) {
    switch (phase) {
    case TouchPhase::Began:
        if (!touch_ && acceptsTouch()) trackBegin(t);
        break;
    case TouchPhase::Moved:
        if (t == touch_.get()) trackMove(t, sender);
        break;
    case TouchPhase::Ended:
    case TouchPhase::Cancelled:
        if (t == touch_.get()) trackEnd(phase == TouchPhase::Ended);
        break;
    }
}

void ScrollView::trackBegin(Touch* t) {
    touch_ = t;
    dragging_ = false;
    // A timed scroll goes on under a resting finger and stops only when a drag starts.
    if (motion_ == Motion::Glide) stopMotion();  // a finger catches the gliding content
    lastAxis_ = axisOf(t->getLocation());
    lastTime_ = now();
    touchVelocity_ = 0;
}

void ScrollView::trackMove(Touch* t, Widget* holder) {
    if (!enabled_ || !touchEnabled_) return;
    float a = axisOf(t->getLocation());
    if (!dragging_) {
        if (std::fabs(a - axisOf(t->getStartLocation())) <= kScrollThreshold) return;
        dragging_ = true;
        stopMotion();
        // The drag is anchored where the threshold was passed, not where the finger came down, so
        // the content does not jump by the threshold.
        anchorTouch_ = a;
        anchorOffset_ = undragged(offset_);
        lastAxis_ = a;
        lastTime_ = now();
        // From here the touch is a scroll, so the widget that held it is told to cancel.
        if (holder && holder != this) holder->cancelTouch();
        return;
    }
    setOffset(dragged(anchorOffset_ + (a - anchorTouch_)));
    double dt = now() - lastTime_;
    if (dt > 0) {  // moves within one frame add up to the next measurement
        touchVelocity_ = float((a - lastAxis_) / dt);
        lastAxis_ = a;
        lastTime_ = now();
    }
}

void ScrollView::trackEnd(bool lifted) {
    // The touch is released even when no drag took place, or onTouchBegan() would refuse the next
    // one.
    touch_ = RefPtr<Touch>();
    bool wasDragging = dragging_;
    dragging_ = false;
    if (!wasDragging) return;
    float hi = maxOffset();
    // Springing back is checked before gliding, since a glide step that is still past an end snaps
    // to that end at once.
    if (offset_ < 0 || offset_ > hi) {
        startTo(std::clamp(offset_, 0.0f, hi), kSpringBackSeconds, true);
    } else if (lifted && now() - lastTime_ <= kGlideWindow && std::fabs(touchVelocity_) > kGlideMinSpeed) {
        velocity_ = touchVelocity_;
        startMotion(Motion::Glide);
    }
}

// --- drawing ---------------------------------------------------------------------------------

void ScrollView::visit(Renderer& renderer, const Affine& parentToWorld) {
    if (!visible_) return;
    renderer.beginVisit();  // the clip is popped before the outermost visit flushes
    Affine m = parentToWorld * getNodeToParentTransform();
    renderer.pushClip(m.applyToRect(Rect(0, 0, contentSize_.width, contentSize_.height)));
    Widget::visit(renderer, parentToWorld);
    renderer.popClip();
    renderer.endVisit();
}

}  // namespace engine::ui
