// SoundMenu.h: the Sound button and the slide-out Home/Sound menu that the title, the dish
// selection and every level screen share.
//
// applySoundSetting() is what a screen does with "isSound" when it is made: on, the music is left
// alone when it already plays, else started looped with effects at full volume and the Sound
// picture; off, the music pauses, the effects go silent (unless the caller keeps them) and the
// button shows the Mute picture.
//
// toggleSound() is the Sound button's tap after its pulse and click: it flips "isSound". Off: the
// music pauses, the effects go silent and the button shows the Mute picture. On: the effects come
// back at full volume, the button shows the Sound picture and the music starts looped from its
// beginning (restartMusic) or resumes (and starts looped when it does not play after that).
//
// slideMenu() is the Menu button's tap: Home and Sound slide out to x 178 and 288 (design) or back
// under the Menu button at x 68, all at design height `y`, in 0.2 s; the three buttons are
// disabled and the Menu button bounces (1.05, then 1, 0.1 s each) before `whenDone` runs, which
// is the owner's enableMenu(): enableSlideMenu() with its buttons.
#pragma once

#include <engine/menu.h>

#include <functional>

inline constexpr const char* kBackgroundMusic = "bg_Velmoria.mp3";

void setSoundPictures(engine::MenuItemImage* soundButton, const char* file);
void applySoundSetting(engine::MenuItemImage* soundButton, bool mutesEffects = true);
void toggleSound(engine::MenuItemImage* soundButton, bool restartMusic);

struct SlideMenuButtons {
    engine::MenuItemImage* home = nullptr;
    engine::MenuItemImage* sound = nullptr;
    engine::MenuItemImage* menu = nullptr;
};
void slideMenu(const SlideMenuButtons& buttons, bool& isOpen, float y, float scaleX, float scaleY, float scaleMin,
               std::function<void()> whenDone);
void enableSlideMenu(const SlideMenuButtons& buttons);
