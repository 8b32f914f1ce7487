/*
 * Holds the settings that make the shared level frame behave as each cooking step or plating
 * screen, and looks them up by class name. A screen hands its name to the LevelScreen constructor,
 * the lookup yields a pointer into the table, and the base reads banner, start mode, check, Next
 * target and small differences from that row. The Next targets chain the steps of a dish: the six
 * Tempura_Level3_ variants all lead to Tempura_Level4, while the last steps meet in two plating
 * screens, Sushi and Takoyaki in onDecoration, Tempura and Okonomiyaki in onDecoration1. The rows
 * are constant and live as long as the program, so the pointers handed out stay valid and need no
 * freeing.
 */
#include "courses/level/LevelTable.h"

#include "shell/ScreenManager.h"

namespace {

using SM = ScreenManager;
// The banner choice is independent of advertLoad: Tempura_Level4 shows the banner and also loads
// an advert, while Decoration hides it and loads none.
constexpr Banner kShown = Banner::Shown, kHidden = Banner::Hidden;
// The start mode decides whether the story fields matter. With kStory the base runs
// DelayTask(storyTask), so Sushi_Level3 starts with DelayTask(4) and gets card 2 at z 55; a
// screen's own DelayTask codes must therefore stay clear of its storyTask, and storyTask itself
// clear of 15, the finish sequence. With kAtOnce there is no story board, which is why those rows
// carry zeros, and ToolEntry runs in the next frame.
constexpr StartMode kNote = StartMode::IngredientNote, kStory = StartMode::StoryBoard, kAtOnce = StartMode::AtOnce;
// The check variant goes with the start mode but isn't derived from it, so a new row must set
// both. Here kStory rows use kStoryCheck or kOwn and kAtOnce rows use kPlain; kNote rows use
// kPlain except Takoyaki_Level1, which needs the story check to get its ToolEntry when the first
// pop-up closes.
constexpr CheckVariant kPlain = CheckVariant::Plain, kStoryCheck = CheckVariant::Story, kOwn = CheckVariant::Own;
// Shared by the rows that name a pickSound. A row that leaves the field out takes the default of
// LevelRow instead, so Tempura_Level3_4 and Tempura_Level3_5 differ in this field alone.
constexpr const char* kButton = "button.mp3";

// screen, banner, advert load, start, story task, story card, story z, check, Next code, Next target, then the
// differences from the usual.
const LevelRow kRows[] = {
    {.screen = "Sushi_Level1", .banner = kShown, .advertLoad = false, .start = kNote, .storyTask = 1, .storyCard = 0,
     .storyZ = 0, .check = kPlain, .nextCode = 1, .next = &SM::onSushi_Level2, .pickSound = kButton},
    {.screen = "Sushi_Level2", .banner = kShown, .advertLoad = false, .start = kStory, .storyTask = 1, .storyCard = 1,
     .storyZ = 55, .check = kStoryCheck, .nextCode = 2, .next = &SM::onSushi_Level3, .pickSound = kButton},
    // Never shows Next: it hands over by itself.
    {.screen = "Sushi_Level3", .banner = kHidden, .advertLoad = true, .start = kStory, .storyTask = 4, .storyCard = 2,
     .storyZ = 55, .check = kStoryCheck, .nextCode = 0, .next = nullptr, .pickSound = kButton},
    {.screen = "Sushi_Level3_1", .banner = kHidden, .advertLoad = false, .start = kAtOnce, .storyTask = 0,
     .storyCard = 0, .storyZ = 0, .check = kPlain, .nextCode = 1, .next = &SM::onSushi_Level4, .pickSound = kButton},
    {.screen = "Sushi_Level4", .banner = kHidden, .advertLoad = true, .start = kStory, .storyTask = 1, .storyCard = 3,
     .storyZ = 55, .check = kStoryCheck, .nextCode = 1, .next = &SM::onSushi_Level5,
     .background = "sushi_bg_scene4.png", .tableTop = "sushi_bg_scene4_1.png", .pickSound = kButton,
     .rubSound = "wipe.mp3", .rubLock = 1.4f},
    {.screen = "Sushi_Level5", .banner = kHidden, .advertLoad = true, .start = kStory, .storyTask = 4, .storyCard = 4,
     .storyZ = 55, .check = kStoryCheck, .nextCode = 1, .next = &SM::onDecoration, .pickSound = kButton},

    {.screen = "Decoration", .banner = kHidden, .advertLoad = false, .start = kStory, .storyTask = 1,
     .storyCard = kCardByFood, .storyZ = 55, .check = kOwn, .nextCode = 0, .next = nullptr, .nextTag = 1,
     .tableTopXY = true, .moreGamesOffline = false},
    {.screen = "Decoration1", .banner = kHidden, .advertLoad = false, .start = kStory, .storyTask = 1,
     .storyCard = kCardByFood, .storyZ = 55, .check = kOwn, .nextCode = 0, .next = nullptr, .nextTag = 1,
     .tableTopXY = true},

    {.screen = "Tempura_Level1", .banner = kShown, .advertLoad = false, .start = kNote, .storyTask = 1, .storyCard = 0,
     .storyZ = 0, .check = kPlain, .nextCode = 1, .next = &SM::onTempura_Level2,
     .notePicture = "Ingrediants_Note_3.png", .noteOpenSound = 5, .noteCloseSound = 6, .pickSound = kButton},
    // No Next button: a plate tap leaves.
    {.screen = "Tempura_Level2", .banner = kShown, .advertLoad = false, .start = kStory, .storyTask = 1,
     .storyCard = 1, .storyZ = 101, .check = kOwn, .nextCode = 0, .next = nullptr, .rightX = 700, .menuZ = 16,
     .wobbleLeg = 0.3f, .handHints = false, .mutesEffects = false, .soundRestartsMusic = true,
     .homeStopsEffects = false},
    {.screen = "Tempura_Level3_1", .banner = kHidden, .advertLoad = false, .start = kAtOnce, .storyTask = 0,
     .storyCard = 0, .storyZ = 0, .check = kPlain, .nextCode = 1, .next = &SM::onTempura_Level4, .pickSound = kButton},
    {.screen = "Tempura_Level3_2", .banner = kHidden, .advertLoad = false, .start = kAtOnce, .storyTask = 0,
     .storyCard = 0, .storyZ = 0, .check = kPlain, .nextCode = 1, .next = &SM::onTempura_Level4, .pickSound = kButton},
    {.screen = "Tempura_Level3_3", .banner = kHidden, .advertLoad = false, .start = kAtOnce, .storyTask = 0,
     .storyCard = 0, .storyZ = 0, .check = kPlain, .nextCode = 1, .next = &SM::onTempura_Level4, .pickSound = kButton},
    {.screen = "Tempura_Level3_4", .banner = kHidden, .advertLoad = false, .start = kAtOnce, .storyTask = 0,
     .storyCard = 0, .storyZ = 0, .check = kPlain, .nextCode = 1, .next = &SM::onTempura_Level4, .pickSound = kButton},
    {.screen = "Tempura_Level3_5", .banner = kHidden, .advertLoad = false, .start = kAtOnce, .storyTask = 0,
     .storyCard = 0, .storyZ = 0, .check = kPlain, .nextCode = 1, .next = &SM::onTempura_Level4},
    {.screen = "Tempura_Level3_6", .banner = kHidden, .advertLoad = true, .start = kAtOnce, .storyTask = 0,
     .storyCard = 0, .storyZ = 0, .check = kPlain, .nextCode = 1, .next = &SM::onTempura_Level4},
    {.screen = "Tempura_Level4", .banner = kShown, .advertLoad = true, .start = kStory, .storyTask = 1, .storyCard = 2,
     .storyZ = 101, .check = kStoryCheck, .nextCode = 2, .next = &SM::onTempura_Level5, .nextDisables = true,
     .rightX = 700},
    {.screen = "Tempura_Level5", .banner = kShown, .advertLoad = false, .start = kStory, .storyTask = 1, .storyCard = 3,
     .storyZ = 101, .check = kStoryCheck, .nextCode = 1, .next = &SM::onTempura_Level6, .rightX = 700,
     .pickHint = false, .ribbonX = 368},
    {.screen = "Tempura_Level6", .banner = kHidden, .advertLoad = true, .start = kStory, .storyTask = 1,
     .storyCard = 4, .storyZ = 101, .check = kStoryCheck, .nextCode = 1, .next = &SM::onDecoration1, .rightX = 700,
     .pickHint = false, .ribbonX = 368},

    {.screen = "Okonomiyaki_Level1", .banner = kShown, .advertLoad = false, .start = kNote, .storyTask = 1,
     .storyCard = 0, .storyZ = 0, .check = kPlain, .nextCode = 1, .next = &SM::onOkonomiyaki_Level2,
     .notePicture = "Ingrediants_Note_2.png", .noteOpenSound = 5, .noteCloseSound = 6, .pickSound = kButton},
    {.screen = "Okonomiyaki_Level2", .banner = kShown, .advertLoad = false, .start = kStory, .storyTask = 1,
     .storyCard = 1, .storyZ = 101, .check = kStoryCheck, .nextCode = 1, .next = &SM::onOkonomiyaki_Level3,
     .nextDisables = true, .pickSound = kButton},
    // Own celebration kinds (the screen overrides DelayParticle).
    {.screen = "Okonomiyaki_Level3", .banner = kShown, .advertLoad = true, .start = kStory, .storyTask = 1,
     .storyCard = 2, .storyZ = 101, .check = kStoryCheck, .nextCode = 1, .next = &SM::onOkonomiyaki_Level4,
     .nextPulse = 0.1f, .rightX = 700, .nextDrop = 110, .nextTag = 0, .menuZ = 14, .wobbleLeg = 0.3f,
     .releaseSoundFirst = true},
    {.screen = "Okonomiyaki_Level4", .banner = kShown, .advertLoad = true, .start = kStory, .storyTask = 1,
     .storyCard = 3, .storyZ = 55, .check = kStoryCheck, .nextCode = 1, .next = &SM::onDecoration1,
     .nextDisables = true, .rightX = 700, .releaseSoundFirst = true},

    // Its story check also runs ToolEntry at the first pop-up the player closes.
    {.screen = "Takoyaki_Level1", .banner = kShown, .advertLoad = false, .start = kNote, .storyTask = 1,
     .storyCard = 0, .storyZ = 0, .check = kStoryCheck, .nextCode = 1, .next = &SM::onTakoyaki_Level2,
     .nextDisables = true, .notePicture = "Ingrediants_Note_4.png", .pickSound = kButton},
    {.screen = "Takoyaki_Level2", .banner = kShown, .advertLoad = false, .start = kStory, .storyTask = 1,
     .storyCard = 1, .storyZ = 55, .check = kStoryCheck, .nextCode = 1, .next = &SM::onTakoyaki_Level3,
     .nextDisables = true, .rightX = 700},
    {.screen = "Takoyaki_Level3", .banner = kHidden, .advertLoad = true, .start = kStory, .storyTask = 1,
     .storyCard = 2, .storyZ = 55, .check = kStoryCheck, .nextCode = 1, .next = &SM::onTakoyaki_Level4,
     .nextDisables = true, .rightX = 700, .burstOnTop = true, .blueBurst = true, .releaseSoundFirst = true},
    {.screen = "Takoyaki_Level4", .banner = kShown, .advertLoad = true, .start = kStory, .storyTask = 1,
     .storyCard = 3, .storyZ = 55, .check = kStoryCheck, .nextCode = 1, .next = &SM::onDecoration,
     .nextDisables = true, .rightX = 700, .releaseSoundFirst = true},
};

}  // namespace

// Finds the row whose name equals the whole of the given text, case included, so "Sushi_Level3"
// never picks up "Sushi_Level3_1". The caller borrows the row and must not delete it.
const LevelRow* levelRow(std::string_view screen) {
    // A linear scan that stops at the first match: if a name were entered twice, the later row
    // would never be reached. Names must stay unique and match the string the screen's constructor
    // passes.
    for (const LevelRow& row : kRows)
        if (screen == row.screen) return &row;
    // An unknown or empty name ends here. Callers must test for null before reading the row; for a
    // screen it means that creation fails.
    return nullptr;
}

// Gives access to the whole table, in the order written above, for code that walks over every row.
const LevelRow* levelRows(int* count) {
    // The count comes from the array itself, so adding a row needs no change here. Passing null
    // skips it, but the table has no end marker, so a caller that loops needs the count.
    if (count) *count = int(std::size(kRows));
    return kRows;
}
