#include "shell/AdmobHelper.h"

#include "shell/GameConfig.h"

#include <engine/jni.h>

namespace {

// Owner of every static Java method below but isConnected, and of the natives but endGame.
constexpr const char* AppActivityClassName = "com/quorvane/tamberlux/AppActivity";
// Owner of isConnected.
constexpr const char* InternetClassName = "com/quorvane/tamberlux/Connectivity";

constexpr const char* kNoArguments = "()V";
constexpr const char* kOneText = "(Ljava/lang/String;)V";
constexpr const char* kThreeTexts = "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V";

// Looks the method up, calls it, logs and clears what it threw (jni.h).
void callActivity(const char* method, const char* signature, std::initializer_list<std::string_view> args = {}) {
    engine::jni::callStaticVoid(AppActivityClassName, method, signature, args);
}

}  // namespace

void AdmobHelper::showAd() { callActivity("showAd", kNoArguments); }

void AdmobHelper::hideAd() { callActivity("hideAd", kNoArguments); }

void AdmobHelper::loadAdmob() { callActivity("loadAdmob", kNoArguments); }

void AdmobHelper::isAvailAd() { callActivity("isAvailAd", kNoArguments); }

void AdmobHelper::setValueForCheckScreen(const std::string& value) {
    callActivity("setValueForCheckScreen", kOneText, {value});
}

void AdmobHelper::showMoreApps(const std::string& link) { callActivity("showMoreApps", kOneText, {link}); }

void AdmobHelper::loadApp(const std::string& key, const std::string& a, const std::string& b) {
    callActivity("loadApp", kThreeTexts, {key, a, b});
}

void AdmobHelper::ShareImageJNI() { callActivity("ShareImageJNI", kNoArguments); }

void AdmobHelper::FaceBook_Reward() { callActivity("FaceBook_Reward", kNoArguments); }

bool AdmobHelper::isInternetConnected() {
    // Asked every time (the Java side's record shows each question), even when the host says offline.
    const bool online = engine::jni::callStaticBoolean(InternetClassName, "isConnected", "()Z").value_or(false);
    return online && !gameConfig.offline;
}
