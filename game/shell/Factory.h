// Factory.h: the static factory shared by the game's layer classes (screens, pop-ups, banner
// strip).
//
// makeZeroFilled<T>() allocates without throwing, constructs T (whose default constructor stores
// the visible size and origin) and calls its init(). Every member of the game's layer classes
// has its zero written where it is declared (a default member initialiser; node members are
// RefPtrs, null from the start), so a new layer never starts from what the memory held before.
// On success the object is handed to the engine's reference counting (autoreleased: a parent
// must take it before the frame ends); when allocation or init() fails the object is destroyed
// and null comes back.
//
// sceneWith<T>() is a screen's createScene(): a new scene holding a new T (T::create()); null
// when either cannot be made.
//
// touchListenerFor(layer) is a new all-at-once touch listener whose three callbacks are the
// layer's onTouchesBegan/Moved/Ended; null when it cannot be made. The layer registers it.
#pragma once

#include <engine/input.h>
#include <engine/node.h>

#include <new>

template <class T>
T* makeZeroFilled() {
    T* object = new (std::nothrow) T();
    if (!object) return nullptr;
    if (!object->init()) {
        delete object;
        return nullptr;
    }
    object->autorelease();
    return object;
}

template <class T>
engine::Scene* sceneWith() {
    engine::Scene* scene = engine::Scene::create();
    T* layer = T::create();
    if (!scene || !layer) return nullptr;
    scene->addChild(layer);
    return scene;
}

template <class T>
engine::TouchAllAtOnceListener* touchListenerFor(T* layer) {
    using engine::Event;
    using engine::Touch;
    engine::TouchAllAtOnceListener* listener = engine::TouchAllAtOnceListener::create();
    if (!listener) return nullptr;
    listener->onTouchesBegan = [layer](const std::vector<Touch*>& t, Event* e) { layer->onTouchesBegan(t, e); };
    listener->onTouchesMoved = [layer](const std::vector<Touch*>& t, Event* e) { layer->onTouchesMoved(t, e); };
    listener->onTouchesEnded = [layer](const std::vector<Touch*>& t, Event* e) { layer->onTouchesEnded(t, e); };
    return listener;
}
