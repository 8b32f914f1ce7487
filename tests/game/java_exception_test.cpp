// AdmobHelper against a Java side whose every method throws (and one method missing): each call
// logs what was thrown, leaves no exception pending and counts as failed; the connectivity test
// answers false. Without any JVM every call is a silent no-op.
#include "support/java_vm.h"

#include "shell/AdmobHelper.h"

#include <engine/jni.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

struct HelperCall {
    const char* javaMethod;  // as the log names it; null: missing on this Java side
    std::function<void()> call;
};

const std::vector<HelperCall>& helperCalls() {
    static const std::vector<HelperCall> calls = {
        {"AppActivity.showAd", AdmobHelper::showAd},
        {"AppActivity.hideAd", AdmobHelper::hideAd},
        {"AppActivity.loadAdmob", AdmobHelper::loadAdmob},
        {"AppActivity.isAvailAd", AdmobHelper::isAvailAd},
        {"AppActivity.setValueForCheckScreen", [] { AdmobHelper::setValueForCheckScreen("closeApp"); }},
        {"AppActivity.showMoreApps", [] { AdmobHelper::showMoreApps("https://example.org/more"); }},
        {"AppActivity.loadApp", [] { AdmobHelper::loadApp("0a1b2c3d", "", ""); }},
        {"AppActivity.FaceBook_Reward", AdmobHelper::FaceBook_Reward},
        {nullptr, AdmobHelper::ShareImageJNI},
    };
    return calls;
}

TEST(JavaExceptions, AreLoggedAndClearedAndTheCallFails) {
    if (!testing_support::useJavaVM(TAMBERLUX_THROWING_JAR))
        GTEST_SKIP() << "another JVM runs in this process; ctest runs this test alone";
    for (const HelperCall& c : helperCalls()) {
        SCOPED_TRACE(c.javaMethod ? c.javaMethod : "ShareImageJNI");
        testing::internal::CaptureStderr();
        c.call();
        const std::string log = testing::internal::GetCapturedStderr();
        if (c.javaMethod) {
            const std::string line = std::string("jni: com/quorvane/tamberlux/") + c.javaMethod +
                                     " threw java.lang.IllegalStateException: ";
            EXPECT_EQ(log.rfind(line, 0), 0u) << log;
            EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        } else {
            EXPECT_EQ(log, "");  // missing: skipped without a word
        }
        EXPECT_FALSE(engine::jni::getEnv()->ExceptionCheck());
    }
    testing::internal::CaptureStderr();
    EXPECT_FALSE(AdmobHelper::isInternetConnected());
    EXPECT_FALSE(AdmobHelper::isInternetConnected());  // asked again, not remembered
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
    EXPECT_NE(log.find("jni: com/quorvane/tamberlux/Connectivity.isConnected threw java.lang.IllegalStateException"),
              std::string::npos)
        << log;
    EXPECT_FALSE(engine::jni::getEnv()->ExceptionCheck());
}

TEST(JavaAbsent, EveryCallDoesNothingAndThereIsNoConnection) {
    if (engine::jni::getJavaVM()) GTEST_SKIP() << "a JVM runs in this process; ctest runs this test alone";
    testing::internal::CaptureStderr();
    for (const HelperCall& c : helperCalls()) c.call();
    EXPECT_FALSE(AdmobHelper::isInternetConnected());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
