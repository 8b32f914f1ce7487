#include "shell/ScreenManager.h"

#include "shell/GameState.h"
#include "shell/LastScreen.h"
#include "shell/LevelSelect.h"
#include "shell/Splash.h"

#include <engine/director.h>
#include <engine/log.h>
#include <engine/node.h>

void ScreenManager::onSplash() { showTitle(&Splash::createScene); }

void ScreenManager::onLevelSelect() { change(LevelSelect::createScene(), true, 0.5f); }

void ScreenManager::onLastScreen() { change(LastScreen::createScene(), true, 0.5f); }

void ScreenManager::showTitle(SceneBuilder build) {
    engine::Scene* scene = build();
    engine::Director::getInstance()->purgeUnusedTextures();
    change(scene, false, 0);
}

void ScreenManager::openLevel(SceneBuilder build, float seconds) {
    indexScene = 1;
    engine::Director::getInstance()->purgeUnusedTextures();
    change(build(), true, seconds);
}

void ScreenManager::change(engine::Scene* scene, bool fade, float seconds) {
    if (!scene) {
        engine::log("ScreenManager: the next screen could not be built; the screen stays");
        return;
    }
    engine::Director* director = engine::Director::getInstance();
    if (!director->getRunningScene()) {
        director->runWithScene(scene);
        return;
    }
    director->replaceScene(scene, fade ? engine::Transition::fade(seconds) : engine::Transition::none());
}
