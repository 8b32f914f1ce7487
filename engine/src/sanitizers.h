// sanitizers.h: what builds with AddressSanitizer or ThreadSanitizer need from the engine to
// check the engine and not the GL driver; private to the engine. Elsewhere all of it is a no-op.
//
// In those builds, before main(): Mesa's software rasteriser is asked to draw on the calling
// thread (LP_NUM_THREADS=0, unless the environment sets it). Its worker threads synchronise in
// ways the sanitizers can't see: ThreadSanitizer reports them as races, and LeakSanitizer's
// tracer crashes on them at exit under load. The pictures drawn are the same.
#pragma once

namespace engine::detail {

// With AddressSanitizer: every shared library loaded at this moment stays loaded for the life of
// the process. The GL driver keeps memory for the life of the process through its own globals;
// when SDL unloads the driver at video shutdown, that memory looks leaked to the check at exit,
// from modules it can no longer name. Called once the GL view is made, so the check at exit sees
// the driver as it was and reports only real leaks.
void keepLoadedLibrariesForLeakCheck();

}  // namespace engine::detail
