// The widget base: switches, hit test and the touch hand-over to enclosing widgets.
#include <engine/widgets.h>

#include <engine/director.h>

namespace engine::ui {

// Registers this widget for touches. A handler may lead to the widget being removed, so each holds
// a reference to it until it returns.
bool Widget::initWidget() {
    listener_ = TouchClaimListener::create();
    if (!listener_) return false;
    listener_->onTouchBegan = [this](Touch* t, Event*) {
        RefPtr<Widget> keep(this);
        return onTouchBegan(t);
    };
    listener_->onTouchMoved = [this](Touch* t, Event*) {
        RefPtr<Widget> keep(this);
        onTouchMoved(t);
    };
    listener_->onTouchEnded = [this](Touch* t, Event*) {
        RefPtr<Widget> keep(this);
        onTouchEnded(t);
    };
    listener_->onTouchCancelled = [this](Touch* t, Event*) {
        RefPtr<Widget> keep(this);
        onTouchCancelled(t);
    };
    Director::getInstance()->getEventDispatcher().addListener(listener_, this);
    return true;
}

void Widget::setEnabled(bool enabled) { enabled_ = enabled; }
void Widget::setTouchEnabled(bool enabled) { touchEnabled_ = enabled; }

bool Widget::hitTest(Vec2 world) const {
    Vec2 local = convertToNodeSpace(world);
    // Tested in node space, so rotation and scaling are accounted for.
    if (!Rect(0, 0, contentSize_.width, contentSize_.height).containsPoint(local)) return false;
    // The point must also lie in each enclosing scroll view, since content outside is clipped.
    for (const Node* p = parent_; p; p = p->getParent()) {
        if (auto* view = dynamic_cast<const ScrollView*>(p); view && !view->getViewWorldRect().containsPoint(world))
            return false;
    }
    return true;
}

// An ancestor that is hidden or a disabled widget blocks the touch; one whose touches are merely
// switched off does not.
bool Widget::acceptsTouch() const {
    if (!enabled_ || !touchEnabled_ || !visible_) return false;
    for (const Node* p = parent_; p; p = p->getParent()) {
        if (!p->isVisible()) return false;
        if (auto* w = dynamic_cast<const Widget*>(p); w && !w->isEnabled()) return false;
    }
    return true;
}

// Offers the touch to the enclosing widgets, nearest first, passing over plain nodes. Each gets
// the original sender, not the previous step.
void Widget::propagate(TouchPhase phase, Touch* touch) {
    for (Node* p = parent_; p; p = p->getParent()) {
        if (auto* w = dynamic_cast<Widget*>(p)) {
            RefPtr<Widget> keep(w);
            w->interceptTouch(phase, this, touch);
        }
    }
}

void Widget::fireClick() {
    if (!click_) return;
    // The callback may drop the last other reference to this widget.
    RefPtr<Widget> keep(this);
    ClickCallback cb = click_;  // the callback may replace itself
    cb(this);
}

}  // namespace engine::ui
