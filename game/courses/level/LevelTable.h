// LevelTable.h: what sets the level screens apart at the level of the shared frame, one row per
// screen class. A screen names its row by its class name (LevelScreen's constructor argument);
// everything below is read from the row, never coded into the screen.
//
// Reading a row:
//   banner       Shown: AdmobHelper::showAd and AdManage false; Hidden: hideAd and AdManage true
//   advertLoad   AdmobHelper::loadAdmob right after the banner strip
//   start        IngredientNote (addMenuItem shows the dish's note; DelayTask(1) ends it),
//                StoryBoard (creation runs DelayTask(storyTask)), AtOnce (ToolEntry next frame)
//   storyTask    the DelayTask code that opens the story board (1, or 4 where 1 is a cut)
//   storyCard    LevelNumber for the story board; kCardByFood: 5 for FoodIndex 1 or 3, else 4
//   storyZ       z-order of the story board (55 or 101)
//   check        Plain, Story (the first pop-up close starts ToolEntry once) or Own (the screen
//                overrides checkSchedule)
//   nextCode     the code onNextLevel passes to Next_Wait; 0: the screen has no Next of its own
//   next         the ScreenManager operation Next_Wait(nextCode) calls; null: the screen's own
//   nextDisables onNextLevel disables the Next button before its pulse
//   nextPulse    seconds of each leg of the Next press pulse
//   rightX       x of the More-games (y 980) and Next (y 880) buttons, design units
//   nextDrop     Next stands this many M lower (and at y 980 instead of 880); 0: the usual
//   nextTag      node tag of the Next button (kTagNone: none)
//   menuZ        z-order of the menu
//   wobbleLeg    seconds of each leg of the More-games wobble
//   background, tableTop  the two pictures laid under everything
//   tableTopXY   the table is placed at (384·X, 379·Y) scaled (X, Y) instead of (384·X, 379·M), M
//   handHints    the seven hand hints and addSprites exist
//   mutesEffects SoundChecking sets the effects volume to 0 when muted (the Sound button always does)
//   soundRestartsMusic  the Sound button's unmute starts the music anew instead of resuming it
//   homeStopsEffects  onHome stops all effects first
//   moreGamesOffline  false: More games does nothing at all while offline
//   notePicture, noteOpenSound, noteCloseSound  the ingredient note and its DelaySound codes
//   pickSound    what ToolTapCommon plays; pickHint: ToolTapCommon points the hint at the drop
//   ribbonX      x of the ribbon fall in the background's own space (y 1024)
//   burstOnTop   celebration kind 1 is drawn over everything (global z 1); only the takoyaki
//                machine asks for it, elsewhere the burst stays at its parent's local z
//   blueBurst    celebration kind 0 exists (a blue burst, gone after 1.5 s)
//   rubSound, rubLock  what soapSound(1) plays and for how long soundLock stays 1
//   releaseSoundFirst  letGo's early-release sound plays before the stop-all (DelaySound(99)),
//                which cuts it at once; false: after it, so that it is heard
#pragma once

#include <engine/node.h>

#include <string_view>

enum class Banner { Shown, Hidden };
enum class StartMode { IngredientNote, StoryBoard, AtOnce };
enum class CheckVariant { Plain, Story, Own };

inline constexpr int kCardByFood = -1;

struct LevelRow {
    const char* screen = nullptr;
    Banner banner{};
    bool advertLoad = false;
    StartMode start{};
    int storyTask = 0;
    int storyCard = 0;
    int storyZ = 0;
    CheckVariant check{};
    int nextCode = 0;
    void (*next)() = nullptr;
    bool nextDisables = false;
    float nextPulse = 0.2f;
    float rightX = 710;
    float nextDrop = 0;
    int nextTag = engine::kTagNone;
    int menuZ = 15;
    float wobbleLeg = 0.5f;
    const char* background = "sushi_bg.png";
    const char* tableTop = "sushi_bg1.png";
    bool tableTopXY = false;
    bool handHints = true;
    bool mutesEffects = true;
    bool soundRestartsMusic = false;
    bool homeStopsEffects = true;
    bool moreGamesOffline = true;
    const char* notePicture = "Ingrediants_Note_1.png";
    int noteOpenSound = 1;
    int noteCloseSound = 2;
    const char* pickSound = "tool_pick_up.mp3";
    bool pickHint = true;
    float ribbonX = 384;
    bool burstOnTop = false;
    bool blueBurst = false;
    const char* rubSound = "tower_plane_fly.mp3";
    float rubLock = 0.6f;
    bool releaseSoundFirst = false;
};

// The row of a screen class; null for a name that is not a level screen.
const LevelRow* levelRow(std::string_view screen);
// Every row, in course order (tests and tools).
const LevelRow* levelRows(int* count);
