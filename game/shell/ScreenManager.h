// ScreenManager.h: every change of screen. One static operation per screen; each builds the
// target's scene with the target's static scene builder and makes it the running scene with the
// transition, the texture purge and the hand-over values that belong to that target. To purge is
// to drop from the texture cache every texture nothing uses any more.
//
// A builder yields null when its screen's layer could not be created; the operation then leaves
// the running scene as it is (what it did before building, it has done).
//
// Engine thread only. An operation runs to its end in the frame it is called in; the director
// carries the change out, a fade over its length.
#pragma once

namespace engine {
class Scene;
}

class ScreenManager {
public:
    ScreenManager() = delete;

    using SceneBuilder = engine::Scene* (*)();

    // Title: builds it, purges, then replaces the running scene without a transition, or runs it
    // as the first scene when none runs (launch).
    static void onSplash();
    // Dish selection and final screen: build, then replace the running scene under a fade of
    // 0.5 s; no purge, and indexScene is left to the screen's creation.
    static void onLevelSelect();
    static void onLastScreen();

    // Cooking steps and plating: indexScene = 1, purge, build, fade (0.5 s; 0.2 s for okonomiyaki
    // and for tempura from the halving screens on; none for the four tempura knife screens).
    static void onSushi_Level1();
    static void onSushi_Level2();
    static void onSushi_Level3();
    static void onSushi_Level4();
    static void onSushi_Level5();
    static void onDecoration();
    static void onDecoration1();
    static void onTempura_Level1();
    static void onTempura_Level2();
    static void onTempura_Level3_1();
    static void onTempura_Level3_2();
    static void onTempura_Level3_3();
    static void onTempura_Level3_4();
    static void onTempura_Level3_5();
    static void onTempura_Level3_6();
    static void onTempura_Level4();
    static void onTempura_Level5();
    static void onTempura_Level6();
    static void onOkonomiyaki_Level1();
    static void onOkonomiyaki_Level2();
    static void onOkonomiyaki_Level3();
    static void onOkonomiyaki_Level4();
    static void onTakoyaki_Level1();
    static void onTakoyaki_Level2();
    static void onTakoyaki_Level3();
    static void onTakoyaki_Level4();

    // The shapes the operations share.
    // The title's: build, purge, change at once.
    static void showTitle(SceneBuilder build);
    // A cooking step's or plating screen's: indexScene = 1, purge (the leaving screen still holds
    // its textures), build, replace the running scene under a fade of `seconds` (0: at the next
    // frame).
    static void openLevel(SceneBuilder build, float seconds);

private:
    static void change(engine::Scene* scene, bool fade, float seconds);
};
