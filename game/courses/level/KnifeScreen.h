// KnifeScreen.h: the level screens where the player cuts a food on a board by tapping a knife.
// Each tap makes one cut, which plays out by itself: the knife goes down onto the cut point in
// 1.5 s ("tempura_knife1.png"), the food changes (DelayTask(pictureCode); a slice slides out
// where the screen has slices) and the knife takes its rest picture again (DelayTask(2)), then it
// rises to the next lift point in 1 s and is armed again (HandIndication), or after the last cut
// slides to the exit point and the screen's end of cutting follows (DelayTask(endCode), or
// ToolEntry on the halving screens).
//
// Everything per screen is one row of knifeRows(): cuts, points (x·X, y·M), sounds, codes, the
// hint offset. Sushi_Level3_1 has two rows, its fish and avocado runs (row `run` 1 and 2).
//
// A cutting screen:
//   class Sushi_Level5 : public KnifeScreen {
//       Sushi_Level5() : KnifeScreen("Sushi_Level5") {}
//       void addSprites() override;       // board, foodSprite, then addKnife() (over the food)
//       void ToolEntry() override;        // food to its place, enterKnife()
//       void showCut(int c) override;     // the food's picture for cut c (then KnifeScreen's)
//       void DelayTask(int code) override;  // end of cutting; KnifeScreen::DelayTask for the rest
//   };
// The knife's tag: 10 armed, 9 cutting or done, anything else not armed yet. Touch and menu stay
// on during a cut; only the tag keeps a second tap out.
#pragma once

#include "courses/level/LevelScreen.h"

#include <engine/math.h>

inline constexpr int kMaxCuts = 7;

struct KnifeRow {
    const char* screen = nullptr;
    int run = 0;  // 0: the screen's only row; else the run (WhichFood 1 fish, 2 avocado)
    int cuts = 0;  // N (per vegetable on the halving screens)
    engine::Vec2 rest;
    engine::Vec2 cutPoints[kMaxCuts]{};
    engine::Vec2 liftPoints[kMaxCuts - 1]{};  // before cuts 2 to N
    engine::Vec2 exit;
    const char* tapSound = nullptr;
    bool loopedCut = false;    // "knife_cut.mp3" looped 0.3 s to 1.5 s after the tap; else once at the tap
    int pictureCode = 0;   // DelayTask code at the bottom of a cut
    int endCode = 0;       // DelayTask code after the exit move; 0: ToolEntry (halving screens)
    float hintDx = 0;      // knifeHint at (width / 2 + dx, height / 2) of the knife
    bool halving = false;      // one cut per vegetable, then ToolEntry
};

const KnifeRow* knifeRow(std::string_view screen, int run = 0);
const KnifeRow* knifeRows(int* count);

class KnifeScreen : public LevelScreen {
public:
    void KnifeAction();
    engine::Sprite* getKnife() const { return knife; }
    engine::Sprite* getKnifeHint() const { return knifeHint; }
    engine::Sprite* getFoodSprite() const { return foodSprite; }
    const KnifeRow& knifeRow() const { return *knife_; }
    bool init() override;

protected:
    // run: which of the screen's knife rows (Sushi_Level3_1: WhichFood's run).
    explicit KnifeScreen(const char* name, int run = 0);

    // The knife at (1184·X, 361·M), scale M, z 0, and its pulsing tap hint (opacity 0).
    bool addKnife();
    // The knife to its rest point in 0.7 s, then HandIndication.
    void enterKnife();
    // Touch on after 0.3 s; the knife armed (tag 10) and its hint shown.
    void HandIndication() override;
    // Knife box contains the finger, tag 10 (and knifeCanCut): tap sound, tag 9, KnifeAction.
    void touchBegan() override;
    virtual bool knifeCanCut() const { return true; }
    // 2: the knife's rest picture; pictureCode: showCut(subStepCounter); else LevelScreen's.
    void DelayTask(int code) override;
    // 1: "knife_cut.mp3" (looped on the rows that loop); else LevelScreen's.
    void DelaySound(int code) override;
    // The food's change at the bottom of cut c; the default slides slice c out if there is one.
    virtual void showCut(int c);

    engine::RefPtr<engine::Sprite> knife;
    engine::RefPtr<engine::Sprite> knifeHint;
    engine::RefPtr<engine::Sprite> foodSprite;
    engine::RefPtr<engine::Sprite> slices[kMaxCuts + 1];       // 1 to N where the screen cuts slices off
    engine::Vec2 sliceOffsets[kMaxCuts + 1]{};   // in foodSprite's own space

private:
    const KnifeRow* knife_ = nullptr;
};
