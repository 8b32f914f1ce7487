// Okonomiyaki_Level4.h: the toppings screen, last step of the okonomiyaki course. After the story
// board (card 3): the mayonnaise bottle is dragged onto the okonomiyaki and hops across it with its
// stream while the mayonnaise layer is drawn in from the left (5.5 s); then the bowl of green
// flakes is dragged onto it and tipped out (the shared bowl tilt) while the flake layer fades in;
// then ribbons and Next, which leads to plating.
//
// The class is the toppings screen of both griddle dishes: a derived screen gives its own row
// name and ToppingsLayout (pictures, places, the tilt row) and keeps creation, the menu, the two
// steps, the touch handling and the task and sound codes. Engine thread only.
#pragma once

#include "courses/level/LevelScreen.h"
#include "courses/mechanics/BowlTilt.h"

#include <engine/progress.h>

#include <array>
#include <optional>

struct ToppingsLayout {
    const char* plate = "sushi6_plate6.png";
    engine::Vec2 plateAt{380, 300};
    float plateScale = 0.8f;  // × M
    const char* food = "oko4_oko1.png";
    engine::Vec2 foodAt{235, 153};  // in the plate's units
    float foodScale = 1.2f;
    const char* sauceLayer = "oko4_oko2.png";  // drawn in from the left by the bottle
    const char* toppingLayer = "oko4_oko3.png";  // faded in by the tilt
    const char* bottle = "tako_mayo.png";
    engine::Vec2 bottleStart{1150, 760};
    engine::Vec2 bottleRest{382, 760};
    std::array<const char*, 2> streamFrames{"tako_m_ani1.png", "tako_m_ani2.png"};
    engine::Vec2 streamAt{59, 246};  // in the bottle's units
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
    engine::Sprite* getBottle() const { return bottle; }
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

private:
    void pickBottle();
    void pour();
    void logInFood(const char* lead);

    ToppingsLayout layout_;
    engine::Sprite* dropTarget;
    engine::Sprite* dragProbe;
    engine::Sprite* plate;
    engine::Sprite* food;
    engine::ProgressTimer* sauceLayer;
    engine::Sprite* toppingLayer;
    engine::Sprite* bottle;
    engine::Sprite* bowl;
    engine::Sprite* bowlContents;
    std::optional<mechanics::BowlTilt> tilt;
};
