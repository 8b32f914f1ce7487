/*
 * Keeps music, effects volume, button picture and the stored "isSound" value in step, and moves
 * the slide-out menu. The setting is the shared state: toggleSound() writes it and
 * applySoundSetting() reads it when a screen is made. slideMenu() disables its three buttons and
 * relies on its callback to reach enableSlideMenu(), or they stay disabled.
 */
#include "shell/SoundMenu.h"

#include <engine/actions.h>
#include <engine/audio.h>
#include <engine/settings.h>

using namespace engine;

void setSoundPictures(MenuItemImage* soundButton, const char* file) {
    // Both states get the same picture, so a press does not flash the old one.
    soundButton->setNormalImage(file);
    soundButton->setSelectedImage(file);
}

void applySoundSetting(MenuItemImage* soundButton, bool mutesEffects) {
    Audio& audio = Audio::getInstance();
    if (Settings::getInstance().getBool("isSound")) {
        // Returns without touching the picture, so the button must have been created with the
        // Sound picture.
        if (audio.isBackgroundMusicPlaying()) return;
        audio.playBackgroundMusic(kBackgroundMusic, true);
        audio.setEffectsVolume(1);
        setSoundPictures(soundButton, "BT_Sound.png");
    } else {
        audio.pauseBackgroundMusic();
        if (mutesEffects) audio.setEffectsVolume(0);  // muted means silent, effects too
        setSoundPictures(soundButton, "BT_Mute.png");
    }
}

void toggleSound(MenuItemImage* soundButton, bool restartMusic) {
    Audio& audio = Audio::getInstance();
    Settings& settings = Settings::getInstance();
    if (settings.getBool("isSound")) {
        audio.pauseBackgroundMusic();
        audio.setEffectsVolume(0);  // muted means silent, effects too
        setSoundPictures(soundButton, "BT_Mute.png");
        settings.setBool("isSound", false);
        return;
    }
    if (restartMusic) {
        audio.playBackgroundMusic(kBackgroundMusic, true);
    } else {
        audio.resumeBackgroundMusic();
        // Resuming has no effect when no music was started before, for instance when the game was
        // launched muted.
        if (!audio.isBackgroundMusicPlaying()) audio.playBackgroundMusic(kBackgroundMusic, true);
    }
    audio.setEffectsVolume(1);
    setSoundPictures(soundButton, "BT_Sound.png");
    settings.setBool("isSound", true);
}

void slideMenu(const SlideMenuButtons& b, bool& isOpen, float y, float X, float Y, float M,
               std::function<void()> whenDone) {
    if (!isOpen) {
        // Show comes first so that the slide out is visible; on the way back Hide comes last for
        // the same reason.
        b.home->runAction(Sequence::create(Show::create(), MoveTo::create(0.2f, Vec2(178 * X, y * Y))));
        b.sound->runAction(Sequence::create(Show::create(), MoveTo::create(0.2f, Vec2(288 * X, y * Y))));
        isOpen = true;
    } else {
        b.home->runAction(Sequence::create(MoveTo::create(0.2f, Vec2(68 * X, y * Y)), Hide::create()));
        b.sound->runAction(Sequence::create(MoveTo::create(0.2f, Vec2(68 * X, y * Y)), Hide::create()));
        isOpen = false;
    }
    b.home->setEnabled(false);
    b.sound->setEnabled(false);
    b.menu->setEnabled(false);
    // The bounce takes 0.1 + 0.1 = 0.2 s, as long as the slide, so whenDone runs as the buttons
    // arrive.
    b.menu->runAction(Sequence::create(ScaleTo::create(0.1f, 1.05f * M), ScaleTo::create(0.1f, M),
                                       CallFunc::create(std::move(whenDone))));
}

void enableSlideMenu(const SlideMenuButtons& b) {
    // Home and Sound are switched together, so the state of Sound stands for both.
    if (!b.sound->isEnabled()) {
        b.home->setEnabled(true);
        b.sound->setEnabled(true);
    }
    b.menu->setEnabled(true);
}
