// tamberlux: the game on the desktop, in a window or headless. Flags: options.h; the run: host.h.
#include "host.h"
#include "options.h"

#include <cstdio>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    std::optional<app::Options> options = app::parseOptions(args, error);
    if (!options) {
        std::fprintf(stderr, "tamberlux: %s\n%s", error.c_str(), app::usageText());
        return app::kExitUsage;
    }
    if (options->help) {
        std::fputs(app::usageText(), stdout);
        return app::kExitOk;
    }
    return app::runHost(*options);
}
