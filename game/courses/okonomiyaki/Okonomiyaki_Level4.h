// Okonomiyaki_Level4.h: the toppings screen, last step of the okonomiyaki course. After the story
// board (card 3): the mayonnaise bottle is dragged onto the okonomiyaki and hops across it with its
// stream while the mayonnaise layer is drawn in from the left (5.5 s); then the bowl of green
// flakes is dragged onto it and tipped out (the shared bowl tilt) while the flake layer fades in;
// then ribbons and Next, which leads to plating.
//
// The class is the toppings screen of both griddle dishes: a derived screen gives its own row
// name and ToppingsLayout (pictures, places, its bottles, the tilt row) and its sauce (addSauce,
// pourLatch, pourHintPoint, pourOver), and keeps creation, the menu, the bottle steps and the
// bowl's, the touch handling and the task and sound codes. Engine thread only.
#pragma once

#include "courses/level/LevelScreen.h"
#include "courses/mechanics/BowlTilt.h"

#include <engine/progress.h>

#include <array>
#include <optional>
#include <vector>

// A bottle of the toppings screen: its picture and its stream.
struct ToppingsBottle {
    const char* picture = "tako_mayo.png";
    std::array<const char*, 2> streamFrames{"tako_m_ani1.png", "tako_m_ani2.png"};
    engine::Vec2 streamAt{59, 246};  // in the bottle's units
};

struct ToppingsLayout {
    engine::Vec2 targetAt{380, 500};  // the drop target
    const char* plate = "sushi6_plate6.png";
    engine::Vec2 plateAt{380, 300};
    float plateScale = 0.8f;  // × M
    const char* food = "oko4_oko1.png";
    engine::Vec2 foodAt{235, 153};  // in the plate's units
    float foodScale = 1.2f;
    int foodZ = 3;  // of the food on the plate and of the layers on the food
    const char* sauceLayer = "oko4_oko2.png";  // drawn in from the left by the bottle
    const char* toppingLayer = "oko4_oko3.png";  // faded in by the tilt
    // The bottles, one step each, before the bowl's step.
    std::array<ToppingsBottle, 2> bottles{};
    int bottleCount = 1;
    engine::Vec2 bottleStart{1150, 760};
    engine::Vec2 bottleRest{382, 760};
    float streamShown = 5;  // seconds the stream shows, from 1 s after the drop
    engine::Vec2 pourFrom{365, 450};
    engine::Vec2 pourTo{615, 450};
    engine::Vec2 bottleUpright{384, 760};
    engine::Vec2 bottleExit{1152, 760};
    const char* bowlContents = "tako3_parcely.png";
    const char* bowlFront = "tako_carrot_bowl2.png";
    engine::Vec2 bowlStart{1152, 705};
    const char* fallingPieces = "tako3_parcely1.png";  // texture of the falling-pieces particle
    const mechanics::BowlTiltRow* tilt = nullptr;
    engine::Vec2 bottleHint{382, 930};
    engine::Vec2 bowlHint{382, 890};
    // The debug line of a touch in the food's units; moves also log the touch in the first
    // bottle's units when logBottle is set.
    const char* foodLogName = "nodeReadyFoodFood";
    bool logBottle = false;
};

class Okonomiyaki_Level4 : public LevelScreen {
public:
    static engine::Scene* createScene() { return sceneWith<Okonomiyaki_Level4>(); }
    static Okonomiyaki_Level4* create() { return makeZeroFilled<Okonomiyaki_Level4>(); }
    Okonomiyaki_Level4();
    // Fails when a sprite of the screen cannot be made.
    bool init() override;

    // For tests and tools.
    engine::Sprite* getPlate() const { return plate; }
    engine::Sprite* getFood() const { return food; }
    engine::ProgressTimer* getSauceLayer() const { return sauceLayer; }
    engine::Sprite* getToppingLayer() const { return toppingLayer; }
    // The bottle of step i + 1.
    engine::Sprite* getBottle(int i = 0) const { return i >= 0 && i < layout_.bottleCount ? bottles[i] : nullptr; }
    engine::Sprite* getBowl() const { return bowl; }
    engine::Sprite* getBowlContents() const { return bowlContents; }
    engine::Sprite* getDropTarget() const { return dropTarget; }
    engine::Sprite* getDragProbe() const { return dragProbe; }
    const ToppingsLayout& layout() const { return layout_; }

protected:
    Okonomiyaki_Level4(const char* rowName, const ToppingsLayout& layout);

    void addSprites() override;
    void ToolEntry() override;
    void HandIndication() override;
    void DelayTask(int code) override;
    void DelaySound(int code) override;
    void DelayParticle(int kind, engine::Node* node, engine::Vec2 point) override;
    void touchBegan() override;
    void touchMoved() override;
    void touchEnded() override;
    std::optional<engine::Vec2> dropHintPoint() const override;
    void SoyaAction();

    // What a derived screen gives its own.
    // The sauce on the food, under the topping layer (here the mayonnaise layer); false when it
    // cannot be made.
    virtual bool addSauce();
    // The pour latch of bottle i: tag 0 until the bottle is dropped, 1 after.
    virtual engine::Node* pourLatch(int i) const;
    // Where a bottle's pick points the hint (rotation 180).
    virtual engine::Vec2 pourHintPoint() const;
    // Bottle i's pour from its drop: here the hop across the food while the layer is drawn in
    // (1 s to 6.5 s) and, at 6 s, DelayTask 3.
    virtual void pourOver(int i);
    // The bottle's way out of a pour: upright to bottleUpright (0.75 s, turning in 0.5 s), the
    // burst on the plate, out to bottleExit (0.5 s), the next step.
    std::vector<engine::FiniteTimeAction*> bottleWayBack();
    // The bottle of the current step, or -1 at the bowl's step and after.
    int currentBottle() const { return stepCounter >= 1 && stepCounter <= layout_.bottleCount ? stepCounter - 1 : -1; }

    ToppingsLayout layout_{};
    engine::RefPtr<engine::Sprite> plate;
    engine::RefPtr<engine::Sprite> food;
    engine::RefPtr<engine::Sprite> bottles[2];

private:
    void pickBottle(int i);
    void pour(int i);
    void logIn(const char* lead, const engine::Node* node) const;

    engine::RefPtr<engine::Sprite> dropTarget;
    engine::RefPtr<engine::Sprite> dragProbe;
    engine::RefPtr<engine::ProgressTimer> sauceLayer;
    engine::RefPtr<engine::Sprite> toppingLayer;
    engine::RefPtr<engine::Sprite> bowl;
    engine::RefPtr<engine::Sprite> bowlContents;
    std::optional<mechanics::BowlTilt> tilt;
};
