/*
 * Carries out each screen change by passing a scene to one private step, change(), which alone
 * talks to the director. Most operations hand a pointer to the target's builder to openLevel(),
 * which decides when the scene is built relative to the texture purge; the title goes through
 * showTitle(), which uses the opposite order. Dish selection and last screen build their scene
 * right in the call. The operations keep no state here, and only openLevel() writes a shared
 * value, indexScene.
 */
#include "shell/ScreenManager.h"

#include "courses/okonomiyaki/Okonomiyaki_Level1.h"
#include "courses/okonomiyaki/Okonomiyaki_Level2.h"
#include "courses/okonomiyaki/Okonomiyaki_Level3.h"
#include "courses/okonomiyaki/Okonomiyaki_Level4.h"
#include "courses/sushi/Sushi_Level1.h"
#include "courses/sushi/Sushi_Level2.h"
#include "courses/sushi/Sushi_Level3.h"
#include "courses/sushi/Sushi_Level4.h"
#include "courses/sushi/Sushi_Level5.h"
#include "courses/takoyaki/Takoyaki_Level1.h"
#include "courses/takoyaki/Takoyaki_Level2.h"
#include "courses/takoyaki/Takoyaki_Level3.h"
#include "courses/takoyaki/Takoyaki_Level4.h"
#include "courses/tempura/Tempura_Level1.h"
#include "courses/tempura/Tempura_Level2.h"
#include "courses/tempura/Tempura_Level3_1.h"
#include "courses/tempura/Tempura_Level3_2.h"
#include "courses/tempura/Tempura_Level3_3.h"
#include "courses/tempura/Tempura_Level3_4.h"
#include "courses/tempura/Tempura_Level3_5.h"
#include "courses/tempura/Tempura_Level3_6.h"
#include "courses/tempura/Tempura_Level4.h"
#include "courses/tempura/Tempura_Level5.h"
#include "courses/tempura/Tempura_Level6.h"
#include "decoration/Decoration.h"
#include "decoration/Decoration1.h"

#include "shell/GameState.h"
#include "shell/LastScreen.h"
#include "shell/LevelSelect.h"
#include "shell/Splash.h"

#include <engine/director.h>
#include <engine/log.h>
#include <engine/node.h>

// The builder is passed as a pointer and not called here, so showTitle() controls when the scene
// is made.
void ScreenManager::onSplash() { showTitle(&Splash::createScene); }

// The scene is built as the argument, before change() runs, so a null result is caught there like
// that of the other operations.
void ScreenManager::onLevelSelect() { change(LevelSelect::createScene(), true, 0.5f); }

void ScreenManager::onLastScreen() { change(LastScreen::createScene(), true, 0.5f); }

void ScreenManager::onSushi_Level1() { openLevel(&Sushi_Level1::createScene, 0.5f); }
void ScreenManager::onSushi_Level2() { openLevel(&Sushi_Level2::createScene, 0.5f); }
void ScreenManager::onSushi_Level3() { openLevel(&Sushi_Level3::createScene, 0.5f); }
void ScreenManager::onSushi_Level4() { openLevel(&Sushi_Level4::createScene, 0.5f); }
void ScreenManager::onSushi_Level5() { openLevel(&Sushi_Level5::createScene, 0.5f); }
void ScreenManager::onDecoration() { openLevel(&Decoration::createScene, 0.5f); }
// Decoration1 stores its own story card in LevelNumber as it opens.
void ScreenManager::onDecoration1() { openLevel(&Decoration1::createScene, 0.5f); }
void ScreenManager::onTempura_Level1() { openLevel(&Tempura_Level1::createScene, 0.5f); }
void ScreenManager::onTempura_Level2() { openLevel(&Tempura_Level2::createScene, 0.5f); }
// A length of 0 still takes the fade path in change(), with a fade of no duration. It is not the
// same call as the title's change without a transition.
void ScreenManager::onTempura_Level3_1() { openLevel(&Tempura_Level3_1::createScene, 0); }
void ScreenManager::onTempura_Level3_2() { openLevel(&Tempura_Level3_2::createScene, 0); }
void ScreenManager::onTempura_Level3_3() { openLevel(&Tempura_Level3_3::createScene, 0); }
void ScreenManager::onTempura_Level3_4() { openLevel(&Tempura_Level3_4::createScene, 0); }
void ScreenManager::onTempura_Level3_5() { openLevel(&Tempura_Level3_5::createScene, 0.2f); }
void ScreenManager::onTempura_Level3_6() { openLevel(&Tempura_Level3_6::createScene, 0.2f); }
void ScreenManager::onTempura_Level4() { openLevel(&Tempura_Level4::createScene, 0.2f); }
void ScreenManager::onTempura_Level5() { openLevel(&Tempura_Level5::createScene, 0.2f); }
void ScreenManager::onTempura_Level6() { openLevel(&Tempura_Level6::createScene, 0.2f); }
void ScreenManager::onOkonomiyaki_Level1() { openLevel(&Okonomiyaki_Level1::createScene, 0.2f); }
void ScreenManager::onOkonomiyaki_Level2() { openLevel(&Okonomiyaki_Level2::createScene, 0.2f); }
void ScreenManager::onOkonomiyaki_Level3() { openLevel(&Okonomiyaki_Level3::createScene, 0.2f); }
void ScreenManager::onOkonomiyaki_Level4() { openLevel(&Okonomiyaki_Level4::createScene, 0.2f); }
void ScreenManager::onTakoyaki_Level1() { openLevel(&Takoyaki_Level1::createScene, 0.5f); }
void ScreenManager::onTakoyaki_Level2() { openLevel(&Takoyaki_Level2::createScene, 0.5f); }
void ScreenManager::onTakoyaki_Level3() { openLevel(&Takoyaki_Level3::createScene, 0.5f); }
void ScreenManager::onTakoyaki_Level4() { openLevel(&Takoyaki_Level4::createScene, 0.5f); }

// Builds before purging, so the textures the new title already uses count as in use and stay
// cached. Purging first could drop some that the title would then have to load again.
void ScreenManager::showTitle(SceneBuilder build) {
    engine::Scene* scene = build();
    engine::Director::getInstance()->purgeUnusedTextures();
    change(scene, false, 0);
}

void ScreenManager::openLevel(SceneBuilder build, float seconds) {
    // Written before the build, so the level's own creation code can already read it and may
    // overwrite it. It stays 1 even if the build then fails.
    indexScene = 1;
    // Drops what earlier screens left behind before the new level loads its own pictures, which
    // keeps the two sets from adding up in memory.
    engine::Director::getInstance()->purgeUnusedTextures();
    change(build(), true, seconds);
}

// The last step of each operation. The null check comes before the director is touched, so a
// failed build costs only a log line and the player stays on the current screen.
void ScreenManager::change(engine::Scene* scene, bool fade, float seconds) {
    if (!scene) {
        engine::log("ScreenManager: the next screen could not be built; the screen stays");
        return;
    }
    engine::Director* director = engine::Director::getInstance();
    // With no scene running there is nothing to replace or fade from, so the first scene is
    // started directly and both fade and seconds are ignored.
    if (!director->getRunningScene()) {
        director->runWithScene(scene);
        return;
    }
    director->replaceScene(scene, fade ? engine::Transition::fade(seconds) : engine::Transition::none());
}
