// RingAlertExtra.h: the in-game pop-up, one class for four kinds, chosen by AlertIndexEx when
// create() is called:
//   31 story board: the story card of FoodIndex / LevelNumber drops in, rests and rises away;
//      closes itself 5.0 s after it opens and reacts to no touch;
//   51 exit pop-up: the title variant (indexScene 0: NO, YES) or the in-game variant (close,
//      leave to the title, rate);
//   52 video offer for a locked item (NO, YES asks the Java side for a rewarded video);
//   53 social links (four link buttons opened with the engine's URL opener, and a close button).
//
// Hand-shake: the creator switches its own touch and menu off, stores the kind in AlertIndexEx
// and adds the pop-up (no tag) at its z-order (31: 55 or 101; 51, 52: 101; 53: 105). Every close
// stores RingIndex = 20 and AlertIndexEx = 0 and removes the pop-up; the screen's periodic check
// then gives the screen its touch back.
//
// The pop-up keeps the kind (and the exit pop-up its variant) it was built with and answers a
// tap only while AlertIndexEx still holds that kind: a handled tap of kinds 51 and 52 stores 0
// at once, so later taps do nothing until the pop-up has gone. Engine thread only.
#pragma once

#include <engine/input.h>
#include <engine/node.h>
#include <engine/sprite.h>

#include <vector>

class RingAlertExtra : public engine::Layer {
public:
    // Null when the layer cannot be built or AlertIndexEx names no pop-up kind.
    static RingAlertExtra* create();

    RingAlertExtra();
    ~RingAlertExtra() override;
    bool init() override;

    // Enables or disables the pop-up's touch listener.
    void TouchStatus(bool on);
    // 1: plays "popup_open.mp3".
    void DelaySound(int code);
    // 1: closes the pop-up; 8, 9, 10, 11: opens the social-network page, the microblog, the video
    // channel, the privacy policy.
    void closeRingAlertDelay(int code);
    // The close of every kind: RingIndex = 20, AlertIndexEx = 0, off the parent.
    void someDelayToSet();
    // The buttons of kinds 51 and 52.
    void addMenuItem();

    void onTouchesBegan(const std::vector<engine::Touch*>& touches, engine::Event* event);
    void onTouchesMoved(const std::vector<engine::Touch*>& touches, engine::Event* event);
    void onTouchesEnded(const std::vector<engine::Touch*>& touches, engine::Event* event);

private:
    void buildStoryBoard();
    void buildExitPopup();
    void buildVideoOffer();
    void buildSocialLinks();
    // Scales the board to 1.1 M and back, then waits 0.5 s (kinds 51, 52).
    void popBoard();
    // A button sprite on the board at a point of the board's own space.
    engine::Sprite* addButton(const char* file, float x, float y);
    // After 0.25 s: someDelayToSet().
    void closeAfterDelay();
    void playSound(const char* file);

    void touchExitPopup(engine::Vec2 p);
    void touchVideoOffer(engine::Vec2 p);
    void touchSocialLinks(engine::Vec2 p);

    engine::Size visibleSize;
    engine::Vec2 origin;
    float designScaleX = 1, designScaleY = 1, designScaleMin = 1;
    int kind = 0;               // AlertIndexEx at creation
    bool titleVariant = false;  // kind 51: built on the title (indexScene 0)

    engine::RefPtr<engine::Sprite> dimLayer;
    engine::RefPtr<engine::Sprite> board;
    engine::RefPtr<engine::Sprite> firstButton;
    engine::RefPtr<engine::Sprite> secondButton;
    engine::RefPtr<engine::Sprite> thirdButton;
    engine::RefPtr<engine::Sprite> closeButton;
    engine::RefPtr<engine::Sprite> linkButtons[4];
    engine::TouchAllAtOnceListener* touchListener = nullptr;
};
