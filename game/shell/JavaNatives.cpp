/*
 * Binds the Java natives to their handlers and moves their work to the engine thread. Each handler
 * wraps its work in a lambda and posts it through one helper, then returns without waiting for a
 * result.
 */
#include "shell/JavaNatives.h"

#include "shell/AdmobHelper.h"
#include "shell/BuildConfig.h"
#include "shell/GameState.h"

#include <engine/director.h>
#include <engine/jni.h>
#include <engine/services.h>
#include <engine/settings.h>

#include <cstdio>
#include <functional>

namespace {

// The lambdas posted here capture nothing, so globals are read when the work runs, not when Java
// called.
void onEngineThread(std::function<void()> work) { engine::Director::getInstance()->post(std::move(work)); }

}  // namespace

void JavaNatives::install() {
    using engine::jni::setNativeHandler;
    // Each string is the key the engine looks a handler up by, so it must match the native's name
    // exactly.
    setNativeHandler("myCppFunction", &JavaNatives::myCppFunction);
    setNativeHandler("myInternetMessage", &JavaNatives::myInternetMessage);
    setNativeHandler("AvailAd", &JavaNatives::AvailAd);
    setNativeHandler("NotAvailAd", &JavaNatives::NotAvailAd);
    setNativeHandler("ShowBannerAd", &JavaNatives::ShowBannerAd);
    setNativeHandler("HideBannerAd", &JavaNatives::HideBannerAd);
    setNativeHandler("initGameViaNative", &JavaNatives::initGameViaNative);
    setNativeHandler("endGame", &JavaNatives::endGame);
}

void JavaNatives::myCppFunction() {
    onEngineThread([] { engine::Settings::getInstance().setBool(videoLockKey(requestVideoItemIndex), true); });
}

void JavaNatives::myInternetMessage() {
    onEngineThread([] { engine::messageBox("No Ad to show", ""); });
}

void JavaNatives::AvailAd() {
    onEngineThread([] { isAvail = true; });
}

void JavaNatives::NotAvailAd() {
    onEngineThread([] { isAvail = false; });
}

void JavaNatives::ShowBannerAd() {
    onEngineThread([] { IsBannerShow = false; });
}

void JavaNatives::HideBannerAd() {
    // True hands the strip over to the in-house banners; it does not mean that the network banner
    // shows.
    onEngineThread([] { IsBannerShow = true; });
}

void JavaNatives::initGameViaNative() {
    onEngineThread([] { AdmobHelper::loadApp(advertApplicationKey, "", ""); });
}

void JavaNatives::endGame() {
    // The engine:: qualifier matters: a plain endGame() would find this class's own method and
    // post itself again instead of ending the game.
    onEngineThread([] { engine::endGame(); });
}
