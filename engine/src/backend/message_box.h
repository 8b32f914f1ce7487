// message_box.h: the system's message box (SDL); blocks until the player closes it.
#pragma once

#include <string>

namespace engine {

// False (and a log line) when no box could be shown.
bool showSystemMessageBox(const std::string& title, const std::string& text);

}  // namespace engine
