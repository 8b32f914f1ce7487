/*
 * Asks SDL for the per-user folder and returns its path, or hands back SDL's error.
 */
#include "backend/user_folder.h"

#include <SDL.h>

namespace engine {

std::string perUserFolder(std::string& error) {
    char* pref = SDL_GetPrefPath("quorvane", "tamberlux");
    if (!pref) {
        error = SDL_GetError();
        return {};
    }
    std::string dir = pref;
    SDL_free(pref);
    return dir;
}

}  // namespace engine
