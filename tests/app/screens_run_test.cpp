// The tamberlux executable against the local promotions web service (tools/promo_server with its
// sample replies): a headless run whose script closes the title's poster with its button and then
// presses Play goes from the title to the dish selection, keeps the three replies and the poster's
// picture in the writable folder and advances the poster turn; with --offline nothing is asked of
// the service and More games opens the developer page.
#include "support/harness.h"

#include "shell/BuildConfig.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#ifdef TAMBERLUX_PROMO_SERVER

extern char** environ;

namespace {

using namespace std::chrono_literals;

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// promo_server on a free loopback port, its output in files of dir.
class PromoService {
public:
    explicit PromoService(const std::string& dir) : out_(dir + "promo.out"), err_(dir + "promo.err") {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        char* argv[] = {const_cast<char*>(TAMBERLUX_PROMO_SERVER), const_cast<char*>("--port"), const_cast<char*>("0"),
                        nullptr};
        if (posix_spawn(&pid_, TAMBERLUX_PROMO_SERVER, &actions, nullptr, argv, environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        // It prints "promo_server: serving DIR at URL" once it listens.
        for (auto end = std::chrono::steady_clock::now() + 10s; pid_ && url_.empty() && std::chrono::steady_clock::now() < end;) {
            const std::string text = readFile(out_);
            const size_t at = text.find(" at http://");
            const size_t eol = text.find('\n', at);
            if (at != std::string::npos && eol != std::string::npos) url_ = text.substr(at + 4, eol - at - 4);
            else std::this_thread::sleep_for(10ms);
        }
    }
    ~PromoService() {
        if (!pid_) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    const std::string& url() const { return url_; }
    // The requests it has served, one line each.
    std::string requests() const { return readFile(err_); }

private:
    std::string out_, err_, url_;
    pid_t pid_ = 0;
};

class ScreensRun : public ::testing::Test {
protected:
    void SetUp() override { dir_ = testing_support::makeTempDir("tamberlux-screens"); }
    void TearDown() override { testing_support::removeTree(dir_); }

    rapidjson::Document run(const std::string& flags, const std::string& script) {
        std::ofstream(dir_ + "script.txt") << script;
        // The replies of the local service arrive in real time: with every frame drawn, the 10 s
        // of loading last long enough in real time for the poster to be fetched before it is
        // tapped; skipped draws would run them in a fraction of a second.
        const std::string cmd = std::string("SDL_VIDEODRIVER=offscreen ") + TAMBERLUX_BINARY +
                                " --headless --seconds 17 --writable " + dir_ + "w --script " + dir_ +
                                "script.txt --report " + dir_ + "r.json " + flags + " 2>" + dir_ + "err";
        const int status = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readFile(dir_ + "err");
        rapidjson::Document report;
        report.Parse(readFile(dir_ + "r.json").c_str());
        EXPECT_TRUE(report.IsObject());
        return report;
    }
    static std::vector<std::string> strings(const rapidjson::Value& array, const char* member = nullptr) {
        std::vector<std::string> out;
        for (const rapidjson::Value& v : array.GetArray()) out.push_back(member ? v[member].GetString() : v.GetString());
        return out;
    }

    std::string dir_;
};

// Where the poster's close button stands once the poster has come to rest (768x1024: scale 1).
constexpr const char* kClosePoster = "689 927";

TEST_F(ScreensRun, ThePosterClosedAndPlayPressedLeadToTheDishSelection) {
    PromoService service(dir_);
    ASSERT_FALSE(service.url().empty()) << service.requests();
    // The poster shows during the 10 s of loading; Play is enabled at 13 s.
    const std::string script = std::string("10.5 tap ") + kClosePoster + "\n12.5 tap " + kClosePoster + "\n14 tap 384 482\n";
    rapidjson::Document report = run("--web-service " + service.url(), script);
    ASSERT_TRUE(report.IsObject());

    EXPECT_EQ(strings(report["scenes"], "screen"), (std::vector<std::string>{"Splash", "LevelSelect"}));
    const std::vector<std::string> files = strings(report["files"]);
    for (const char* name : {"bannerFile.json", "moregame.json", "singlegame.json", "webPoster1.png"})
        EXPECT_NE(std::find(files.begin(), files.end(), name), files.end()) << name;
    const rapidjson::Value& settings = report["settings"];
    ASSERT_TRUE(settings.HasMember("isWebPosterLoadedInCache1"));
    EXPECT_TRUE(settings["isWebPosterLoadedInCache1"].GetBool());
    EXPECT_EQ(settings["lastPosterWas"].GetInt(), 1);
    EXPECT_EQ(settings["getPosterTurnIndex"].GetInt(), 2);
    EXPECT_NE(service.requests().find("GET /pictures/poster1.png -> 200"), std::string::npos) << service.requests();
}

TEST_F(ScreensRun, OfflineNothingIsAskedAndMoreGamesOpensTheDeveloperPage) {
    PromoService service(dir_);
    ASSERT_FALSE(service.url().empty()) << service.requests();
    rapidjson::Document report = run("--offline --web-service " + service.url(), "14 tap 700 965\n");
    ASSERT_TRUE(report.IsObject());

    EXPECT_EQ(service.requests(), "");
    std::vector<std::string> links;
    for (const rapidjson::Value& call : report["java"].GetArray())
        if (std::string(call["method"].GetString()) == "showMoreApps") links.push_back(call["args"][0].GetString());
    EXPECT_EQ(links, std::vector<std::string>{developerPageLink});
    const std::vector<std::string> files = strings(report["files"]);
    EXPECT_EQ(std::find(files.begin(), files.end(), "bannerFile.json"), files.end());
    EXPECT_EQ(strings(report["scenes"], "screen"), std::vector<std::string>{"Splash"});
}

}  // namespace

#endif  // TAMBERLUX_PROMO_SERVER
