// user_folder.h: the platform's per-user folder for the app's files (SDL).
#pragma once

#include <string>

namespace engine {

// The folder (created if missing), or empty with why not in error.
std::string perUserFolder(std::string& error);

}  // namespace engine
