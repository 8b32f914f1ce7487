// libFuzzer target for the command line: the input is the arguments, separated by zero bytes.
// Accepted options must be in their stated ranges; a refusal must be one short printable line.
#include "fuzz_check.h"
#include "options.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using fuzz_check::require;
    std::vector<std::string> args;
    const char* p = reinterpret_cast<const char*>(data);
    const char* end = p + size;
    while (p < end) {
        const char* zero = p;
        while (zero < end && *zero) ++zero;
        args.emplace_back(p, zero);
        p = zero + 1;
    }
    std::string error;
    std::optional<app::Options> o = app::parseOptions(args, error);
    if (!o) {
        require(fuzz_check::isShortPrintable(error, 600));
        return 0;
    }
    require(o->width.has_value() == o->height.has_value());
    if (o->width) require(*o->width >= 1 && *o->width <= 8192 && *o->height >= 1 && *o->height <= 8192);
    if (o->seconds) require(std::isfinite(*o->seconds) && *o->seconds > 0);
    for (const app::ScreenshotRequest& s : o->screenshots) require(std::isfinite(s.t) && s.t >= 0 && !s.file.empty());
    return 0;
}
