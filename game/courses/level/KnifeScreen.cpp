/*
 * Plays a cutting step: the knife slides in, is armed, and each tap on it makes one cut taken from
 * the table row for this screen and run. HandIndication sets the tag that touchBegan requires; a
 * tap spends it, and KnifeAction queues the moves, the picture changes and then either the next
 * HandIndication or the exit. subStepCounter counts the cuts and picks the points and the slice.
 * init fails without a row, so the later methods read knife_ unchecked.
 */
#include "courses/level/KnifeScreen.h"

#include <engine/log.h>

#include <algorithm>

using namespace engine;

namespace {

constexpr const char* kSushiTap = "button.mp3";
constexpr const char* kTempuraTap = "tool_pick_up.mp3";

// Each row has as many cut points as cuts and one lift point fewer, because the last cut is
// followed by the exit and not by a lift. Sushi_Level3_1 has two rows, so the name alone does not
// identify one; the run number decides.
const KnifeRow kKnives[] = {
    {"Sushi_Level3", 0, 3, {375, 372}, {{375, 146}, {305, 131}, {437, 131}}, {{305, 400}, {437, 400}}, {1237, 400},
     kSushiTap, false, 1, 3, 0, false},
    {"Sushi_Level3_1", 1, 4, {507, 336}, {{507, 150}, {447, 141}, {391, 141}, {342, 141}},
     {{447, 344}, {391, 357}, {342, 355}}, {1142, 141}, kSushiTap, false, 1, 3, 0, false},
    {"Sushi_Level3_1", 2, 4, {373, 373}, {{370, 126}, {329, 128}, {285, 110}, {241, 115}},
     {{329, 447}, {285, 435}, {241, 314}}, {1041, 115}, kSushiTap, false, 1, 3, 0, false},
    {"Sushi_Level5", 0, 7, {510, 338},
     {{510, 234}, {461, 234}, {399, 234}, {342, 234}, {282, 234}, {221, 234}, {163, 234}},
     {{461, 338}, {399, 338}, {342, 338}, {282, 338}, {221, 338}, {163, 338}}, {963, 234}, kSushiTap, false, 1, 3, 0,
     false},
    {"Tempura_Level3_1", 0, 5, {507, 336}, {{507, 150}, {440, 141}, {380, 141}, {315, 141}, {270, 141}},
     {{440, 344}, {380, 357}, {315, 355}, {270, 355}}, {1070, 141}, kTempuraTap, true, 4, 15, 20, false},
    {"Tempura_Level3_2", 0, 5, {520, 336}, {{520, 150}, {470, 141}, {420, 141}, {365, 141}, {310, 141}},
     {{470, 344}, {420, 357}, {365, 355}, {310, 355}}, {1110, 141}, kTempuraTap, true, 4, 15, 20, false},
    {"Tempura_Level3_3", 0, 5, {405, 336}, {{405, 150}, {352, 141}, {292, 141}, {232, 141}, {188, 141}},
     {{352, 344}, {292, 357}, {232, 355}, {188, 355}}, {988, 141}, kTempuraTap, true, 4, 15, 20, false},
    {"Tempura_Level3_4", 0, 4, {507, 336}, {{507, 150}, {447, 141}, {391, 141}, {342, 141}},
     {{447, 344}, {391, 357}, {342, 355}}, {1142, 141}, kTempuraTap, true, 4, 15, 35, false},
    {"Tempura_Level3_5", 0, 1, {405, 336}, {{405, 150}}, {}, {1205, 344}, kTempuraTap, true, 4, 0, 35, true},
    {"Tempura_Level3_6", 0, 1, {360, 336}, {{360, 150}}, {}, {1160, 344}, kTempuraTap, true, 4, 0, 35, true},
};

}  // namespace

// Null when no row has both this name and this run. The row belongs to the static table, so the
// pointer stays valid and must not be freed.
const KnifeRow* knifeRow(std::string_view screen, int run) {
    for (const KnifeRow& row : kKnives)
        if (screen == row.screen && row.run == run) return &row;
    return nullptr;
}

const KnifeRow* knifeRows(int* count) {
    if (count) *count = int(std::size(kKnives));
    return kKnives;
}

KnifeScreen::KnifeScreen(const char* name, int run) : LevelScreen(name), knife_(::knifeRow(name, run)) {}

bool KnifeScreen::init() { return knife_ && LevelScreen::init(); }

bool KnifeScreen::addKnife() {
    knife = addGameSprite("tempura_knife2.png", 1184, 361);
    if (!knife) return false;
    knifeHint = Sprite::create("Indication_Hand.png");
    if (!knifeHint) return false;
    const Size s = knife->getContentSize();
    knifeHint->setPosition(s.width / 2 + knife_->hintDx, s.height / 2);
    knifeHint->setOpacity(0);
    knife->addChild(knifeHint);
    // The loop works on visibility and scale, while opacity decides whether the hand can be seen
    // at all, so it can run from the start and stay unseen until HandIndication. One round lasts
    // 1.5 s: 1 s shown, 0.5 s hidden.
    knifeHint->runAction(RepeatForever::create(Sequence::create(Show::create(), ScaleTo::create(0.5f, 0.9f),
                                                                ScaleTo::create(0.5f, 1), Hide::create(),
                                                                DelayTime::create(0.5f))));
    return true;
}

void KnifeScreen::enterKnife() {
    if (!knife) return;
    // The knife is armed only when the slide has ended. HandIndication is virtual, so the call
    // through the base's member pointer reaches the override below.
    knife->runAction(Sequence::create(MoveTo::create(0.7f, at(knife_->rest.x, knife_->rest.y)),
                                      call(&LevelScreen::HandIndication)));
}

void KnifeScreen::HandIndication() {
    LevelScreen::HandIndication();
    if (!knife) return;
    knife->setTag(kArmed);
    if (knifeHint) knifeHint->setOpacity(255);
}

void KnifeScreen::touchBegan() {
    if (!knife || knife->getTag() != kArmed || !knifeCanCut()) return;
    if (!knife->getBoundingBox().containsPoint(touchLocation)) return;
    playEffect(knife_->tapSound);
    // Spent before the cut starts, so further taps do nothing until HandIndication arms the knife
    // again.
    knife->setTag(kSpent);
    KnifeAction();
}

void KnifeScreen::KnifeAction() {
    const int c = ++subStepCounter;
    const KnifeRow& k = *knife_;
    knife->setTexture("tempura_knife1.png");
    if (knifeHint) knifeHint->setOpacity(0);
    if (k.loopedCut) {
        // The sound starts after 0.3 s and code 99 follows 1.2 s later, at 1.5 s, just as the
        // knife's move to the cut point ends.
        runAction(Sequence::create(DelayTime::create(0.3f), call(&LevelScreen::DelaySound, 1), DelayTime::create(1.2f),
                                   call(&LevelScreen::DelaySound, 99)));
    } else {
        DelaySound(1);
    }
    // The clamp keeps the index inside the row when the counter runs past its cuts: with 1 cut, a
    // second tap still gives index 0.
    const int index = std::clamp(c, 1, k.cuts) - 1;
    const Vec2 cut = k.cutPoints[k.halving ? 0 : index];
    std::vector<FiniteTimeAction*> steps{MoveTo::create(1.5f, at(cut.x, cut.y))};
    if (k.halving) {
        // The halving screens tell their two cuts apart by their own codes.
        steps.push_back(call(&LevelScreen::DelayTask, c == 1 ? k.pictureCode : 2));
        steps.push_back(MoveTo::create(1, at(k.exit.x, k.exit.y)));
        steps.push_back(call(&LevelScreen::ToolEntry));
    } else {
        steps.push_back(call(&LevelScreen::DelayTask, k.pictureCode));
        steps.push_back(call(&LevelScreen::DelayTask, 2));
        // With 3 cuts, the first two lift the knife to liftPoints[0] and [1] and arm it again; the
        // third takes it to the exit, and the row's end code, or ToolEntry when that is 0, carries
        // on from there.
        if (c < k.cuts) {
            const Vec2 lift = k.liftPoints[c - 1];
            steps.push_back(MoveTo::create(1, at(lift.x, lift.y)));
            steps.push_back(call(&LevelScreen::HandIndication));
        } else {
            steps.push_back(MoveTo::create(1, at(k.exit.x, k.exit.y)));
            if (k.endCode) steps.push_back(call(&LevelScreen::DelayTask, k.endCode));
            else steps.push_back(call(&LevelScreen::ToolEntry));
        }
    }
    knife->runAction(Sequence::create(steps));
}

void KnifeScreen::DelayTask(int code) {
    if (code == 2 && !knife_->halving) {
        if (knife) knife->setTexture("tempura_knife2.png");
    } else if (code == knife_->pictureCode && !knife_->halving) {
        // The knife stays spent until its lift is over, so the counter still names the cut just
        // made.
        showCut(subStepCounter);
    } else {
        LevelScreen::DelayTask(code);
    }
}

void KnifeScreen::DelaySound(int code) {
    if (code == 1) playEffect("knife_cut.mp3", knife_->loopedCut);
    else LevelScreen::DelaySound(code);
}

void KnifeScreen::showCut(int c) {
    if (c < 1 || c > kMaxCuts || !slices[c]) return;
    // MoveTo is absolute, so sliceOffsets holds the position where the slice ends up, not a
    // distance from where it was.
    slices[c]->runAction(Sequence::create(Show::create(), MoveTo::create(0.5f, sliceOffsets[c])));
}
