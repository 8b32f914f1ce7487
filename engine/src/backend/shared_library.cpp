/*
 * Opens libraries at run time with dlopen, trying the names in order, and looks up their symbols.
 */
#include "backend/shared_library.h"

#include <engine/log.h>

#include <dlfcn.h>

#include <string>

namespace engine {

void* openSharedLibrary(std::initializer_list<const char*> sonames, const char* what) {
    std::string tried;
    for (const char* name : sonames) {
        if (void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL)) return library;
        // dlerror clears its message once read, so it is called once per failure and kept.
        const char* why = dlerror();
        tried += std::string(tried.empty() ? "" : "; ") + (why ? why : name);
    }
    warn("%s is not available (%s)", what, tried.c_str());
    return nullptr;
}

void* librarySymbol(void* library, const char* symbol) { return library ? dlsym(library, symbol) : nullptr; }

}  // namespace engine
