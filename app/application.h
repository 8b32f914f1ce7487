// application.h: the application the host runs, and what the host hands to it.
//
// createApplication() is the one place where the game is wired into the host: it makes the
// game's application object, passes it the HostConfig and fills the report's hooks (report.h)
// from the game's shared state, its Java bridge and its message boxes. Until the game's own
// application lands, it makes an EmptyApp, which runs an empty first scene.
#pragma once

#include "report.h"

#include <engine/director.h>

#include <memory>
#include <string>

namespace app {

// What the game reads from the command line, without knowing about flags.
struct HostConfig {
    bool offline = false;      // --offline: act as if there were no connection
    std::string webService;    // --web-service: base URL of the promotions web service; empty: the game's own
};

using ApplicationFactory = std::function<std::unique_ptr<engine::Application>(const HostConfig&, ReportHooks&)>;

std::unique_ptr<engine::Application> createApplication(const HostConfig& config, ReportHooks& hooks);

// The stand-in application: an empty first scene; the frame loop stops in the background.
class EmptyApp : public engine::Application {
public:
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};

}  // namespace app
