// LevelScreen.h: the frame every cooking step and plating screen stands on, and the manual for
// writing one.
//
// WHAT THE BASE DOES. Creation (init), in this order: touch listener; banner (showAd or hideAd,
// AdManage), the banner strip MyAds at z 105 tag 500, loadAdmob where the row says; design
// scales; background and table; seven hand hints (z 16, hidden); addMenuItem() (the five-button
// menu at menuZ, and on a dish's first step the ingredient note); addSprites(); SoundChecking();
// TouchStatus(false); the start of the step (by the row: nothing, DelayTask(storyTask) for the
// story board, or ToolEntry in the next frame); checkSchedule every frame; key listener. The menu
// (Menu slides Home and Sound out, Sound, Home to the dish selection, More games, Next), the
// exit pop-up on a key release while the menu is enabled, and the pop-up hand-shake are all here.
//
// A NEW SCREEN, step by step.
//  1. Its row: add (or find) the class name in LevelTable.cpp. Banner, advert load, start mode,
//     story card and z, check variant, Next code and target and the small differences are data.
//  2. The class:
//       class Sushi_Level2 : public LevelScreen {
//       public:
//           static engine::Scene* createScene() { return sceneWith<Sushi_Level2>(); }
//           static Sushi_Level2* create() { return makeZeroFilled<Sushi_Level2>(); }
//           Sushi_Level2() : LevelScreen("Sushi_Level2") {}   // the row's name
//       protected:
//           void addSprites() override;          // own sprites (factory results checked)
//           void ToolEntry() override;           // stepCounter += 1, bring the phase in
//           void HandIndication() override;      // LevelScreen::HandIndication(), then hint/arming
//           void DelayTask(int code) override;   // own codes; LevelScreen::DelayTask(code) else
//           void DelaySound(int code) override;  // own codes; LevelScreen::DelaySound(code) else
//           void touchBegan() override; void touchMoved() override; void touchEnded() override;
//           void otherNextWait(int code) override;  // codes besides the row's Next, e.g. a
//                                                   // hand-over: handOver(&Next::createScene)
//           std::optional<engine::Vec2> dropHintPoint() const override;  // ToolTapCommon's hint
//       };
//     and a one-line ScreenManager operation: openLevel(&Sushi_Level2::createScene, 0.5f).
//  3. Touch: the base stores the first touch of each event in touchLocation (world = layer
//     space) and touchLocationInNode, then calls touchBegan/Moved/Ended. The default touchEnded
//     writes the two debug lines ("Move: ...", "temploc loc: ...").
//  4. Chains: timed behaviour is an action sequence ending in a member callback, e.g.
//       tool->runAction(Sequence::create(MoveTo::create(0.7f, home), call(&LevelScreen::HandIndication)));
//     call(member, args...) is a CallFunc bound to this screen that does nothing once the
//     screen has asked for a scene change: use it for what changes screens or touch (ToolEntry,
//     HandIndication, DelayTask, Next_Wait, TouchStatus). cue(member, args...) is the same
//     without the guard, for a sound, particle or picture that plays on while the leaving screen
//     fades out. End a phase with call(&LevelScreen::ToolEntry) (or toolEntryNextFrame()); never
//     call ToolEntry from a screen that may be leaving.
//
// HELPERS.
//  - Drag (tool dragged onto a hidden target): enterTool() for the entry move (tagged, so a pick
//    stops it; arm = true gives tag 10 as it starts); pickUp(tool) in touchBegan (box contains
//    the finger and tag 10: ToolTapCommon; pickUp(piece, 0) for pieces armed by tag 0,
//    pickUp(strip, 10, plate) for pieces armed by another node's tag; test both pieces of a pair
//    without stopping, so the second is held); follow(tool) and meets(tool, target) in touchMoved;
//    takeHit(tool) on a hit (tag 9, hint hidden, toolPicked 0, touch off); sendHome(tool, home)
//    in touchEnded (0.5 s back, HandIndication; only while a tool is held), or letGo() alone
//    for what goes back without a move. makeDropTarget()
//    makes the never-seen "web_close.png" target at z -10. nodeTimerExpired(node, t) is the
//    throttle of a node that carries no other action.
//  - Knife: derive from KnifeScreen (KnifeScreen.h) instead; its table holds the nine screens.
//  - Ingredients (a dish's first step): derive from IngredientsScreen (IngredientsScreen.h) and
//    give it the dish's table of ingredients.
//  - Hints: ArrowMove(sprite, point, rotation, type), HandIndication(), ToolTapCommon() (the
//    drop hint point comes from dropHintPoint()); handHints[1] is the hint the base and most
//    screens move (ToolTapCommon, takeHit and letGo hide it); the takoyaki machine also points
//    with handHints[6], which stays where it is, bobbing, once shown.
//  - Celebrations: DelayParticle(kind, node, point) for kinds 0 (where the row has it), 1, 2, 4;
//    onFeedBackSound(); shortReveal(delay) (on a tool after its exit moves: shortReveal(delay,
//    tool, {moves})) and DelayTask(15), the finish sequence.
//  - Sounds: playEffect(file, loop); DelaySound(99) stops all effects; soapSound(1) the rub.
//
// GUARANTEES:
//  - While a pop-up opened by the screen is open (story board, exit pop-up, more-games list,
//    video offer: openPopup(kind, z), openMoreGames()), TouchStatus(true) is held back; the
//    close (RingIndex 20 in checkSchedule) switches touch and menu on. A pop-up that cannot be built leaves the
//    screen as if it had opened and closed at once.
//  - Once the screen has asked for a scene change (Home, Next_Wait, handOver, or any change the
//    director has under way away from this scene), Next_Wait, ToolEntry callbacks and
//    TouchStatus(true) do nothing.
//  - A tool picked during its entry move stops that move (pickUp).
//
// TESTING a screen: tests/game/level_fixture.h opens it through ScreenManager (or its builder),
// steps the harness, taps and drags at design points (a 768x1024 harness makes them world
// points) and reads the members through the public accessors below. Engine thread only.
#pragma once

#include "courses/level/LevelTable.h"
#include "shell/Design.h"
#include "shell/Factory.h"

#include <engine/actions.h>
#include <engine/input.h>
#include <engine/menu.h>
#include <engine/node.h>
#include <engine/sprite.h>

#include <optional>
#include <vector>

class LevelScreen : public engine::Layer {
public:
    // Tool tags: may be used now / in use or spent.
    static constexpr int kArmed = 10;
    static constexpr int kSpent = 9;
    static constexpr int kEntryMoveTag = 7001;  // action tag of a tool's entry move
    static constexpr int kHandBackTag = 7002;   // action tag of HandIndication's delayed touch on (on the layer)

    ~LevelScreen() override;
    bool init() override;

    // --- the frame's operations (all of them engine thread only) ------------------------------
    void addMenuItem();
    void SoundChecking();
    // Switches touch listener and menu together. On: held back while a pop-up is open, and
    // ignored once the screen is leaving.
    // Off also drops every hand-back still to come (HandIndication's delayed touch on, and
    // HandIndicationAfter): whatever ends a step's waiting ends its pending hand-backs with it.
    void TouchStatus(bool on);
    virtual void checkSchedule();
    void onMenu(engine::Ref* sender);
    void enableMenu();
    void onSound(engine::Ref* sender);
    void onHome(engine::Ref* sender);
    void onMoreGame(engine::Ref* sender);
    void onNextLevel(engine::Ref* sender);
    // nextCode calls the row's ScreenManager operation; other codes go to otherNextWait.
    void Next_Wait(int code);
    void onKeyReleased(engine::KeyCode key, engine::Event* event);
    void onTouchesBegan(const std::vector<engine::Touch*>& touches, engine::Event* event);
    void onTouchesMoved(const std::vector<engine::Touch*>& touches, engine::Event* event);
    void onTouchesEnded(const std::vector<engine::Touch*>& touches, engine::Event* event);

    // Screen content (overridden by the screens).
    virtual void addSprites() {}
    virtual void ToolEntry() {}
    // Delay 0.3 s then TouchStatus(true). Overrides call this first, then point or arm.
    virtual void HandIndication();
    // HandIndication after `seconds`, a hand-back itself: touch off before it runs drops it.
    void HandIndicationAfter(float seconds);
    // The story board (row.storyTask) and 15, the finish sequence.
    virtual void DelayTask(int code);
    // 99: all effects stop.
    virtual void DelaySound(int code);
    // Kinds 0 (row.blueBurst), 1, 2, 4; others nothing.
    virtual void DelayParticle(int kind, engine::Node* node, engine::Vec2 point);
    void ArrowMove(engine::Sprite* sprite, engine::Vec2 point, int rotation, int type);
    void ToolTapCommon();
    void onFeedBackSound();
    // soundLock = 1; code 1 plays the row's rub sound; soundLock = 0 after row.rubLock seconds.
    void soapSound(int code);
    void changeSoundVarValue();
    void changeTaskNumber(int n) { taskNumber = n; }

    // The praise clips, by random number modulo 9.
    static const char* praiseClip(uint32_t random);

    // --- for tests and tools ------------------------------------------------------------------
    const LevelRow& row() const { return *row_; }
    bool isTouchOn() const;
    bool isPopupOpen() const { return popupOpen; }
    // The screen has asked for a scene change (or one away from it is under way).
    bool isLeaving() const;
    engine::Menu* getMenu() const { return menu; }
    engine::MenuItemImage* getMenuButton() const { return menuButton; }
    engine::MenuItemImage* getSoundButton() const { return soundButton; }
    engine::MenuItemImage* getHomeButton() const { return homeButton; }
    engine::MenuItemImage* getMoreAppsButton() const { return moreAppsButton; }
    engine::MenuItemImage* getNextButton() const { return nextButton; }
    engine::Sprite* getBackground() const { return background; }
    engine::Sprite* getTableTop() const { return tableTop; }
    engine::Sprite* getHandHint(int i) const { return i >= 0 && i < 7 ? handHints[i] : nullptr; }
    float scaleX() const { return designScaleX; }
    float scaleY() const { return designScaleY; }
    float scaleMin() const { return designScaleMin; }
    float scaleAverage() const { return designScaleAverage; }
    int getStepCounter() const { return stepCounter; }
    int getSubStepCounter() const { return subStepCounter; }
    int getToolPicked() const { return toolPicked; }
    int getActiveIndex() const { return activeIndex; }
    int getTouchEndCount() const { return touchEndCount; }
    int getTaskNumber() const { return taskNumber; }
    int getSoundLock() const { return soundLock; }

protected:
    // name: the screen's class name, the key of its row. An unknown name fails creation.
    explicit LevelScreen(const char* name);

    // Touch hooks, after the common start stored touchLocation and touchLocationInNode.
    virtual void touchBegan() {}
    virtual void touchMoved() {}
    virtual void touchEnded();
    // Next_Wait codes other than the row's; nothing by default.
    virtual void otherNextWait(int) {}
    // Widgets of the screen's own that TouchStatus switches too (plating screens, food shelf).
    virtual void switchOwnWidgets(bool) {}
    // Where ToolTapCommon points the hint; none: it only hides the hint.
    virtual std::optional<engine::Vec2> dropHintPoint() const { return std::nullopt; }

    // --- helpers --------------------------------------------------------------------------------
    // A CallFunc on a member of this screen that does nothing once the screen is leaving.
    template <class C, class... Params, class... Args>
    engine::CallFunc* call(void (C::*member)(Params...), Args... args) {
        C* self = static_cast<C*>(this);
        return engine::CallFunc::create([self, member, args...] {
            if (!self->isLeaving()) (self->*member)(args...);
        });
    }
    // A CallFunc on a member of this screen that runs while the screen leaves too (it lives
    // through its fade): only for sounds, particles and pictures, never for what changes
    // screens or touch.
    template <class C, class... Params, class... Args>
    engine::CallFunc* cue(void (C::*member)(Params...), Args... args) {
        C* self = static_cast<C*>(this);
        return engine::CallFunc::create([self, member, args...] { (self->*member)(args...); });
    }
    // Runs ToolEntry in the next frame (a one-step sequence on the layer).
    void toolEntryNextFrame();
    void playEffect(const char* file, bool loop = false);
    // A sprite at (x·X, y·M), scale M, added at z; null (and nothing added) if it cannot be made.
    engine::Sprite* addGameSprite(const char* file, float x, float y, int z = 0, engine::Node* parent = nullptr);
    // A sprite at a point of its parent's own (unscaled) space, at the given scale; null (and
    // nothing added) if it cannot be made or the parent is null.
    static engine::Sprite* addChildSprite(const char* file, engine::Node* parent, engine::Vec2 local, float scale = 1);
    // Centre of a node in its own space.
    static engine::Vec2 centreOf(const engine::Node* node);
    // Design point (x·X, y·M) of the gameplay sprites.
    engine::Vec2 at(float x, float y) const { return {x * designScaleX, y * designScaleMin}; }

    // Pop-ups. Touch and menu off, the kind stored, the pop-up added; the pop-up-open flag set.
    void openPopup(int alertKind, int z);
    void openMoreGames();
    void openStoryBoard();

    // Scene changes asked by the screen: every one marks the screen as leaving.
    void leaveWith(void (*operation)());
    // Replaces the running scene with the builder's scene under a move-in of 0 s, no purge. While
    // the finger is on Home it waits a frame at a time; a Home pressed meanwhile wins.
    void handOver(engine::Scene* (*builder)());

    // Drag.
    // Moves the tool to home in `seconds` (then the optional steps, then HandIndication); arm:
    // tag 10 as the move starts.
    void enterTool(engine::Node* tool, engine::Vec2 home, float seconds, bool arm,
                   engine::FiniteTimeAction* before = nullptr);
    // Touch began: the tool's box contains touchLocation and armedBy's tag (the tool's own when
    // null) is armedTag → stops the tool's entry move, ToolTapCommon(); true.
    bool pickUp(engine::Node* tool, int armedTag = kArmed, const engine::Node* armedBy = nullptr);
    // pickUp's test alone, for what a touch uses where it lies (a tap, a rub): the node's box
    // contains touchLocation and armedBy's tag (the node's own when null) is armedTag.
    bool touchesArmed(const engine::Node* node, int armedTag = kArmed, const engine::Node* armedBy = nullptr) const;
    // The home of a tool the finger takes now (call before the entry move is stopped): the tool's
    // own `entryHome` while it is still on its way in, else where it lies, kept on screen (at
    // least its centre visible), so it never comes to rest where no hint can point at it.
    engine::Vec2 homeOnPick(const engine::Node* tool, engine::Vec2 entryHome) const;
    // Touch moved: the tool's centre follows the finger.
    void follow(engine::Node* tool) { tool->setPosition(touchLocation); }
    // The boxes meet (overlap or share an edge) and the tool carries the tag.
    static bool meets(const engine::Node* tool, const engine::Node* target, int tag = kArmed);
    // A hit: tag usedTag, hint hidden, toolPicked 0, touch off.
    void takeHit(engine::Node* tool, int usedTag = kSpent);
    // Touch ended with a tool held: toolPicked 0, touch off, hint hidden, DelaySound(99), and the
    // optional sound before the stop-all or after it as the row says (releaseSoundFirst); false
    // when no tool is held (nothing done). sendHome's first half, for a tool that goes home
    // without a move.
    bool letGo(const char* sound = nullptr);
    // letGo(sound), back home in 0.5 s, the optional step, HandIndication.
    // False when no tool is held (nothing done).
    bool sendHome(engine::Node* tool, engine::Vec2 home, engine::FiniteTimeAction* between = nullptr,
                  const char* sound = nullptr);
    // A "web_close.png" drop target at (x·X, y·M), scale M, z -10 (under the background).
    engine::Sprite* makeDropTarget(float x, float y);
    // Node timer: when the node has no running actions, runs a delay of `seconds` on it and
    // answers true; otherwise false.
    static bool nodeTimerExpired(engine::Node* node, float seconds);

    // Next reveals. Short: optional delay, ribbons, Next with sparkle, touch on; run on the
    // layer, or on `runner` after the steps in `lead` (a tool's exit, say).
    void shortReveal(float delay, engine::Node* runner = nullptr, std::vector<engine::FiniteTimeAction*> lead = {});

    // --- members shared by every level screen -----------------------------------------------------
    engine::Size visibleSize;
    engine::Vec2 visibleOrigin;
    float designScaleX = 0, designScaleY = 0, designScaleMin = 0, designScaleAverage = 0;
    bool isMenuOpen = false;
    bool isFirstPopupClosed = false;
    int activeIndex = 0;
    int taskNumber = 0;
    int touchEndCount = 0;
    int stepCounter = 0;
    int subStepCounter = 0;
    int toolPicked = 0;
    int soundLock = 0;
    engine::Vec2 touchLocation;
    engine::Vec2 touchLocationInNode;
    engine::RefPtr<engine::Sprite> background;
    engine::RefPtr<engine::Sprite> tableTop;
    engine::RefPtr<engine::Sprite> handHints[7];
    engine::RefPtr<engine::Menu> menu;
    engine::RefPtr<engine::MenuItemImage> menuButton;
    engine::RefPtr<engine::MenuItemImage> soundButton;
    engine::RefPtr<engine::MenuItemImage> homeButton;
    engine::RefPtr<engine::MenuItemImage> moreAppsButton;
    engine::RefPtr<engine::MenuItemImage> nextButton;
    engine::TouchAllAtOnceListener* touchListener = nullptr;
    engine::KeyListener* keyListener = nullptr;

private:
    void addIngredientNote();
    void startStep();
    void finishSequence();
    void storeTouch(const std::vector<engine::Touch*>& touches);
    void dropPendingHandBacks();

    const LevelRow* row_ = nullptr;
    bool popupOpen = false;  // a pop-up the screen opened has not closed yet
    bool sceneChangeAsked = false;
};
