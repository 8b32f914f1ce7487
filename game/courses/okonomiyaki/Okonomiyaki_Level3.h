// Okonomiyaki_Level3.h: cooking the okonomiyaki on the electric stove, in thirteen steps after
// the story board (card 2): the knob on; the plus button tapped up to 80; oil brushed over the
// pan (the shared oil scratch); batter spooned in; cabbage, green onion and red ginger tipped in
// from the topping bowl (three shared bowl tilts); the bacon laid on; the plus button tapped up
// to 120, after which it cooks by itself; the flip with the spatula; the sauce zig-zagged from
// its bottle; the knob off; the lift onto the carry spatula, which the same drag carries to the
// serving plate. Then Next shows with a firework; it leads to the toppings screen.
//
// Which touch may start what is decided by touchPhase (0 to 14, forward only): touchBegan tests
// the knob, the plus button, the brush, the spoon, the topping bowl, the bacon, the spatula, the
// sauce bottle, the knob again, the spatula again and the carry spatula in that order, and the
// first whose box holds the touch and whose phase matches acts (the plus button ends the search
// on its box alone). Moves and releases follow stepCounter. The tags of most tools count their
// uses; the plus button's tag is the temperature. Engine thread only.
#pragma once

#include "courses/level/LevelScreen.h"
#include "courses/mechanics/BowlTilt.h"
#include "courses/mechanics/OilScratch.h"

#include <engine/label.h>
#include <engine/render_texture.h>

#include <array>
#include <optional>

class Okonomiyaki_Level3 : public LevelScreen {
public:
    static engine::Scene* createScene() { return sceneWith<Okonomiyaki_Level3>(); }
    static Okonomiyaki_Level3* create() { return makeZeroFilled<Okonomiyaki_Level3>(); }
    Okonomiyaki_Level3() : LevelScreen("Okonomiyaki_Level3") {}
    // Fails when a sprite, the label or the scratch layer cannot be made.
    bool init() override;

    // For tests and tools.
    int getTouchPhase() const { return touchPhase; }
    int getOilPointCount() const { return oilPointCount; }
    bool isScratchLayerReady() const { return oil && oil->isReady(); }
    unsigned getRubSoundId() const { return oil ? oil->rubSoundId() : 0; }
    engine::Sprite* getStove() const { return stove; }
    engine::Sprite* getKnob() const { return knob; }
    engine::Sprite* getLamp() const { return lamp; }
    engine::Sprite* getPlusButton() const { return plusButton; }
    engine::Sprite* getSecondButton() const { return secondButton; }
    engine::Label* getTemperatureLabel() const { return temperatureLabel; }
    engine::Sprite* getPan() const { return pan; }
    engine::Sprite* getOilyPan() const { return oilyPan; }
    engine::Sprite* getSpatula() const { return spatula; }
    engine::Sprite* getPancake() const { return pancake; }
    engine::Sprite* getCookingBacon() const { return cookingBacon; }
    engine::Sprite* getSaucedLayer() const { return saucedLayer; }
    engine::Sprite* getBatterBowl() const { return batterBowl; }
    engine::Sprite* getSpoon() const { return spoon; }
    engine::Sprite* getSpoonBatter() const { return spoonBatter; }
    engine::Sprite* getBaconPlate() const { return baconPlate; }
    engine::Sprite* getBacon() const { return bacon; }
    engine::Sprite* getCarrySpatula() const { return carrySpatula; }
    engine::Sprite* getToppingBowl() const { return toppingBowl; }
    engine::Sprite* getBrush() const { return brush; }
    engine::Sprite* getSauceBottle() const { return sauceBottle; }
    engine::Sprite* getServingPlate() const { return servingPlate; }
    engine::Sprite* getPlatedOkonomiyaki() const { return platedOkonomiyaki; }
    engine::Sprite* getDropTarget() const { return dropTarget; }
    engine::Sprite* getDragProbe() const { return dragProbe; }
    engine::Sprite* getOilPoint(int i) const { return i >= 1 && i <= 16 ? oilPoints[i - 1] : nullptr; }
    engine::RenderTexture* getScratchLayer() const { return scratchLayer; }
    engine::Node* getSteam() const { return steam; }

    // The target circles of the flip and lift, and of the carry: design centre and radius.
    static constexpr float kFlipX = 519, kFlipY = 502, kFlipR = 20;
    static constexpr float kCarryX = 665, kCarryY = 711, kCarryR = 60;
    // The box of the pan (its own units) inside which the spatula follows the finger.
    static constexpr float kSlideLeft = 310, kSlideRight = 530, kSlideBottom = 88, kSlideTop = 214;

    // GeneratingRenderTexture and drawTextureRendering: the scratch layer's snapshot and stamp.
    void GeneratingRenderTexture();
    void drawTextureRendering();

protected:
    void addSprites() override;
    void ToolEntry() override;
    void HandIndication() override;
    void DelayTask(int code) override;
    void DelaySound(int code) override;
    void DelayParticle(int kind, engine::Node* node, engine::Vec2 point) override;
    void touchBegan() override;
    void touchMoved() override;
    void touchEnded() override;

    bool addStove();
    bool addPan();
    bool addTools();
    void makeMechanics();
    // A tool is taken: the pick sound, toolPicked 1.
    void picked();
    void pointHint(engine::Vec2 point, int rotation);
    void pointHintAt(float x, float y, int rotation) { pointHint(at(x, y), rotation); }
    bool probeMeetsCircle(float x, float y, float r) const;
    // Entry moves a touch may interrupt carry kEntryMoveTag.
    void runEntry(engine::Node* node, std::vector<engine::FiniteTimeAction*> steps);

    void knobOn();
    void knobOff();
    void tapPlus();
    void startCooking();
    void scoop();
    void pourBatter();
    void dropBacon();
    void flip();
    void pourSauce();
    void lift();
    void carry();
    void releaseTool();

    int touchPhase = 0;
    int oilPointCount = 0;
    engine::Vec2 toolHomePosition;

    engine::RefPtr<engine::Sprite> dropTarget;
    engine::RefPtr<engine::Sprite> dragProbe;
    engine::RefPtr<engine::Sprite> stove;
    engine::RefPtr<engine::Sprite> plusButton;
    engine::RefPtr<engine::Sprite> secondButton;
    engine::RefPtr<engine::Sprite> lamp;
    engine::RefPtr<engine::Sprite> display;
    engine::RefPtr<engine::Label> temperatureLabel;
    engine::RefPtr<engine::Sprite> knob;
    engine::RefPtr<engine::Sprite> pan;
    engine::RefPtr<engine::Sprite> oilyPan;
    engine::RefPtr<engine::Sprite> spatula;
    engine::RefPtr<engine::Node> pancakeHolder;
    engine::RefPtr<engine::Sprite> pancake;
    engine::RefPtr<engine::Sprite> cabbageLayer;
    engine::RefPtr<engine::Sprite> greenOnionLayer;
    engine::RefPtr<engine::Sprite> redGingerLayer;
    engine::RefPtr<engine::Sprite> cookingBacon;
    engine::RefPtr<engine::Sprite> sauceLayer;
    engine::RefPtr<engine::Sprite> saucedLayer;
    engine::RefPtr<engine::Sprite> panRim;
    engine::RefPtr<engine::Sprite> batterBowl;
    engine::RefPtr<engine::Sprite> bowlBatter;
    engine::RefPtr<engine::Sprite> spoon;
    engine::RefPtr<engine::Sprite> spoonBatter;
    engine::RefPtr<engine::Sprite> baconPlate;
    engine::RefPtr<engine::Sprite> bacon;
    engine::RefPtr<engine::Sprite> carrySpatula;
    engine::RefPtr<engine::Sprite> carriedOkonomiyaki;
    engine::RefPtr<engine::Sprite> carriedSauce;
    engine::RefPtr<engine::Sprite> toppingBowl;
    engine::RefPtr<engine::Sprite> bowlFront;
    engine::RefPtr<engine::Sprite> bowlOil;
    engine::RefPtr<engine::Sprite> bowlCabbage;
    engine::RefPtr<engine::Sprite> bowlGreenOnion;
    engine::RefPtr<engine::Sprite> bowlRedGinger;
    engine::RefPtr<engine::Sprite> brush;
    engine::RefPtr<engine::Sprite> sauceBottle;
    engine::RefPtr<engine::Sprite> servingPlate;
    engine::RefPtr<engine::Sprite> platedOkonomiyaki;
    engine::RefPtr<engine::Sprite> platedSauce;
    std::array<engine::RefPtr<engine::Sprite>, 16> oilPoints;
    engine::RefPtr<engine::Sprite> blendBrush;
    engine::RefPtr<engine::RenderTexture> scratchLayer;
    engine::RefPtr<engine::Node> steam;

    std::optional<mechanics::OilScratch> oil;
    std::array<std::optional<mechanics::BowlTilt>, 3> tilts;  // cabbage, green onion, red ginger
};
