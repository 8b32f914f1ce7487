// Helpers shared by the fuzz targets.
#pragma once

#include <string>

namespace fuzz_check {

// A broken promise of the code under test: a crash libFuzzer reports with the input.
inline void require(bool ok) {
    if (!ok) __builtin_trap();
}

// An error message meant for a terminal: short, printable ASCII only.
inline bool isShortPrintable(const std::string& message, size_t most) {
    if (message.empty() || message.size() > most) return false;
    for (char c : message)
        if (c < 0x20 || c > 0x7e) return false;
    return true;
}

}  // namespace fuzz_check
