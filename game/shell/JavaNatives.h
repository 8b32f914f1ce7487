// JavaNatives.h: what the game does when the app's Java side calls its natives (AppActivity's
// myCppFunction, myInternetMessage, AvailAd, NotAvailAd, ShowBannerAd, HideBannerAd,
// initGameViaNative and Feedback's endGame; the engine exports them and forwards each to the
// handler registered under its name, see engine/jni.h).
//
// Threads: each operation runs on the Java thread that called the native and only hands its work
// to the engine thread (Director::post), where it runs at the start of the next frame that runs.
// A native that arrives before launch has finished, or while the frame loop is stopped in the
// background, takes effect in the first frame after. So the shared state and the settings are
// touched on the engine thread alone, and the work reads requestVideoItemIndex there too: a
// reward opens the lock of the item offered last before that frame.
#pragma once

class JavaNatives {
public:
    JavaNatives() = delete;

    // Registers each operation below as the handler of its native. Done once when the library is
    // loaded (AppDelegate.cpp); calling it again restores them.
    static void install();

    // The rewarded video was watched: "V4VC_PlayVideo%d" = true, %d = requestVideoItemIndex.
    static void myCppFunction();
    // A message box titled "No Ad to show" with an empty text.
    static void myInternetMessage();
    // isAvail = true / false.
    static void AvailAd();
    static void NotAvailAd();
    // IsBannerShow = false (the network banner is up) / true (it is not).
    static void ShowBannerAd();
    static void HideBannerAd();
    // AdmobHelper::loadApp(advertApplicationKey, "", "").
    static void initGameViaNative();
    // Ends the game.
    static void endGame();
};
