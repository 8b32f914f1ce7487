/*
 * Shows the title background stretched over the visible area and marks the title as the current
 * screen through indexScene.
 */
#include "shell/PlaceholderTitle.h"

#include "shell/Factory.h"
#include "shell/GameState.h"

#include <engine/director.h>
#include <engine/sprite.h>

PlaceholderTitle* PlaceholderTitle::create() { return makeZeroFilled<PlaceholderTitle>(); }

// Returns null if either the scene or the layer is missing.
engine::Scene* PlaceholderTitle::createScene() {
    engine::Scene* scene = engine::Scene::create();
    PlaceholderTitle* layer = create();
    if (!scene || !layer) return nullptr;
    scene->addChild(layer);
    return scene;
}

PlaceholderTitle::PlaceholderTitle()
    : visibleSize(engine::Director::getInstance()->getVisibleSize()),
      origin(engine::Director::getInstance()->getVisibleOrigin()) {}

bool PlaceholderTitle::init() {
    if (!Layer::init()) return false;
    indexScene = 0;
    const float designScaleX = visibleSize.width / 768;
    const float designScaleY = visibleSize.height / 1024;
    engine::Sprite* background = engine::Sprite::create("splash_bg.png");
    if (!background) return false;
    // Half of 768 x 1024 is the centre: at a visible width of 1536 the scale is 2 and x is
    // origin.x + 768.
    background->setPosition(origin.x + 384 * designScaleX, origin.y + 512 * designScaleY);
    background->setScale(designScaleX, designScaleY);
    addChild(background, 0);
    return true;
}
