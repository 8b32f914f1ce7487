/*
 * Shows an information box with no parent window, so it can be asked for before the game has one.
 */
#include "backend/message_box.h"

#include <engine/log.h>

#include <SDL.h>

namespace engine {

bool showSystemMessageBox(const std::string& title, const std::string& text) {
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), text.c_str(), nullptr) == 0) return true;
    log("Message box could not be shown: %s", SDL_GetError());
    return false;
}

}  // namespace engine
