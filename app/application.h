// application.h: the application the host runs, and what the host hands to it.
//
// createApplication() is the one place where the game is wired into the host: it hands the
// HostConfig to the game (gameConfig), gives the host the game's application object and fills
// the report's hooks (report.h) from the game's shared state and its message boxes; the Java
// side's calls are the host's own (java_side.h). The game's object lives for the whole process
// in the game's static owner (the library-load hook may have made it already, when the JVM
// loaded the library); the host drives it through the handle it gets here.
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

}  // namespace app
