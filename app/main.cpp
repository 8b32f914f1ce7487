// tamberlux: the game on the desktop, in a window or headless. Flags: options.h; the run: host.h.
#include "host.h"
#include "options.h"

#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer builds: the leak check at exit also walks each thread's dynamically allocated
// TLS, and the JVM's threads leave entries there it faults on; that TLS is not tracked, so the
// check runs in processes with a JVM too (stacks, static TLS and globals are still its roots).
// The JVM's own memory is left out by tests/lsan.supp.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif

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
