#include "sanitizers.h"

#if defined(__SANITIZE_ADDRESS__)
#define TAMBERLUX_ASAN 1
#endif
#if defined(__SANITIZE_THREAD__)
#define TAMBERLUX_TSAN 1
#endif
#if defined(__has_feature)
#if __has_feature(address_sanitizer) && !defined(TAMBERLUX_ASAN)
#define TAMBERLUX_ASAN 1
#endif
#if __has_feature(thread_sanitizer) && !defined(TAMBERLUX_TSAN)
#define TAMBERLUX_TSAN 1
#endif
#endif

#if defined(TAMBERLUX_ASAN) || defined(TAMBERLUX_TSAN)
#include <cstdlib>
#endif
#ifdef TAMBERLUX_ASAN
#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>
#endif

namespace engine::detail {

#if defined(TAMBERLUX_ASAN) || defined(TAMBERLUX_TSAN)
namespace {
// Before main(), so before SDL or the driver read the environment.
[[maybe_unused]] const bool g_driverOnOneThread = setenv("LP_NUM_THREADS", "0", 0) == 0;
}  // namespace
#endif

void keepLoadedLibrariesForLeakCheck() {
#ifdef TAMBERLUX_ASAN
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            if (info->dlpi_name && info->dlpi_name[0]) static_cast<std::vector<std::string>*>(out)->push_back(info->dlpi_name);
            return 0;
        },
        &names);
    // Outside the iteration, which holds the loader's lock. RTLD_NOLOAD: nothing new is loaded;
    // RTLD_NODELETE: the library is never unloaded. The handles are kept for good.
    for (const std::string& name : names) dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}

}  // namespace engine::detail
