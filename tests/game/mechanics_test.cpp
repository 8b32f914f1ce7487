// The shared step mechanics on real nodes in a running scene (real GL, fixed 1/60 s frames):
// pour and stir on the three batter tables, the oil scratch and the bowl tilt. The design
// scales are 1, so design points are world points.
#include "support/harness.h"

#include "courses/mechanics/BowlTilt.h"
#include "courses/mechanics/OilScratch.h"
#include "courses/mechanics/PourAndStir.h"

#include <engine/audio.h>
#include <engine/director.h>
#include <engine/image.h>
#include <engine/render_texture.h>
#include <engine/sprite.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace engine;
using namespace mechanics;
using testing_support::showsPicture;
using testing_support::Harness;

namespace {

constexpr double kFrame = 1.0 / 60;

// Registers a flat picture of the given size under a name: sprites made from it take that size.
void picture(const std::string& name, int w, int h, Color4B c = {200, 200, 200, 255}) {
    std::vector<uint8_t> px;
    for (int i = 0; i < w * h; ++i) px.insert(px.end(), {c.r, c.g, c.b, c.a});
    RefPtr<Image> img(Image::createFromPixels(w, h, px.data()));
    Director::getInstance()->getTextureCache().addImage(img.get(), name);
}

Sprite* sprite(Node* parent, const std::string& name, Vec2 at, int z = 0) {
    Sprite* s = Sprite::create(name);
    s->setPosition(at);
    parent->addChild(s, z);
    return s;
}

Node* node(Node* parent, Vec2 at, Size size = {100, 100}) {
    Node* n = Node::create();
    n->setContentSize(size);
    n->setAnchorPoint({0.5f, 0.5f});
    n->setPosition(at);
    parent->addChild(n);
    return n;
}

// What the mechanics asked of their screen, with the time of each call.
struct Calls {
    struct Call {
        std::string what;
        double t;
        int kind;
    };
    std::vector<Call> list;

    ScreenHooks hooks() {
        auto now = [] { return Director::getInstance()->getTotalTime(); };
        ScreenHooks h;
        h.particle = [this, now](int kind, Node*, Vec2) { list.push_back({"particle", now(), kind}); };
        h.toolEntry = [this, now] { list.push_back({"toolEntry", now(), 0}); };
        h.handIndication = [this, now] { list.push_back({"handIndication", now(), 0}); };
        h.touchStatus = [this, now](bool on) { list.push_back({on ? "touchOn" : "touchOff", now(), 0}); };
        h.hideHint = [this, now] { list.push_back({"hideHint", now(), 0}); };
        h.pointHint = [this, now](Vec2, float) { list.push_back({"pointHint", now(), 0}); };
        h.praise = [this, now] { list.push_back({"praise", now(), 0}); };
        return h;
    }
    int count(const std::string& what, int kind = -1) const {
        int n = 0;
        for (const Call& c : list) n += c.what == what && (kind < 0 || c.kind == kind);
        return n;
    }
    // Time of the first such call, or -1.
    double first(const std::string& what, int kind = -1) const {
        for (const Call& c : list)
            if (c.what == what && (kind < 0 || c.kind == kind)) return c.t;
        return -1;
    }
};

class MechanicsTest : public ::testing::Test {
protected:
    explicit MechanicsTest(bool gl = true) : h_(768, 1024, gl) {
        h_.runEmptyScene(&screen_);
        h_.step();
        for (const char* name : {"tako_chopstick1.png", "tako_chopstick2.png", "tool.png"}) picture(name, 40, 40);
        picture("target.png", 100, 40);
        picture("probe.png", 10, 10);
        picture("egg.png", 30, 40);
        picture("batter.png", 100, 60);
        // The tables' own pictures at the sizes of the test's tools and eggs, so that a change
        // of picture keeps the boxes the drops test.
        for (const PourStirTable* t : {&okonomiyakiBatterTable(), &takoyakiBatterTable(), &tempuraBatterTable()}) {
            for (const PourRow& r : t->pours)
                for (const char* name : {r.heldPicture, r.restPicture, r.tiltedPicture, r.rightedPicture, r.backPicture})
                    if (name) picture(name, 40, 40);
            for (const char* name : {t->eggs.crackedPicture, t->eggs.wholePicture, t->eggs.bowlEggPicture,
                                     t->eggs.yolkFrames[0], t->eggs.yolkFrames[1]})
                if (name) picture(name, 30, 40);
        }
    }

    // Steps until `what` has been called (at most `seconds`).
    void stepUntil(const Calls& calls, const std::string& what, double seconds, int kind = -1) {
        const double end = h_.time() + seconds;
        while (calls.count(what, kind) == 0 && h_.time() < end) h_.step();
    }

    Harness h_;
    Node* screen_ = nullptr;
};

// --- pour and stir ---------------------------------------------------------------------------

// The timelines and counts need no drawing: these run without a GL view, many frames fast.
class PourStirTest : public MechanicsTest {
protected:
    PourStirTest() : MechanicsTest(false) {}
};

// A batter screen's nodes as the tables expect them, with every tool armed at its rest place.
struct BatterScreen {
    PourStirNodes n;
    std::vector<Node*> allLayers;

    BatterScreen(Node* screen, const PourStirTable& t) {
        n.background = node(screen, {384, 512}, {768, 1024});
        n.bowlBack = node(screen, {384, 333}, {400, 300});
        n.bowlFront = node(screen, {384, 333}, {400, 300});
        n.nextButton = node(screen, {710, 880});
        n.dropTarget = sprite(screen, "target.png", {384, 525});
        n.dragProbe = sprite(screen, "probe.png", {502, 394});
        for (const PourRow& r : t.pours) {
            Sprite* tool = sprite(screen, "tool.png", r.restAt.at({}));
            tool->setTag(10);
            Node* layer = node(n.bowlBack, {200, 150});
            if (r.layerGrows) layer->setScale(1, 0);
            else layer->setOpacity(0);
            Node* stream = r.motion == PourMotion::Stream ? nullptr : node(tool, {20, 20});
            if (stream) stream->setVisible(false);
            n.steps[size_t(r.step)] = {tool, stream, layer, node(tool, {20, 20})};
            allLayers.push_back(layer);
        }
        n.eggPlate = node(screen, {420, 700}, {240, 160});
        n.eggPlate->setTag(10);
        n.dragEgg = sprite(screen, "egg.png", {370, 6420});
        for (int i = 0; i < 2; ++i) {
            n.plateEggs[size_t(i)] = sprite(n.eggPlate, "egg.png", {74.f + 96 * float(i), 80});
            n.bowlEggs[size_t(i)] = sprite(n.bowlBack, "egg.png", {120.f + 120 * float(i), 270});
            n.bowlEggs[size_t(i)]->setVisible(false);
        }
        n.batterGrid = NodeGrid::create();
        n.bowlBack->addChild(n.batterGrid);
        n.batter = sprite(n.batterGrid, "batter.png", {200, 190});
        n.batter->setOpacity(0);
        Sprite* chopsticks = sprite(screen, "tako_chopstick1.png", {430, 525}, 4);
        chopsticks->setTag(10);
        n.steps[7].tool = chopsticks;
        // The stir starts with every layer full, as the pours leave them.
        n.leadLayer = allLayers.front();
        n.followLayers.assign(allLayers.begin() + 1, allLayers.end());
        for (Node* l : allLayers) l->setOpacity(255);
        for (Sprite* e : n.bowlEggs) e->setVisible(true);
        if (!t.stir.moveTargetAtPick) n.dropTarget->setPosition(376, 363);  // that screen's step entry
    }
    Sprite* chopsticks() const { return n.steps[7].tool; }
};

const PourStirTable* const kTables[] = {&okonomiyakiBatterTable(), &takoyakiBatterTable(), &tempuraBatterTable()};
const char* const kTableNames[] = {"okonomiyaki", "takoyaki", "tempura"};

// 113 contact moves take the flour to 29 and the others to 27; the 114th mixes. The stages
// after that come only at the starts of 3-s periods, however many moves are made.
TEST_F(PourStirTest, StirMixesOnThe114thContactMoveAndAdvancesOnlyAtPeriodStarts) {
    for (int ti = 0; ti < 3; ++ti) {
        SCOPED_TRACE(kTableNames[ti]);
        const PourStirTable& t = *kTables[ti];
        for (const char* p : t.stir.stagePictures) picture(p, 100, 60);
        screen_->removeAllChildren();
        BatterScreen s(screen_, t);
        // One egg lower than the flour.
        s.n.bowlEggs[1]->setOpacity(240);
        Calls calls;
        std::vector<std::pair<int, int>> stages;  // (stage, move)
        PourAndStir stir(t, s.n, calls.hooks(), {});
        int move = 0;
        stir.stageChanged = [&](int stage) { stages.emplace_back(stage, move); };
        ASSERT_TRUE(stir.touchBegan(s.chopsticks()->getPosition(), 7));
        EXPECT_TRUE(stir.isHolding());

        // The follow box, edges included; these moves are out of contact and count nothing.
        const StirRow& r = t.stir;
        stir.touchMoved({r.followMaxX, r.followMaxY}, 7);
        EXPECT_EQ(s.chopsticks()->getPosition(), Vec2(r.followMaxX, r.followMaxY));
        stir.touchMoved({r.followMaxX + 0.5f, r.followMinY}, 7);
        stir.touchMoved({r.followMinX, r.followMinY - 0.5f}, 7);
        EXPECT_EQ(s.chopsticks()->getPosition(), Vec2(r.followMaxX, r.followMaxY));
        stir.touchMoved({r.followMinX, r.followMinY}, 7);
        EXPECT_EQ(s.chopsticks()->getPosition(), Vec2(r.followMinX, r.followMinY));
        EXPECT_EQ(s.n.leadLayer->getOpacity(), 255);
        EXPECT_FALSE(isBusy(s.n.background));

        const Vec2 inBowl{400, 400};
        for (move = 1; move <= 113; ++move) {
            stir.touchMoved(inBowl, 7);
            h_.step();
        }
        EXPECT_EQ(s.n.leadLayer->getOpacity(), 29);
        for (Node* f : s.n.followLayers) EXPECT_EQ(f->getOpacity(), 27);
        // Eggs that follow the flour are 2 below it; the others lost 2 a move from their own.
        const bool follow = t.stir.eggsFollowLead;
        EXPECT_EQ(s.n.bowlEggs[0]->getOpacity(), follow ? 27 : 29);
        EXPECT_EQ(s.n.bowlEggs[1]->getOpacity(), follow ? 27 : 240 - 226);
        EXPECT_EQ(s.n.batter->getOpacity(), 226);
        EXPECT_EQ(stir.stirStage(), 0);

        for (; move <= 600 && stir.isHolding(); ++move) {
            stir.touchMoved(inBowl, 7);
            h_.step();
        }
        // Periods start at moves 1, 181, 361, 541 (3 s apart at one move a frame).
        ASSERT_EQ(stages.size(), 4u);
        EXPECT_EQ(stages[0], std::make_pair(1, 114));
        EXPECT_EQ(stages[1], std::make_pair(2, 181));
        EXPECT_EQ(stages[2], std::make_pair(3, 361));
        EXPECT_EQ(stages[3], std::make_pair(4, 541));
        for (Node* l : s.n.followLayers) EXPECT_EQ(l->getOpacity(), 0);
        EXPECT_EQ(s.n.batter->getOpacity(), 255);
        EXPECT_TRUE(showsPicture(s.n.batter, t.stir.stagePictures[2]));

        // The end: chopsticks spent, touch off inside the move, the sound once per 1.5 s.
        EXPECT_EQ(s.chopsticks()->getTag(), 9);
        EXPECT_EQ(s.n.background->getTag(), 9);
        EXPECT_EQ(calls.count("touchOff"), 1);
        int yogurt = 0;
        for (const auto& e : Audio::getInstance().recording().effects) yogurt += e.file == "yogurt.mp3";
        EXPECT_EQ(yogurt, 7);  // 541 moves over 9 s: at 0, 1.5, ..., 9.0
        stepUntil(calls, "touchOn", 2);
        EXPECT_EQ(calls.count("particle", 1), 1);
        EXPECT_EQ(calls.count("particle", 4), 1);
        EXPECT_EQ(calls.count("particle", 2), 1);
        EXPECT_GT(s.chopsticks()->getPositionX(), 768);
        stir.touchEnded(7);  // the lift after the end sends nothing back
        EXPECT_EQ(calls.count("handIndication"), 0);
        Audio::getInstance().clearRecording();
    }
}

// A lift keeps the stage, the opacities and the running timers: the next stage waits for the
// period that was running, and the stirring picture comes back only with the next period.
TEST_F(PourStirTest, StirLiftKeepsStageOpacitiesAndTimers) {
    const PourStirTable& t = takoyakiBatterTable();
    for (const char* p : t.stir.stagePictures) picture(p, 100, 60);
    BatterScreen s(screen_, t);
    Calls calls;
    PourAndStir stir(t, s.n, calls.hooks(), {});
    ASSERT_TRUE(stir.touchBegan(s.chopsticks()->getPosition(), 7));
    EXPECT_EQ(s.n.dropTarget->getPosition(), Vec2(384, 375));
    for (int move = 1; move <= 120; ++move) {  // the period of move 1 runs until frame 180
        stir.touchMoved({400, 400}, 7);
        h_.step();
    }
    ASSERT_EQ(stir.stirStage(), 1);
    EXPECT_TRUE(showsPicture(s.chopsticks(), "tako_chopstick2.png"));
    stir.touchEnded(7);
    EXPECT_FALSE(stir.isHolding());
    EXPECT_EQ(s.n.background->getTag(), 9);
    EXPECT_TRUE(showsPicture(s.chopsticks(), "tako_chopstick1.png"));
    EXPECT_EQ(calls.count("touchOff"), 1);
    EXPECT_EQ(Audio::getInstance().recording().effects.back().file, "tool_back_to_place.mp3");
    h_.stepSeconds(0.5);
    h_.step();
    EXPECT_EQ(s.chopsticks()->getPosition(), Vec2(430, 525));
    EXPECT_EQ(calls.count("handIndication"), 1);
    EXPECT_TRUE(isBusy(s.n.background));  // the period's timer was not stopped
    EXPECT_FALSE(isBusy(s.n.batterGrid));  // the wave was
    EXPECT_EQ(s.n.batter->getOpacity(), 255);
    EXPECT_EQ(s.n.leadLayer->getOpacity(), 0);

    ASSERT_TRUE(stir.touchBegan(s.chopsticks()->getPosition(), 7));
    int move = 0;
    while (isBusy(s.n.background)) {
        stir.touchMoved({400, 400}, 7);
        EXPECT_EQ(stir.stirStage(), 1);
        EXPECT_TRUE(showsPicture(s.chopsticks(), "tako_chopstick1.png"));
        h_.step();
        ASSERT_LT(++move, 200);
    }
    stir.touchMoved({400, 400}, 7);
    EXPECT_EQ(stir.stirStage(), 2);
    EXPECT_TRUE(showsPicture(s.chopsticks(), "tako_chopstick2.png"));
    EXPECT_NEAR(h_.time(), 1.0 / 60 + 3, 2 * kFrame);  // 3 s after the first period began

    // Outside the follow box the chopsticks stay where they were, and the move still counts.
    const Vec2 before = s.chopsticks()->getPosition();
    const int opacity = s.n.batter->getOpacity();
    stir.touchMoved({700, 900}, 7);
    EXPECT_EQ(s.chopsticks()->getPosition(), before);
    EXPECT_EQ(s.n.batter->getOpacity(), opacity);  // already full
    EXPECT_TRUE(isBusy(s.n.bowlFront));
}

// Every pour of the three tables, from the drop: when the success burst comes, when the next
// step begins, that the layer is full and that the stream's looped sound starts with it.
TEST_F(PourStirTest, PourTimelinesOfTheThreeTables) {
    struct Expect {
        int table, step;
        double burst, next;
    };
    const Expect cases[] = {
        {0, 1, 5.5, 7.4}, {0, 3, 6.4, 7.6}, {0, 4, 6.2, 7.6}, {0, 5, 6.2, 7.6}, {0, 6, 4.1, 5.1},
        {1, 1, 5.6, 7.9}, {1, 3, 6.4, 7.6}, {1, 4, 6.2, 8.1}, {1, 5, 4.1, 5.1}, {1, 6, 4.25, 7.05},
        {2, 1, 6.6, 7.9}, {2, 3, 6.4, 7.6}, {2, 4, 6.2, 7.6}, {2, 5, 6.2, 7.6}, {2, 6, 4.1, 5.1},
    };
    for (const Expect& c : cases) {
        SCOPED_TRACE(std::string(kTableNames[c.table]) + " step " + std::to_string(c.step));
        const PourStirTable& t = *kTables[c.table];
        const PourRow& row = *t.pourOf(c.step);
        screen_->removeAllChildren();
        Audio::getInstance().clearRecording();
        BatterScreen s(screen_, t);
        for (Node* l : s.allLayers) l->setOpacity(row.layerGrows ? 255 : 0);
        Calls calls;
        PourAndStir pour(t, s.n, calls.hooks(), {});
        Sprite* tool = s.n.steps[size_t(c.step)].tool;
        ASSERT_TRUE(pour.touchBegan(tool->getPosition(), c.step));
        if (row.heldPicture) {
            EXPECT_TRUE(showsPicture(tool, row.heldPicture));
        }
        pour.touchMoved({600, 800}, c.step);  // not yet there
        EXPECT_TRUE(pour.isHolding());
        pour.touchMoved(s.n.dropTarget->getPosition(), c.step);
        ASSERT_FALSE(pour.isHolding());
        EXPECT_EQ(tool->getTag(), 9);
        const double t0 = h_.time();
        if (row.motion == PourMotion::Stream) {  // the bottle stream shows from 1 s to 4 s
            h_.stepSeconds(2);
            ASSERT_EQ(tool->getChildren().size(), 2u);
            Node* stream = tool->getChildren().back();
            EXPECT_TRUE(stream->isVisible());
            EXPECT_FLOAT_EQ(stream->getRotation(), row.streamRotation);
            stepUntil(calls, "praise", 3);
            EXPECT_NEAR(calls.first("praise") - t0, 4, 2 * kFrame);
            h_.step(2);
            EXPECT_FALSE(stream->isVisible());
        }
        stepUntil(calls, "toolEntry", 10);
        EXPECT_NEAR(calls.first("particle", 1) - t0, c.burst, 2 * kFrame);
        EXPECT_NEAR(calls.first("toolEntry") - t0, c.next, 2 * kFrame);
        EXPECT_EQ(tool->getPosition(), row.outAt.at({}));
        EXPECT_FLOAT_EQ(tool->getRotation(), 0);
        Node* layer = s.n.steps[size_t(c.step)].layer;
        EXPECT_EQ(layer->getOpacity(), 255);
        EXPECT_FLOAT_EQ(layer->getScaleY(), 1);

        const auto& played = Audio::getInstance().recording().effects;
        ASSERT_FALSE(played.empty());
        EXPECT_EQ(played.front().file, row.streamSound);
        EXPECT_TRUE(played.front().loop);
        const double streamAt = row.motion == PourMotion::Stream ? 1.0 : row.streamDelay;
        EXPECT_NEAR(played.front().t - t0, streamAt, 2 * kFrame);
    }
}

// A tool lifted before the bowl goes back armed and the hint returns; the eggs: the first
// crack brings the hint back, the second the next step, an early release puts the egg back.
TEST_F(PourStirTest, EarlyReleaseAndTheEggCracks) {
    struct Expect {
        int table;
        double firstHint, secondNext;
    };
    for (const Expect& c : {Expect{0, 3.1, 3.1}, Expect{1, 2.4, 2.4}, Expect{2, 2.4, 2.9}}) {
        SCOPED_TRACE(kTableNames[c.table]);
        const PourStirTable& t = *kTables[c.table];
        screen_->removeAllChildren();
        BatterScreen s(screen_, t);
        Calls calls;
        PourAndStir p(t, s.n, calls.hooks(), {});

        Sprite* flour = s.n.steps[1].tool;
        ASSERT_TRUE(p.touchBegan(flour->getPosition(), 1));
        p.touchMoved({600, 900}, 1);
        p.touchEnded(1);
        EXPECT_FALSE(p.isHolding());
        stepUntil(calls, "handIndication", 1);
        EXPECT_EQ(flour->getPosition(), t.pours[0].restAt.at({}));
        EXPECT_EQ(flour->getTag(), 10);
        EXPECT_TRUE(showsPicture(flour, "tem3_flour1.png"));

        auto eggAt = [&](int i) { return s.n.eggPlate->convertToWorldSpace(s.n.plateEggs[size_t(i)]->getPosition()); };
        calls.list.clear();
        ASSERT_TRUE(p.touchBegan(eggAt(0), 2));
        EXPECT_FALSE(p.touchBegan(eggAt(1), 2));  // one egg at a time
        EXPECT_FALSE(s.n.plateEggs[0]->isVisible());
        p.touchMoved(s.n.dropTarget->getPosition(), 2);
        EXPECT_FALSE(p.isHolding());
        EXPECT_EQ(s.n.plateEggs[0]->getTag(), 10);
        double t0 = h_.time();
        stepUntil(calls, "handIndication", 5);
        EXPECT_NEAR(calls.first("handIndication") - t0, c.firstHint, 2 * kFrame);
        EXPECT_EQ(p.eggsCracked(), 1);
        EXPECT_FALSE(p.touchBegan(eggAt(0), 2));  // spent

        // The second egg let go early: it returns to the plate; the step still needs it.
        calls.list.clear();
        ASSERT_TRUE(p.touchBegan(eggAt(1), 2));
        p.touchEnded(2);
        h_.stepSeconds(0.6);
        EXPECT_TRUE(s.n.plateEggs[1]->isVisible());
        EXPECT_EQ(s.n.dragEgg->getPosition(), t.eggs.parkAfterRelease.at({}));
        EXPECT_GE(calls.count("handIndication"), 1);
        EXPECT_EQ(calls.count("toolEntry"), 0);

        calls.list.clear();
        ASSERT_TRUE(p.touchBegan(eggAt(1), 2));
        p.touchMoved(s.n.dropTarget->getPosition(), 2);
        t0 = h_.time();
        stepUntil(calls, "toolEntry", 5);
        EXPECT_NEAR(calls.first("toolEntry") - t0, c.secondNext, 2 * kFrame);
        EXPECT_EQ(p.eggsCracked(), 2);
        EXPECT_EQ(calls.count("handIndication"), 0);
        EXPECT_EQ(calls.count("particle", 1), t.eggs.burstBeforeNext >= 0 ? 1 : 0);
        EXPECT_TRUE(s.n.bowlEggs[1]->isVisible());
    }
}

// --- oil scratch -----------------------------------------------------------------------------

struct OilScreen {
    OilScratchNodes n;

    OilScreen(Node* screen, const OilScratchRow& row) {
        n.visible = {768, 1024};
        Node* background = node(screen, {384, 512}, {768, 1024});
        n.timer = background;
        Sprite* pan = sprite(screen, "pan.png", {370, 400});
        n.surface = pan;
        n.burstNode = pan;
        n.snapshot = {pan};
        n.oiled = sprite(screen, "oiled.png", {370, 400}, 1);
        n.oiled->setVisible(false);
        n.probe = sprite(screen, "probe.png", {502, 3940}, 11);
        n.brush = sprite(screen, "tool.png", {430, 785}, 13);
        n.brush->setTag(10);
        n.eraser = sprite(screen, "eraser.png", row.parkAt.at({}), -1);
        n.layer = RenderTexture::create(768, 1024);
        n.layer->setPosition(384, 512);
        n.layer->setVisible(false);
        screen->addChild(n.layer, 10);
        for (size_t i = 0; i < 16; ++i) {
            n.points[i] = sprite(screen, "probe.png", row.points[i], 11);
            n.points[i]->setVisible(false);
        }
    }
};

// Each oil point counts once however often the probe passes it; the rubbing sound starts at
// most every 2.06 s; the sixteenth point ends the scratch and stops the rubbing by its id.
TEST_F(MechanicsTest, OilPointsCountOnceAndTheRubSoundIsThrottled) {
    picture("pan.png", 360, 260, {90, 90, 90, 255});
    picture("oiled.png", 360, 260, {90, 90, 40, 255});
    picture("eraser.png", 30, 30, {255, 255, 255, 255});
    const OilScratchRow& row = machineOilScratch();
    OilScreen s(screen_, row);
    Calls calls;
    OilScratch oil(row, s.n, calls.hooks(), {});
    std::vector<int> counted;
    oil.pointCounted = [&](int point, int count) {
        counted.push_back(point);
        EXPECT_EQ(count, int(counted.size()));
    };
    oil.pick();
    EXPECT_TRUE(oil.isReady());
    EXPECT_TRUE(s.n.layer->isVisible());
    EXPECT_TRUE(s.n.oiled->isVisible());
    EXPECT_EQ(s.n.brush->getLocalZOrder(), 20);
    EXPECT_EQ(calls.count("pointHint"), 1);

    // The finger at a point + (20, 40) puts the probe on it. Point 1, five times over 5 s.
    auto over = [&](size_t i) { return row.points[i] + Vec2(20, 40); };
    for (int i = 0; i < 300; ++i) {
        EXPECT_FALSE(oil.move(over(0)));
        h_.step();
    }
    EXPECT_EQ(oil.count(), 1);
    std::vector<double> rubs;
    for (const auto& e : Audio::getInstance().recording().effects)
        if (e.file == "rubbing_soap.mp3") rubs.push_back(e.t);
    ASSERT_EQ(rubs.size(), 3u);  // 0, 2.06, 4.12
    EXPECT_NEAR(rubs[1] - rubs[0], 2.06, 2 * kFrame);
    EXPECT_NEAR(rubs[2] - rubs[1], 2.06, 2 * kFrame);

    // An early release keeps the count; the next pick takes no second snapshot.
    oil.release();
    h_.stepSeconds(0.6);
    EXPECT_EQ(calls.count("handIndication"), 1);
    EXPECT_EQ(s.n.eraser->getPosition(), Vec2(100000, 100000));
    oil.pick();

    int done = 0;
    for (size_t i = 0; i < 16; ++i) {
        for (int again = 0; again < 2; ++again) done += oil.move(over(i));
        h_.step();
    }
    EXPECT_EQ(done, 1);
    EXPECT_EQ(oil.count(), 16);
    ASSERT_EQ(counted.size(), 16u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(counted[size_t(i)], i + 1);
    for (Node* p : s.n.points) EXPECT_EQ(p->getTag(), 10);
    EXPECT_FALSE(s.n.layer->isVisible());
    EXPECT_EQ(s.n.brush->getTag(), 9);
    const auto& calls_ = Audio::getInstance().recording().calls;
    auto stop = std::find_if(calls_.rbegin(), calls_.rend(),
                             [](const AudioEvent& e) { return e.type == AudioEvent::Type::StopEffect; });
    ASSERT_NE(stop, calls_.rend());
    EXPECT_EQ(stop->id, oil.rubSoundId());
    EXPECT_NE(oil.rubSoundId(), 0u);
    stepUntil(calls, "toolEntry", 1);
    EXPECT_EQ(calls.count("particle", 1), 1);
    EXPECT_EQ(s.n.brush->getPosition(), Vec2(568, 646));
}

// The eraser stamp: alpha-only colour mask and blend (zero, one minus source alpha) lower the
// scratch layer's alpha where the previous move left the eraser, and keep its colour.
TEST_F(MechanicsTest, EraserStampLowersAlphaAndKeepsColour) {
    picture("pan.png", 360, 260, {200, 40, 30, 255});
    picture("oiled.png", 360, 260, {30, 200, 40, 255});
    picture("eraser.png", 30, 30, {255, 255, 255, 255});
    const OilScratchRow& row = stoveOilScratch();
    OilScreen s(screen_, row);
    OilScratch oil(row, s.n, {}, {});
    oil.pick();  // the snapshot: black, with the pan drawn in

    auto pixel = [&](int x, int y) {
        RefPtr<Image> img(s.n.layer->newImage());
        const uint8_t* p = img->getData() + (size_t(img->getHeight() - 1 - y) * size_t(img->getWidth()) + size_t(x)) * 4;
        return Color4B{p[0], p[1], p[2], p[3]};
    };
    auto near = [](Color4B a, Color4B b) {
        return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2 && std::abs(a.a - b.a) <= 2;
    };
    const Color4B pan{200, 40, 30, 255}, black{0, 0, 0, 255};
    EXPECT_TRUE(near(pixel(340, 400), pan));
    EXPECT_TRUE(near(pixel(20, 20), black));

    oil.move({340, 400});  // stamps at the parking place: nothing erased yet
    EXPECT_TRUE(near(pixel(340, 400), pan));
    oil.move({420, 420});  // stamps where the first move left it
    EXPECT_TRUE(near(pixel(340, 400), {200, 40, 30, 0}));
    EXPECT_TRUE(near(pixel(420, 420), pan));
    EXPECT_TRUE(near(pixel(20, 20), black));

    // On the screen the erased spot shows the oiled picture under the layer; the rest still
    // shows the snapshot of the dry pan.
    h_.step();
    EXPECT_TRUE(near(h_.pixel(340, 400), {30, 200, 40, 255}));
    EXPECT_TRUE(near(h_.pixel(480, 470), pan));  // clear of the brush, which is drawn over the layer
}

// --- bowl tilt -------------------------------------------------------------------------------

// A drop tilts the bowl to -45, starts the looped sound and the falling pieces, fades the
// food's layers in, and the next step comes when the bowl is back (or out); the bowl drops
// once. A release before the target brings it back upright.
TEST_F(MechanicsTest, BowlTiltDropsOnceAndReleaseRestoresTheUprightBowl) {
    struct Case {
        const char* name;
        const BowlTiltRow* row;
        bool separateFront;
        double next;
    };
    const Case cases[] = {
        {"stove cabbage", &stoveCabbageTilt(), true, 6.1},
        {"okonomiyaki flakes", &okonomiyakiFlakesTilt(), false, 5.6},
        {"machine carrot", &machineCarrotTilt(), false, 8.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BowlTiltRow& row = *c.row;
        picture(row.upright, 120, 80);
        picture(row.tilted, 120, 80);
        screen_->removeAllChildren();
        Audio::getInstance().clearRecording();
        BowlTiltNodes n;
        n.bowl = sprite(screen_, row.upright, {384, 705});
        n.bowl->setTag(row.armedTag);
        if (c.separateFront) n.front = sprite(screen_, "tool.png", {384, 705});
        n.contents = node(n.bowl, {60, 40});
        n.probe = sprite(screen_, "probe.png", {502, 394});
        n.target = sprite(screen_, "target.png", {380, 500});
        n.burstNode = node(screen_, {380, 300});
        for (const auto& l : row.layers) {
            (void)l;
            Node* layer = node(screen_, {380, 300});
            layer->setOpacity(0);
            n.layers.push_back({layer});
        }
        Calls calls;
        BowlTilt tilt(row, n, calls.hooks(), {});

        tilt.pick();
        EXPECT_TRUE(showsPicture(n.bowl, row.tilted));
        EXPECT_FALSE(tilt.move({600, 900}));
        tilt.release();
        stepUntil(calls, "handIndication", 1);
        EXPECT_EQ(n.bowl->getPosition(), Vec2(384, 705));
        EXPECT_TRUE(showsPicture(n.bowl, row.upright));
        if (n.front) {
            EXPECT_EQ(n.front->getPosition(), Vec2(384, 705));
        }

        calls.list.clear();
        tilt.pick();
        ASSERT_TRUE(tilt.move(n.target->getPosition()));
        EXPECT_EQ(n.bowl->getTag(), row.spentTag);
        EXPECT_FALSE(tilt.move(n.target->getPosition()));  // spent: no second drop
        const double t0 = h_.time();
        h_.stepSeconds(0.5);
        h_.step();
        EXPECT_FLOAT_EQ(n.bowl->getRotation(), -45);
        if (n.front) {
            EXPECT_FLOAT_EQ(n.front->getRotation(), -45);
        }
        stepUntil(calls, "toolEntry", 10);
        EXPECT_NEAR(calls.first("toolEntry") - t0, c.next, 2 * kFrame);
        EXPECT_NEAR(tilt.chainTime(), c.next, 1e-4);
        EXPECT_NEAR(calls.first("particle", 5) - t0, 0.6, 2 * kFrame);
        const auto& played = Audio::getInstance().recording().effects;
        ASSERT_EQ(played.size(), 1u);
        EXPECT_EQ(played[0].file, row.sound);
        EXPECT_TRUE(played[0].loop);
        EXPECT_NEAR(played[0].t - t0, 0.6, 2 * kFrame);
        EXPECT_TRUE(showsPicture(n.bowl, row.upright));
        EXPECT_FLOAT_EQ(n.bowl->getRotation(), 0);
        EXPECT_EQ(n.bowl->getPosition(), row.leaves ? row.exitAt.at({}) : Vec2(384, 705));
        if (n.front) {
            EXPECT_EQ(n.front->getPosition(), Vec2(384, 705));
        }
        for (const auto& group : n.layers) EXPECT_EQ(group[0]->getOpacity(), 255);
        EXPECT_EQ(calls.count("touchOff"), 1);
    }
}

}  // namespace
