// menu.h: menus of image buttons.
//
// A Menu is a node holding MenuItemImages. It takes a touch that begins on one of its items
// (front-most first) while the menu is enabled and running and the item is enabled and visible
// (with every ancestor up to the menu visible); opacity does not matter, so an item at opacity 0
// still reacts. A taken touch never reaches the all-at-once touch listeners. The item shows its
// selected picture while the finger is on it and calls its callback when the finger lifts on it.
// An item scaled to 0 (or inside a node scaled to 0) can never be hit.
#pragma once

#include <engine/input.h>
#include <engine/node.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace engine {

class Sprite;

class MenuItemImage : public Node {
public:
    using Callback = std::function<void(Ref* sender)>;
    static MenuItemImage* create(const std::string& normal, const std::string& selected, Callback cb = {});
    bool init(const std::string& normal, const std::string& selected, Callback cb);

    void setCallback(Callback cb) { callback_ = std::move(cb); }
    void setEnabled(bool e);
    bool isEnabled() const { return enabled_; }
    // Swaps a picture; the item takes the normal picture's size.
    void setNormalImage(Sprite* s);
    void setSelectedImage(Sprite* s);
    void setNormalImage(const std::string& file);
    void setSelectedImage(const std::string& file);
    Sprite* getNormalImage() const { return normal_; }
    Sprite* getSelectedImage() const { return selected_; }
    void setOpacity(uint8_t o) override;
    void setColor(Color3B c) override;

    // Menu use.
    void selected();
    void unselected();
    void activate();
    bool isSelected() const { return isSelected_; }

    MenuItemImage() = default;

protected:
    void updateImages();

    Sprite* normal_ = nullptr;
    Sprite* selected_ = nullptr;
    Callback callback_;
    bool enabled_ = true;
    bool isSelected_ = false;
};

class Menu : public Layer {
public:
    static Menu* create() { return makeObject<Menu>(std::vector<MenuItemImage*>{}); }
    static Menu* create(std::initializer_list<MenuItemImage*> items) {
        return makeObject<Menu>(std::vector<MenuItemImage*>(items));
    }
    static Menu* createWithArray(const std::vector<MenuItemImage*>& items) { return makeObject<Menu>(items); }
    bool init(const std::vector<MenuItemImage*>& items);
    using Layer::init;

    void setEnabled(bool e) { enabled_ = e; }
    bool isEnabled() const { return enabled_; }

    void onExit() override;

    Menu() = default;

protected:
    MenuItemImage* itemAt(Touch* touch);

    bool enabled_ = true;
    RefPtr<MenuItemImage> selectedItem_;
    TouchClaimListener* listener_ = nullptr;
};

}  // namespace engine
