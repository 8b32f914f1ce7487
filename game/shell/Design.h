// Design.h: layout in the game's design space, shared by the layer classes.
//
// Screens are laid out for a 768 × 1024 portrait design; a layer keeps designScaleX (visible
// width / design width), designScaleY (visible height / design height) and designScaleMin (the
// smaller of the two, designScaleX on a tie). setDesignScales() fills the three; a layer with
// another design size (the banner strip in landscape: 1024 × 768) passes its own.
//
// designItem() makes a menu item with the same picture for both states, placed at the design
// point (x, y), scaled designScaleMin, whose callback is a member of its owner; null when the
// picture cannot be loaded.
//
// rocking() is the forever-wobble of buttons and title pieces: turns to a, 0, b, 0, `seconds`
// per turn.
#pragma once

#include <engine/actions.h>
#include <engine/math.h>
#include <engine/menu.h>

inline constexpr engine::Size kDesignSize{768, 1024};

inline void setDesignScales(engine::Size visible, float& scaleX, float& scaleY, float& scaleMin,
                            engine::Size design = kDesignSize) {
    scaleX = visible.width / design.width;
    scaleY = visible.height / design.height;
    scaleMin = scaleX <= scaleY ? scaleX : scaleY;
}

template <class T>
engine::MenuItemImage* designItem(T* owner, const char* file, float x, float y, void (T::*callback)(engine::Ref*),
                                  float scaleX, float scaleY, float scaleMin) {
    engine::MenuItemImage* item = engine::MenuItemImage::create(
        file, file, [owner, callback](engine::Ref* sender) { (owner->*callback)(sender); });
    if (!item) return nullptr;
    item->setPosition(x * scaleX, y * scaleY);
    item->setScale(scaleMin);
    return item;
}

inline engine::Action* rocking(float a, float b, float seconds) {
    using namespace engine;
    return RepeatForever::create(Sequence::create(RotateTo::create(seconds, a), RotateTo::create(seconds, 0),
                                                  RotateTo::create(seconds, b), RotateTo::create(seconds, 0)));
}
