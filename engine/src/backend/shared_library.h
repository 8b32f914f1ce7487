// Libraries the engine opens the first time it needs them instead of linking them: a linked
// library is mapped and relocated, with every library it needs in turn, before main runs. libcurl
// (a TLS stack behind it) and SDL2_mixer (its decoders behind it) would be most of what the game
// loads before its first frame, yet a run offline never makes a request and a headless run never
// plays a sound.
#pragma once

#include <initializer_list>

namespace engine {

// The first of sonames that opens, kept open for the life of the process; null, with one line
// on stderr naming what, when none does.
void* openSharedLibrary(std::initializer_list<const char*> sonames, const char* what);

// The address of the function symbol in library (null when library is null or lacks it), as fn's type.
void* librarySymbol(void* library, const char* symbol);
template <class Fn>
bool bindSymbol(void* library, const char* symbol, Fn& fn) {
    fn = reinterpret_cast<Fn>(librarySymbol(library, symbol));
    return fn != nullptr;
}

}  // namespace engine
