// ScreenManager.h: one static operation per screen; each builds the target's scene and replaces
// the running one (or runs it as the first scene).
#pragma once

class ScreenManager {
public:
    ScreenManager() = delete;

    // Title: drops unused textures, then runs the first scene or replaces the running one
    // without a transition.
    static void onSplash();
};
