/*
 * Passes the host's options into the game's global gameConfig, fills the report hooks for state
 * and message boxes, and returns a thin object that forwards the host's calls to the game's
 * singleton. Both hooks capture nothing and read the game's globals when asked. hooks.java stays
 * unset here, so runHost supplies its own.
 */
#include "application.h"

#include "shell/AppDelegate.h"
#include "shell/GameConfig.h"
#include "shell/GameState.h"

#include <engine/services.h>

namespace app {

namespace {

// The host's handle on the game's application object, which outlives it.
class GameHandle final : public engine::Application {
public:
    explicit GameHandle(AppDelegate* game) : game_(game) {}
    void initGLContextAttrs() override { game_->initGLContextAttrs(); }
    bool applicationDidFinishLaunching() override { return game_->applicationDidFinishLaunching(); }
    void applicationDidEnterBackground() override { game_->applicationDidEnterBackground(); }
    void applicationWillEnterForeground() override { game_->applicationWillEnterForeground(); }

private:
    // Borrowed: destroying the handle leaves the game's object alone.
    AppDelegate* game_;
};

}  // namespace

std::unique_ptr<engine::Application> createApplication(const HostConfig& config, ReportHooks& hooks) {
    gameConfig.offline = config.offline;
    gameConfig.webService = config.webService;

    hooks.state = [] {
        std::vector<std::pair<std::string, ReportValue>> state;
        for (auto& [name, value] : gameStateSnapshot()) {
            ReportValue v;
            // The order covers bool, then int; a value holding neither must be a string, or
            // std::get throws. An int 7 is stored as long long 7.
            if (const bool* b = std::get_if<bool>(&value)) v = *b;
            else if (const int* i = std::get_if<int>(&value)) v = static_cast<long long>(*i);
            else v = std::get<std::string>(value);
            state.emplace_back(name, std::move(v));
        }
        return state;
    };
    // The boxes (and links) recorded since the last ask; the record is cleared, so it stays small.
    hooks.messages = [] {
        std::vector<MessageBoxShown> shown;
        for (const engine::MessageBoxEntry& m : engine::messageBoxes()) shown.push_back({m.t, m.title, m.text});
        // Must follow the copy, or the report would lose these entries.
        engine::clearServiceRecords();
        return shown;
    };
    return std::make_unique<GameHandle>(AppDelegate::sharedApplication());
}

}  // namespace app
