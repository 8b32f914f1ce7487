/*
 * Implements image buttons and the menu that turns touches into button callbacks. A MenuItemImage
 * holds up to two sprites as children and shows one of them according to its pressed state. The
 * Menu keeps the item under the finger in selectedItem_, from the start of a touch until it ends
 * or is cancelled, and moves the pressed state along as the finger slides. The callback runs on
 * release, for the item pressed at that moment.
 */
#include <engine/menu.h>

#include <engine/director.h>
#include <engine/sprite.h>

namespace engine {

MenuItemImage* MenuItemImage::create(const std::string& normal, const std::string& selected, Callback cb) {
    return makeObject<MenuItemImage>(normal, selected, std::move(cb));
}

bool MenuItemImage::init(const std::string& normal, const std::string& selected, Callback cb) {
    anchor_ = {0.5f, 0.5f};
    callback_ = std::move(cb);
    setNormalImage(normal);
    if (!selected.empty()) setSelectedImage(selected);
    // Only the normal image is required. Without a selected image, the normal one stays visible
    // while the item is pressed.
    return normal_ != nullptr;
}

void MenuItemImage::setNormalImage(const std::string& file) { setNormalImage(Sprite::create(file)); }
void MenuItemImage::setSelectedImage(const std::string& file) { setSelectedImage(Sprite::create(file)); }

void MenuItemImage::setNormalImage(Sprite* s) {
    if (!s || s == normal_) return;
    // Removing the old sprite gives up the parent's reference to it, so normal_ is replaced
    // straight afterwards. The new sprite needs to be without a parent, as addChild ignores one
    // that has a parent.
    if (normal_) removeChild(normal_, true);
    normal_ = s;
    s->setAnchorPoint({0, 0});
    s->setPosition(0, 0);
    addChild(s);
    // The touch area follows the normal image alone; setSelectedImage does not change it.
    setContentSize(s->getContentSize());
    // A sprite set later takes over the item's present opacity and colour, which setOpacity and
    // setColor otherwise pass on.
    normal_->setOpacity(opacity_);
    normal_->setColor(color_);
    updateImages();
}

void MenuItemImage::setSelectedImage(Sprite* s) {
    if (!s || s == selected_) return;
    if (selected_) removeChild(selected_, true);
    selected_ = s;
    s->setAnchorPoint({0, 0});
    s->setPosition(0, 0);
    addChild(s);
    selected_->setOpacity(opacity_);
    selected_->setColor(color_);
    updateImages();
}

void MenuItemImage::updateImages() {
    bool showSelected = isSelected_ && selected_;
    if (normal_) normal_->setVisible(!showSelected);
    if (selected_) selected_->setVisible(showSelected);
}

void MenuItemImage::setOpacity(uint8_t o) {
    Node::setOpacity(o);
    if (normal_) normal_->setOpacity(o);
    if (selected_) selected_->setOpacity(o);
}

void MenuItemImage::setColor(Color3B c) {
    Node::setColor(c);
    if (normal_) normal_->setColor(c);
    if (selected_) selected_->setColor(c);
}

void MenuItemImage::setEnabled(bool e) {
    enabled_ = e;
    // An item disabled while pressed would otherwise stay drawn as pressed.
    if (!e && isSelected_) unselected();
}

void MenuItemImage::selected() {
    isSelected_ = true;
    updateImages();
}

void MenuItemImage::unselected() {
    isSelected_ = false;
    updateImages();
}

void MenuItemImage::activate() {
    if (enabled_ && callback_) {
        // The callback may remove this item from its menu; the extra reference keeps it alive
        // until the call returns.
        RefPtr<MenuItemImage> keep(this);
        callback_(this);
    }
}

bool Menu::init(const std::vector<MenuItemImage*>& items) {
    if (!Layer::init()) return false;
    for (MenuItemImage* item : items) addChild(item);
    listener_ = TouchClaimListener::create();
    listener_->onTouchBegan = [this](Touch* t, Event*) {
        if (!enabled_ || !visible_) return false;
        // A hidden ancestor stops drawing of its whole subtree but leaves this node's own flag
        // set, so each ancestor is checked.
        for (Node* p = parent_; p; p = p->getParent())
            if (!p->isVisible()) return false;
        selectedItem_ = RefPtr<MenuItemImage>(itemAt(t));
        if (!selectedItem_) return false;
        selectedItem_->selected();
        return true;
    };
    listener_->onTouchMoved = [this](Touch* t, Event*) {
        MenuItemImage* now = itemAt(t);
        // now is null when the finger is off the items; sliding back onto one presses it again.
        if (now != selectedItem_.get()) {
            if (selectedItem_) selectedItem_->unselected();
            selectedItem_ = RefPtr<MenuItemImage>(now);
            if (now) now->selected();
        }
    };
    listener_->onTouchEnded = [this](Touch* t, Event*) {
        // The callback may take down the whole menu, so both the menu and the item are held during
        // the call.
        RefPtr<Menu> keep(this);
        if (RefPtr<MenuItemImage> item = selectedItem_) {
            // Cleared before the callback runs, so an onExit triggered from inside it finds no
            // pressed item to deal with.
            selectedItem_ = RefPtr<MenuItemImage>();
            item->unselected();
            // The state is checked again because the item or menu may have been disabled or hidden
            // since the touch began.
            if (enabled_ && item->isEnabled() && item->isVisible()) item->activate();
        }
    };
    listener_->onTouchCancelled = [this](Touch*, Event*) {
        if (selectedItem_) selectedItem_->unselected();
        selectedItem_ = RefPtr<MenuItemImage>();
    };
    Director::getInstance()->getEventDispatcher().addListener(listener_, this);
    return true;
}

void Menu::onExit() {
    // A menu that leaves the scene during a touch drops the press, so its item is not still
    // highlighted when it returns.
    if (selectedItem_) selectedItem_->unselected();
    selectedItem_ = RefPtr<MenuItemImage>();
    Layer::onExit();
}

MenuItemImage* Menu::itemAt(Touch* touch) {
    const auto& kids = getChildren();
    // Goes backwards because visit draws later children over earlier ones, so the upper of two
    // overlapping items wins.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        auto* item = dynamic_cast<MenuItemImage*>(*it);
        if (!item || !item->isVisible() || !item->isEnabled()) continue;
        // Testing in the item's own space lets a plain rectangle from 0,0 serve for rotated or
        // scaled items too.
        Vec2 local = item->convertToNodeSpace(touch->getLocation());
        Size s = item->getContentSize();
        if (Rect(0, 0, s.width, s.height).containsPoint(local)) return item;
    }
    return nullptr;
}

}  // namespace engine
