// What the promotions tests share: a real web service on loopback (cpp-httplib) whose replies a
// test sets path by path, a real JVM whose Connectivity answers online (or offline), a bare host
// screen with the pop-up hand-shake, and the reset of the promotions' globals between tests.
#pragma once

#include "popup_host.h"
#include "support/java_vm.h"

#include "shell/GameConfig.h"
#include "shell/GameState.h"
#include "shell/NewGameIcon.h"
#include "shell/RingAlert.h"
#include "shell/RingAlert_MoreGame.h"

#include <engine/files.h>
#include <engine/image.h>
#include <engine/jni.h>
#include <engine/services.h>

#include <httplib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace promo_test {

using namespace std::chrono_literals;

// A PNG of w x h pixels of one colour.
inline std::string pngBytes(int w, int h, engine::Color4B c) {
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = c.r;
        px[i + 1] = c.g;
        px[i + 2] = c.b;
        px[i + 3] = c.a;
    }
    engine::RefPtr<engine::Image> image = engine::Image::createFromPixels(w, h, px.data());
    std::vector<uint8_t> png = image->encodePNG();
    return std::string(png.begin(), png.end());
}

// The web service: every GET is answered from the table (404 for a path not in it) and
// recorded. "{base}" in a body becomes the server's URL.
class PromoServer {
public:
    PromoServer() {
        server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            Route route;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                arrivals_.push_back(req.path);
                auto it = routes_.find(req.path);
                if (it == routes_.end()) {
                    res.status = 404;
                    return;
                }
                route = it->second;
            }
            if (route.delay.count()) std::this_thread::sleep_for(route.delay);
            res.status = route.status;
            res.set_content(substitute(route.body), route.type);
        });
        server_.set_keep_alive_max_count(1);  // no connection lingers to hold up stop()
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(1ms);
    }
    ~PromoServer() {
        server_.stop();
        thread_.join();
    }

    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string url(const std::string& path) const { return base() + path; }
    std::string substitute(std::string body) const {
        for (size_t at = body.find("{base}"); at != std::string::npos; at = body.find("{base}", at))
            body.replace(at, 6, base());
        return body;
    }

    void serve(const std::string& path, std::string body, int status = 200, std::string type = "application/json") {
        std::lock_guard<std::mutex> lock(mutex_);
        routes_[path] = Route{status, std::move(body), std::move(type), {}};
    }
    // The reply to path comes only after `delay` (the request arrives at once).
    void delay(const std::string& path, std::chrono::milliseconds delay) {
        std::lock_guard<std::mutex> lock(mutex_);
        routes_[path].delay = delay;
    }
    void servePicture(const std::string& path, std::string png) { serve(path, std::move(png), 200, "image/png"); }
    void remove(const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex_);
        routes_.erase(path);
    }

    std::vector<std::string> arrivals() {
        std::lock_guard<std::mutex> lock(mutex_);
        return arrivals_;
    }
    int count(const std::string& path) {
        int n = 0;
        for (const std::string& p : arrivals()) n += p == path;
        return n;
    }

private:
    struct Route {
        int status = 200;
        std::string body;
        std::string type;
        std::chrono::milliseconds delay{0};
    };
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::map<std::string, Route> routes_;
    std::vector<std::string> arrivals_;
};

// This process's JVM with the game's Java side, for Connectivity.isConnected and the record of
// showMoreApps. False (the test skips) when another JVM runs here.
inline bool useJavaSide() {
    if (!testing_support::useJavaVM(TAMBERLUX_JAVA_JAR)) return false;
    engine::jni::configureJavaSide("log", "false");
    engine::jni::configureJavaSide("offline", "false");
    engine::jni::drainJavaCalls();
    return true;
}
inline void setOnline(bool online) { engine::jni::configureJavaSide("offline", online ? "false" : "true"); }

// The arguments of every showMoreApps since the last call.
inline std::vector<std::string> openedStoreLinks() {
    std::vector<std::string> links;
    for (const engine::jni::RecordedCall& c : engine::jni::drainJavaCalls())
        if (c.method == "showMoreApps" && !c.args.empty()) links.push_back(c.args[0]);
    return links;
}

// Lets go of the pictures the promotions keep for the run: before the GL context they were
// made in goes (the harness's), and so that every test starts a fresh run.
inline void forgetPromotionPictures() {
    for (engine::Texture2D*& t : webTexture) {
        if (t) t->release();
        t = nullptr;
    }
    if (webNewGameTexture) webNewGameTexture->release();
    webNewGameTexture = nullptr;
}

// The promotions' globals as at launch, with the web service at base.
inline void resetPromotions(const std::string& base) {
    popup_test::resetShellState();
    forgetPromotionPictures();
    AlertIndex = 0;
    AlertIndex_MoreGame = 0;
    isSplash = true;
    isWebPosterLoaded = 3;
    isLoadedAllImageFromServer = 0;
    isLoadMoreGames = false;
    webPosterURL.clear();
    webPosterGameLink.clear();
    for (int i = 0; i < kMoreGameSlots; ++i) {
        webStrIconURL[i].clear();
        webStrMoregameURL[i].clear();
        webStrName[i].clear();
    }
    isNewGameTextureLoaded = false;
    webIconLink_Stable.clear();
    webStrIconURL1.clear();
    gameConfig = {};
    gameConfig.webService = base;
}

// Steps frames until done() holds or `limit` of real time has passed; whether it held.
inline bool stepUntil(testing_support::Harness& h, const std::function<bool()>& done,
                      std::chrono::milliseconds limit = 5000ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        h.step();
        std::this_thread::sleep_for(200us);
    }
    return true;
}

// Steps frames for `limit` of real time, long enough for loopback replies to arrive.
inline void settle(testing_support::Harness& h, std::chrono::milliseconds limit = 300ms) {
    stepUntil(h, [] { return false; }, limit);
}

inline std::string fileText(const testing_support::Harness& h, const std::string& name) {
    return engine::files::readText(h.writablePath(name));
}

// The shared fixture: online, the web service up, a host screen running on a screen of
// `screen` points (a derived fixture may change it in its constructor).
class PromoTest : public ::testing::Test {
protected:
    void SetUp() override {
        harness = std::make_unique<testing_support::Harness>(int(screen.width), int(screen.height));
        harness->skipDraws();  // pixel reads draw what they need
        if (!useJavaSide()) GTEST_SKIP() << "another JVM runs in this process; ctest runs this test alone";
        resetPromotions(web.base());
        host = popup_test::runHost(h());
    }
    void TearDown() override {
        if (host) host->removeAllChildren();
        h().step();
        forgetPromotionPictures();
        gameConfig = {};
    }
    testing_support::Harness& h() { return *harness; }

    engine::Size screen{768, 1024};
    std::unique_ptr<testing_support::Harness> harness;
    PromoServer web;
    popup_test::HostScreen* host = nullptr;
};

}  // namespace promo_test
