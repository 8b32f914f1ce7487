/*
 * Draws a push button from up to three pictures and turns a touch into a click. init stacks the
 * pictures on one spot; updateLook shows one of them, chosen by enabled_ and highlighted_, and
 * runs after a change to either. A touch taken in onTouchBegan sets tracking_, and lifting it
 * clicks only if that still holds.
 */
#include <engine/sprite.h>
#include <engine/widgets.h>

namespace engine::ui {

namespace {
// Below every child the game adds, so badges and bursts on a button draw over its pictures.
constexpr int kPictureZ = -(1 << 30);
}  // namespace

bool Button::init(const std::string& normalFile, const std::string& pressedFile, const std::string& disabledFile) {
    if (!Node::init() || !initWidget()) return false;
    anchor_ = {0.5f, 0.5f};
    auto picture = [this](const std::string& file) -> Sprite* {
        if (file.empty()) return nullptr;
        Sprite* s = Sprite::create(file);
        if (s) Node::addChild(s, kPictureZ);
        return s;
    };
    normal_ = picture(normalFile);
    pressed_ = picture(pressedFile);
    disabled_ = picture(disabledFile);
    // The normal picture alone sets the button's size; the others are centred on it, whatever
    // their own size.
    if (normal_) setContentSize(normal_->getContentSize());
    for (Sprite* s : {normal_, pressed_, disabled_})
        if (s) s->setPosition(contentSize_.width / 2, contentSize_.height / 2);
    updateLook();
    return true;
}

void Button::setEnabled(bool enabled) {
    Widget::setEnabled(enabled);
    if (!enabled) cancelTouch();
    updateLook();
}

void Button::setTouchEnabled(bool enabled) {
    Widget::setTouchEnabled(enabled);
    if (!enabled) cancelTouch();
}

// Forgets the touch, so that lifting the finger later fires no click.
void Button::cancelTouch() {
    tracking_ = false;
    setHighlighted(false);
}

void Button::setHighlighted(bool on) {
    if (highlighted_ == on) return;
    highlighted_ = on;
    updateLook();
}

void Button::updateLook() {
    Sprite* shown = normal_;
    // Without a disabled picture, a disabled button falls back to the pressed or normal one.
    if (!enabled_ && disabled_) shown = disabled_;
    else if (highlighted_ && pressed_) shown = pressed_;
    for (Sprite* s : {normal_, pressed_, disabled_}) {
        if (!s) continue;
        s->setVisible(s == shown);
        s->setScale(s == shown && highlighted_ && pressedAction_ ? 1 + zoomScale_ : 1);
    }
}

bool Button::onTouchBegan(Touch* t) {
    // A second finger is refused while the first is tracked.
    if (tracking_ || !acceptsTouch() || !hitTest(t->getLocation())) return false;
    tracking_ = true;
    setHighlighted(true);
    propagate(TouchPhase::Began, t);
    return true;
}

void Button::onTouchMoved(Touch* t) {
    propagate(TouchPhase::Moved, t);  // an enclosing scroll view may take the touch over
    // propagate may have cancelled the touch, hence the test after it.
    if (tracking_) setHighlighted(hitTest(t->getLocation()));
}

void Button::onTouchEnded(Touch* t) {
    propagate(TouchPhase::Ended, t);
    // Decided before cancelTouch clears tracking_, but fired last, so the handler finds the button
    // released and nothing here touches it afterwards.
    bool click = tracking_ && acceptsTouch() && hitTest(t->getLocation());
    cancelTouch();
    if (click) fireClick();
}

void Button::onTouchCancelled(Touch* t) {
    propagate(TouchPhase::Cancelled, t);
    cancelTouch();
}

}  // namespace engine::ui
