// HalvesScreen.h: the tempura cutting step for the foods that are halved, the pepper
// (Tempura_Level3_5) and the mushroom (Tempura_Level3_6). One body; what sets the two apart is
// their knife row (KnifeScreen.h: rest, cut and exit points), their level row (the advert load)
// and their HalvesFood row below (pictures).
//
// Two whole vegetables are cut in turn, one tap of the knife each. After each cut the player
// drags the two halves, one at a time, onto the plate that has slid in from the right; a half
// dropped there is hidden and its plate piece shown, with a burst and the praise voice. After the
// fourth half the finish sequence reveals Next (the batter step).
//
//   stepCounter  taskNumber  waits for
//   1            0           a tap on the armed knife (the cut ends in DelayTask(4): halves 1, 2)
//   2            1           halves 1 and 2 on the plate (either order)
//   3            2           a tap on the armed knife (DelayTask(2): halves 3, 4)
//   4            3           halves 3 and 4 on the plate; then taskNumber 5 and DelayTask(15)
//
// The halves' tags read the other way from the tools': 0 may be picked up, 10 lies on the plate.
// The held half is its own probe: its centre follows the finger and its box is tested against
// plateTarget, the never-seen "web_close.png" at the plate's resting place (from creation on, so
// a half dropped while the plate still slides in counts). A touch inside both halves of a pair
// holds the second. A lift before the drop sends the held half home (0.5 s, then the hint over
// the halves and touch back 0.3 s later). Engine thread only.
#pragma once

#include "courses/level/KnifeScreen.h"

#include <optional>
#include <string_view>

struct HalvesFood {
    const char* screen = nullptr;
    const char* whole = nullptr;           // both whole vegetables
    const char* halves[2]{};       // halves 1 and 3, halves 2 and 4
    const char* pieces[2]{};       // plate pieces 1 and 3, pieces 2 and 4
    bool mirrorEven = false;             // plate pieces 2 and 4 flipped horizontally
};

// The row of a halving screen; null for another name.
const HalvesFood* halvesFood(std::string_view screen);

class HalvesScreen : public KnifeScreen {
public:
    static constexpr int kOnBoard = 0;  // a half's tag: may be picked up
    static constexpr int kPlaced = 10;  // a half's tag: lies on the plate

    bool init() override;

    const HalvesFood& food() const { return *food_; }
    // Whole vegetables 1..2, halves and plate pieces 1..4; null outside.
    engine::Sprite* getWholeVegetable(int i) const { return i == 1 || i == 2 ? wholeVegetables[i] : nullptr; }
    engine::Sprite* getHalf(int i) const { return isHalf(i) ? halves[i] : nullptr; }
    engine::Sprite* getPlatePiece(int i) const { return isHalf(i) ? platePieces[i] : nullptr; }
    engine::Vec2 getHalfHome(int i) const { return isHalf(i) ? halfHomes[i] : engine::Vec2(); }
    engine::Sprite* getChoppingBoard() const { return choppingBoard; }
    engine::Sprite* getPlate() const { return plate; }
    engine::Sprite* getPlateTarget() const { return plateTarget; }
    int getSelectedHalf() const { return selectedHalf; }
    int getPlacedCount() const { return placedCount; }

protected:
    explicit HalvesScreen(const char* name);

    void addSprites() override;
    void ToolEntry() override;
    // Steps 1 and 3: the knife armed; steps 2 and 4: the hint bobs over the halves.
    void HandIndication() override;
    void plateIn();  // the plate has come in for the first pair
    // 4 and 2: the first and the second vegetable fall into halves; else KnifeScreen's.
    void DelayTask(int code) override;
    bool knifeCanCut() const override { return taskNumber == 0 || taskNumber == 2; }
    void touchBegan() override;
    void touchMoved() override;
    void touchEnded() override;
    std::optional<engine::Vec2> dropHintPoint() const override;

private:
    static bool isHalf(int i) { return i >= 1 && i <= 4; }
    void showHalves(int vegetable);
    void dropHalf();

    const HalvesFood* food_ = nullptr;
    engine::RefPtr<engine::Sprite> choppingBoard;
    engine::RefPtr<engine::Sprite> wholeVegetables[3];
    engine::RefPtr<engine::Sprite> halves[5];
    engine::Vec2 halfHomes[5]{};
    engine::RefPtr<engine::Sprite> plate;
    engine::RefPtr<engine::Sprite> platePieces[5];
    engine::RefPtr<engine::Sprite> plateTarget;
    int selectedHalf = 0;  // the half held, 1 to 4; 0 none (every touch end)
    int placedCount = 0;   // halves on the plate, 0 again after the fourth
};
