// A bare screen for the pop-up and banner-strip tests: it opens pop-ups the way every screen does
// (touch off, store the kind, add at the z-order) and runs the hand-shake's periodic check every
// frame (RingIndex 20: store 0, touch back on). Also finds a sprite by its picture, and launches
// the desktop Java side for a test and reads back what the game called on it.
#pragma once

#include "support/harness.h"
#include "support/java_vm.h"

#include "shell/GameConfig.h"
#include "shell/GameState.h"
#include "shell/MyAds.h"
#include "shell/RingAlertExtra.h"

#include <engine/director.h>
#include <engine/input.h>
#include <engine/jni.h>
#include <engine/node.h>
#include <engine/services.h>
#include <engine/sprite.h>
#include <engine/texture.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace popup_test {

class HostScreen : public engine::Layer {
public:
    static HostScreen* create() { return engine::makeObject<HostScreen>(); }

    bool init() override {
        if (!Layer::init()) return false;
        touchListener = engine::TouchAllAtOnceListener::create();
        touchListener->onTouchesBegan = [this](const std::vector<engine::Touch*>&, engine::Event*) { ++screenTaps; };
        engine::Director::getInstance()->getEventDispatcher().addListener(touchListener, this);
        schedule([this](float) { checkSchedule(); }, "checkSchedule");
        return true;
    }

    void TouchStatus(bool on) { touchListener->setEnabled(on); }
    bool touchOn() const { return touchListener->isEnabled(); }

    RingAlertExtra* openPopup(int kind, int z) {
        TouchStatus(false);
        AlertIndexEx = kind;
        RingAlertExtra* popup = RingAlertExtra::create();
        addChild(popup, z);
        return popup;
    }

    MyAds* addBannerStrip(bool adManage) {
        AdManage = adManage;
        MyAds* strip = MyAds::create();
        addChild(strip, 105, 500);
        return strip;
    }

    void checkSchedule() {
        if (RingIndex == 20) {
            RingIndex = 0;
            TouchStatus(true);
            ++handBacks;
        }
    }

    engine::TouchAllAtOnceListener* touchListener = nullptr;
    int screenTaps = 0;
    int handBacks = 0;
};

// Resets what the pop-ups and the strip read and write, so tests run in any order in one process.
inline void resetShellState() {
    RingIndex = 0;
    AlertIndexEx = 0;
    indexScene = 1;
    deviceOrientation = 2;
    FoodIndex = 4;
    LevelNumber = 0;
    requestVideoItemIndex = 1;
    AdManage = false;
    IsBannerShow = false;
    isAvail = false;
    BannerNo = 1;
    BannerSec = 0;
    WhichGame = 0;
    gameConfig = {};
    engine::clearServiceRecords();
}

// Launches the desktop Java side with these settings over the usual ones (online, an advert
// ready, videos watched to the end, a network banner, no log); its clock starts at 0 and the
// harness moves it on. The game's own natives answer it. The caller first makes sure the JVM is
// this process's (testing_support::useJavaVM) and stops the side after the test.
inline bool launchJava(std::initializer_list<std::pair<const char*, const char*>> settings = {}) {
    const std::pair<const char*, const char*> usual[] = {
        {"offline", "false"}, {"advertReady", "true"}, {"declineVideo", "false"}, {"networkBanner", "true"},
        {"openLinks", "false"}, {"log", "false"}};
    for (const auto& [key, value] : usual)
        if (!engine::jni::configureJavaSide(key, value)) return false;
    for (const auto& [key, value] : settings)
        if (!engine::jni::configureJavaSide(key, value)) return false;
    std::string error;
    if (!engine::jni::launchJavaSide(&error)) {
        ADD_FAILURE() << error;
        return false;
    }
    return true;
}

// What the game called on the Java side since the last drain: class, method, arguments...
using JavaCall = std::vector<std::string>;
// ms: the Java side's clock at each call, in game milliseconds.
inline std::vector<JavaCall> drainJava(std::vector<double>* ms = nullptr) {
    std::vector<JavaCall> calls;
    for (engine::jni::RecordedCall& c : engine::jni::drainJavaCalls()) {
        JavaCall call{c.className, c.method};
        call.insert(call.end(), c.args.begin(), c.args.end());
        calls.push_back(std::move(call));
        if (ms) ms->push_back(c.ms);
    }
    return calls;
}

// Runs a scene holding one HostScreen and steps a frame so that it is running.
inline HostScreen* runHost(testing_support::Harness& h) {
    auto* scene = engine::Scene::create();
    auto* host = HostScreen::create();
    scene->addChild(host);
    h.director().runWithScene(scene);
    h.step();
    return host;
}

// The first sprite under root (depth first) that shows this picture, or null.
inline engine::Sprite* spriteOf(engine::Node* root, const std::string& file) {
    if (!root) return nullptr;
    engine::Texture2D* texture = engine::Director::getInstance()->getTextureCache().addImage(file);
    auto* sprite = dynamic_cast<engine::Sprite*>(root);
    if (sprite && sprite->getTexture() == texture) return sprite;
    for (engine::Node* child : root->getChildren())
        if (engine::Sprite* found = spriteOf(child, file)) return found;
    return nullptr;
}

// The world point of a node's anchor (a button's centre).
inline engine::Vec2 worldCentre(engine::Node* node) {
    return node->getParent()->convertToWorldSpace(node->getPosition());
}

inline int countOf(const std::vector<std::string>& files, const std::string& file) {
    return int(std::count(files.begin(), files.end(), file));
}

}  // namespace popup_test
