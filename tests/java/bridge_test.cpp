// The Java bridge against a real JVM running tamberlux.jar: calls into Java and what they record,
// the answers the Java side sends back through the natives from its own thread in the frame its
// game-time delay says, Java exceptions, and a class path without the Java side. A process has one
// JVM for good, so the tests that need
// a particular one (none, or one without the jar) skip when run after another in one process;
// ctest runs each test in a process of its own.
#include "support/harness.h"

#include <engine/director.h>
#include <engine/jni.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace {

namespace jni = engine::jni;

constexpr const char* kActivity = "com/quorvane/tamberlux/AppActivity";
constexpr const char* kConnectivity = "com/quorvane/tamberlux/Connectivity";
constexpr const char* kNatives[] = {"myCppFunction", "myInternetMessage", "AvailAd", "NotAvailAd",
                                    "ShowBannerAd", "HideBannerAd", "initGameViaNative", "endGame"};

enum class Vm { None, WithJar, WithoutJar };

std::string emptyDir;  // the class path without the jar

// Starts this process's JVM the first time; true when the one running is of the kind asked for.
bool useVm(Vm kind) {
    static Vm running = Vm::None;
    if (running == Vm::None && kind != Vm::None) {
        std::string classPath = TAMBERLUX_JAVA_JAR;
        if (kind == Vm::WithoutJar) classPath = emptyDir = testing_support::makeTempDir("tamberlux-nojar");
        std::string error;
        if (!jni::startJavaVM(classPath, &error)) {
            ADD_FAILURE() << "no JVM: " << error;
            return false;
        }
        running = kind;
    }
    return running == kind;
}

std::optional<bool> isConnected() { return jni::callStaticBoolean(kConnectivity, "isConnected", "()Z"); }

// The natives as they arrive on Java's threads, and the frames in which the work they post runs.
struct Arrivals {
    std::mutex mutex;
    std::vector<std::string> names;
    std::vector<std::thread::id> threads;
    std::vector<std::pair<std::string, uint64_t>> ranOnEngine;  // engine thread only

    void install() {
        for (const char* name : kNatives) {
            std::string n = name;
            jni::setNativeHandler(name, [this, n] {
                engine::Director::getInstance()->post(
                    [this, n] { ranOnEngine.emplace_back(n, engine::Director::getInstance()->getTotalFrames()); });
                std::lock_guard<std::mutex> lock(mutex);
                names.push_back(n);
                threads.push_back(std::this_thread::get_id());
            });
        }
    }
    static void uninstall() {
        for (const char* name : kNatives) jni::setNativeHandler(name, nullptr);
    }
    std::vector<std::string> arrived() {
        std::lock_guard<std::mutex> lock(mutex);
        return names;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex);
        names.clear();
        threads.clear();
        ranOnEngine.clear();
    }
};

class JavaSideTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!useVm(Vm::WithJar)) GTEST_SKIP() << "another JVM runs in this process; ctest runs this test alone";
        arrivals.install();
        std::string error;
        ASSERT_TRUE(jni::launchJavaSide(&error)) << error;
        // Launching starts the game as the phone's activity does, in the first frame.
        EXPECT_TRUE(arrivals.arrived().empty());
        harness.step();
        ASSERT_EQ(arrivals.ranOnEngine, (std::vector<std::pair<std::string, uint64_t>>{{"initGameViaNative", 0}}));
        arrivals.clear();
        for (auto [key, value] : {std::pair{"offline", "false"}, {"advertReady", "true"}, {"declineVideo", "false"},
                                  {"networkBanner", "true"}, {"openLinks", "false"}, {"sharedPictures", ""}})
            ASSERT_TRUE(jni::configureJavaSide(key, value)) << key;
        ASSERT_TRUE(jni::configureJavaSide("writable", harness.writable()));
        jni::drainJavaCalls();
    }
    void TearDown() override {
        jni::stopJavaSide();
        Arrivals::uninstall();
    }

    testing_support::Harness harness{768, 1024, false};
    Arrivals arrivals;
};

TEST_F(JavaSideTest, EveryStaticMethodIsCalledAndRecordedWithItsArguments) {
    // Not modified UTF-8: a NUL, an accent and a character beyond U+FFFF cross as they are.
    const std::string link("https://example.org/caf\xC3\xA9?\xF0\x9F\x8D\xA3=a\0b", 34);
    EXPECT_TRUE(jni::callStaticVoid(kActivity, "showAd", "()V"));
    EXPECT_TRUE(jni::callStaticVoid(kActivity, "hideAd", "()V"));
    EXPECT_TRUE(jni::callStaticVoid(kActivity, "loadAdmob", "()V"));
    EXPECT_TRUE(jni::callStaticVoid(kActivity, "isAvailAd", "()V"));
    EXPECT_TRUE(jni::callStaticVoid(kActivity, "ShareImageJNI", "()V"));
    EXPECT_TRUE(jni::callStaticVoid(kActivity, "showMoreApps", "(Ljava/lang/String;)V", {link}));
    EXPECT_TRUE(jni::callStaticVoid(kActivity, "setValueForCheckScreen", "(Ljava/lang/String;)V", {"closeApp"}));
    EXPECT_TRUE(jni::callStaticVoid(kActivity, "loadApp", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
                                    {"0a1b2c3d", "", ""}));
    EXPECT_TRUE(jni::callStaticVoid(kActivity, "FaceBook_Reward", "()V"));
    EXPECT_EQ(isConnected(), true);
    // A wrong signature, a missing method or class: nothing is called.
    EXPECT_FALSE(jni::callStaticVoid(kActivity, "showAd", "(Ljava/lang/String;)V", {"x"}));
    EXPECT_FALSE(jni::callStaticVoid(kActivity, "noSuchMethod", "()V"));
    EXPECT_FALSE(jni::callStaticVoid("com/quorvane/tamberlux/NoSuchClass", "showAd", "()V"));
    EXPECT_FALSE(jni::getEnv()->ExceptionCheck());

    struct Expected {
        const char* cls;
        const char* method;
        std::vector<std::string> args;
    };
    const std::vector<Expected> expected = {
        {"AppActivity", "showAd", {}},
        {"AppActivity", "hideAd", {}},
        {"AppActivity", "loadAdmob", {}},
        {"AppActivity", "isAvailAd", {}},
        {"AppActivity", "ShareImageJNI", {}},
        {"AppActivity", "showMoreApps", {link}},
        {"AppActivity", "setValueForCheckScreen", {"closeApp"}},
        {"AppActivity", "loadApp", {"0a1b2c3d", "", ""}},
        {"AppActivity", "FaceBook_Reward", {}},
        {"Connectivity", "isConnected", {}},
    };
    const std::vector<jni::RecordedCall> calls = jni::drainJavaCalls();
    ASSERT_EQ(calls.size(), expected.size());
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(expected[i].method);
        EXPECT_EQ(calls[i].className, expected[i].cls);
        EXPECT_EQ(calls[i].method, expected[i].method);
        EXPECT_EQ(calls[i].args, expected[i].args);
        if (i > 0) {
            EXPECT_GE(calls[i].ms, calls[i - 1].ms);
        }
    }
    EXPECT_TRUE(jni::drainJavaCalls().empty());
}

TEST_F(JavaSideTest, ConnectivityFollowsTheOfflineSettingOnAnyThread) {
    EXPECT_EQ(isConnected(), true);
    ASSERT_TRUE(jni::configureJavaSide("offline", "true"));
    EXPECT_EQ(isConnected(), false);
    std::optional<bool> fromOtherThread;
    std::thread([&] { fromOtherThread = isConnected(); }).join();  // attached, then detached at its end
    EXPECT_EQ(fromOtherThread, false);
    ASSERT_TRUE(jni::configureJavaSide("offline", "false"));
    EXPECT_EQ(isConnected(), true);
    EXPECT_FALSE(jni::configureJavaSide("offline", "yes"));
    EXPECT_FALSE(jni::configureJavaSide("noSuchSetting", "true"));
    EXPECT_EQ(jni::drainJavaCalls().size(), 4u);
}

TEST_F(JavaSideTest, AJavaExceptionIsLoggedClearedAndTheCallFails) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(jni::callStaticVoid("java/lang/System", "loadLibrary", "(Ljava/lang/String;)V",
                                     {"tamberlux-no-such-library"}));
    EXPECT_EQ(jni::callStaticBoolean("java/util/regex/Pattern", "matches",
                                     "(Ljava/lang/String;Ljava/lang/CharSequence;)Z", {"(", "x"}),
              std::nullopt);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("jni: java/lang/System.loadLibrary threw java.lang.UnsatisfiedLinkError"), std::string::npos) << log;
    EXPECT_NE(log.find("jni: java/util/regex/Pattern.matches threw java.util.regex.PatternSyntaxException"), std::string::npos) << log;
    EXPECT_FALSE(jni::getEnv()->ExceptionCheck());
    // The next call works as usual.
    EXPECT_EQ(jni::callStaticBoolean("java/util/regex/Pattern", "matches",
                                     "(Ljava/lang/String;Ljava/lang/CharSequence;)Z", {"a+", "aa"}),
              true);
    EXPECT_EQ(isConnected(), true);
}

TEST_F(JavaSideTest, SharingCopiesThePhotoIntoTheSharedPicturesFolder) {
    const std::string base = testing_support::makeTempDir("tamberlux-share");
    const std::string writable = base + "game/";
    std::filesystem::create_directories(writable);
    ASSERT_TRUE(jni::configureJavaSide("writable", writable));
    const std::string photo = "\xFF\xD8\xFF\xE0 a photo";
    std::ofstream(writable + "RenderedImage.jpg", std::ios::binary) << photo;
    // The share sheet does its work at the next frame's advance, on the worker.
    auto shareAndWait = [&] {
        ASSERT_TRUE(jni::callStaticVoid(kActivity, "ShareImageJNI", "()V"));
        harness.step();
    };
    auto read = [](const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };

    shareAndWait();  // by default next to the writable folder
    EXPECT_EQ(read(base + "shared-pictures/RenderedImage.jpg"), photo);

    ASSERT_TRUE(jni::configureJavaSide("sharedPictures", base + "elsewhere"));
    std::ofstream(writable + "RenderedImage.jpg", std::ios::binary) << "not a picture";
    shareAndWait();  // not a JPEG: nothing is shared
    EXPECT_FALSE(std::filesystem::exists(base + "elsewhere/RenderedImage.jpg"));
    std::filesystem::remove(writable + "RenderedImage.jpg");
    shareAndWait();  // missing: nothing is shared
    EXPECT_FALSE(std::filesystem::exists(base + "elsewhere/RenderedImage.jpg"));
    testing_support::removeTree(base);
}

// True once flag is set, false after a few seconds without.
bool waitUntil(const std::atomic<bool>& flag) {
    for (int i = 0; i < 5000 && !flag; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return flag;
}

// Removing a handler returns only once a call of it running on a Java thread is done, so the
// caller may free what it uses; a handler that removes itself does not wait for itself.
TEST_F(JavaSideTest, RemovingAHandlerWaitsForItsCallInProgress) {
    std::atomic<bool> entered{false}, removing{false}, finished{false};
    jni::setNativeHandler("ShowBannerAd", [&] {
        entered = true;
        waitUntil(removing);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // still busy when removed
        finished = true;
    });
    ASSERT_TRUE(jni::callStaticVoid(kActivity, "showAd", "()V"));
    std::thread frame([] { jni::advanceJavaSide(1.0); });  // the answer runs on Java's worker meanwhile
    ASSERT_TRUE(waitUntil(entered));
    removing = true;
    jni::setNativeHandler("ShowBannerAd", nullptr);
    EXPECT_TRUE(finished);
    frame.join();

    std::atomic<int> calls{0};  // Java's own hand-over of the answers is not one the sanitizers see
    jni::setNativeHandler("AvailAd", [&] {
        ++calls;
        jni::setNativeHandler("AvailAd", nullptr);
    });
    ASSERT_TRUE(jni::callStaticVoid(kActivity, "isAvailAd", "()V"));
    ASSERT_TRUE(jni::callStaticVoid(kActivity, "isAvailAd", "()V"));
    testing::internal::CaptureStderr();
    jni::advanceJavaSide(2.0);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(calls, 1);
    EXPECT_NE(log.find("jni: native AvailAd called, no handler"), std::string::npos) << log;
}

// Each case: settings, the calls into Java made in one frame, the natives the Java side answers
// with and how many frames after the calls' frame each is handled: an answer due at game time T is
// handled in the first frame that starts at T or later (1/60 s frames: 0.2 s is 12 frames).
struct AnswerCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> settings;
    std::vector<std::pair<const char*, const char*>> calls;  // method, its one string argument or null
    std::vector<std::pair<std::string, uint64_t>> answers;
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class JavaAnswers : public JavaSideTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(JavaAnswers, ComeFromAJavaThreadAndLandInTheFrameTheirGameTimeDelaySays) {
    const AnswerCase& c = GetParam();
    for (auto [key, value] : c.settings) ASSERT_TRUE(jni::configureJavaSide(key, value));
    harness.step(4);
    const uint64_t callFrame = harness.director().getTotalFrames();  // starts at 5/60 s
    harness.director().post([&c] {
        for (auto [method, arg] : c.calls) {
            if (arg) EXPECT_TRUE(jni::callStaticVoid(kActivity, method, "(Ljava/lang/String;)V", {arg}));
            else EXPECT_TRUE(jni::callStaticVoid(kActivity, method, "()V"));
        }
    });
    harness.step(120);  // the longest, the rewarded video, plays 1.5 s: 90 frames
    std::vector<std::pair<std::string, uint64_t>> expected;
    for (const auto& [name, frames] : c.answers) expected.emplace_back(name, callFrame + frames);
    EXPECT_EQ(arrivals.ranOnEngine, expected);
    EXPECT_EQ(arrivals.arrived().size(), expected.size());
    for (std::thread::id t : arrivals.threads) EXPECT_NE(t, std::this_thread::get_id());
    // The calls are stamped with the game time of their frame.
    const std::vector<jni::RecordedCall> calls = jni::drainJavaCalls();
    ASSERT_EQ(calls.size(), c.calls.size());
    for (const jni::RecordedCall& call : calls) EXPECT_NEAR(call.ms, 5 * 1000.0 / 60, 1e-3) << call.method;
}

INSTANTIATE_TEST_SUITE_P(
    Natives, JavaAnswers,
    ::testing::Values(
        AnswerCase{"AdvertReady", {}, {{"isAvailAd", nullptr}}, {{"AvailAd", 12}}},
        AnswerCase{"NoAdvert", {{"advertReady", "false"}}, {{"isAvailAd", nullptr}}, {{"NotAvailAd", 12}}},
        AnswerCase{"OfflineNoAdvert", {{"offline", "true"}}, {{"isAvailAd", nullptr}}, {{"NotAvailAd", 12}}},
        AnswerCase{"BannerUpThenDown", {}, {{"showAd", nullptr}, {"showAd", nullptr}, {"hideAd", nullptr}, {"hideAd", nullptr}},
                   {{"ShowBannerAd", 1}, {"HideBannerAd", 1}}},
        AnswerCase{"NoNetworkBanner", {{"networkBanner", "false"}}, {{"showAd", nullptr}}, {{"HideBannerAd", 1}}},
        AnswerCase{"VideoWatched", {}, {{"FaceBook_Reward", nullptr}}, {{"myCppFunction", 90}}},
        AnswerCase{"VideoDeclined", {{"declineVideo", "true"}}, {{"FaceBook_Reward", nullptr}}, {}},
        AnswerCase{"NoVideoOffline", {{"offline", "true"}}, {{"FaceBook_Reward", nullptr}}, {{"myInternetMessage", 12}}},
        // Loading 0.1 s, then the advert stays up 0.7 s.
        AnswerCase{"AdvertThenTheAppEnds", {}, {{"setValueForCheckScreen", "closeApp"}, {"loadAdmob", nullptr}},
                   {{"endGame", 48}}},
        AnswerCase{"NoAdvertTheAppEndsAtOnce", {{"advertReady", "false"}},
                   {{"setValueForCheckScreen", "closeApp"}, {"loadAdmob", nullptr}}, {{"endGame", 1}}},
        AnswerCase{"PlainAdvertEndsNothing", {}, {{"loadAdmob", nullptr}}, {}},
        // Answers go out in the order of their time, not of their asking.
        AnswerCase{"InOrderOfTheirTime", {}, {{"FaceBook_Reward", nullptr}, {"isAvailAd", nullptr}, {"showAd", nullptr}},
                   {{"ShowBannerAd", 1}, {"AvailAd", 12}, {"myCppFunction", 90}}}),
    [](const ::testing::TestParamInfo<AnswerCase>& p) { return std::string(p.param.name); });

TEST(JavaSideMissing, EveryCallIsANoOpAndConnectivityIsFalse) {
    if (!useVm(Vm::WithoutJar)) GTEST_SKIP() << "another JVM runs in this process; ctest runs this test alone";
    std::string error;
    EXPECT_FALSE(jni::launchJavaSide(&error));
    EXPECT_NE(error.find("DesktopLauncher"), std::string::npos) << error;

    testing::internal::CaptureStderr();
    jni::StaticMethod m;
    EXPECT_FALSE(jni::getStaticMethod(m, kActivity, "showAd", "()V"));
    EXPECT_EQ(m.env, nullptr);
    for (const char* method : {"showAd", "hideAd", "loadAdmob", "isAvailAd", "FaceBook_Reward", "ShareImageJNI"})
        EXPECT_FALSE(jni::callStaticVoid(kActivity, method, "()V")) << method;
    EXPECT_FALSE(jni::callStaticVoid(kActivity, "showMoreApps", "(Ljava/lang/String;)V", {"https://example.org"}));
    EXPECT_FALSE(jni::callStaticVoid(kActivity, "loadApp", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
                                     {"0a1b2c3d", "", ""}));
    EXPECT_FALSE(isConnected().value_or(false));
    EXPECT_FALSE(jni::configureJavaSide("offline", "true"));
    EXPECT_TRUE(jni::drainJavaCalls().empty());
    jni::stopJavaSide();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // missing is quiet
    EXPECT_FALSE(jni::getEnv()->ExceptionCheck());
    // The VM itself still answers.
    EXPECT_EQ(jni::callStaticBoolean("java/util/regex/Pattern", "matches",
                                     "(Ljava/lang/String;Ljava/lang/CharSequence;)Z", {"a+", "aa"}),
              true);
    testing_support::removeTree(emptyDir);
}

TEST(JavaSideAbsent, WithoutAVmEveryCallDoesNothing) {
    if (jni::getJavaVM()) GTEST_SKIP() << "a JVM runs in this process; ctest runs this test alone";
    EXPECT_EQ(jni::getEnv(), nullptr);
    jni::StaticMethod m;
    EXPECT_FALSE(jni::getStaticMethod(m, kConnectivity, "isConnected", "()Z"));
    EXPECT_FALSE(jni::callStaticVoid(kActivity, "showAd", "()V"));
    EXPECT_EQ(isConnected(), std::nullopt);
    EXPECT_FALSE(jni::launchJavaSide());
    EXPECT_FALSE(jni::configureJavaSide("offline", "true"));
    EXPECT_TRUE(jni::drainJavaCalls().empty());
    jni::stopJavaSide();
}

}  // namespace
