// options.h: the tamberlux command line.
//
//   --headless             run offscreen, 1/60 s per frame, as fast as the machine goes
//   --size WxH             visible size in points (576x768 in a window, 768x1024 headless), at
//                          most 8192 a side
//   --seconds S            game time to run (headless: 10 unless given; a window runs until closed)
//   --script FILE          scripted input (see script.h)
//   --writable DIR         the writable folder (created if missing; else SDL's pref path)
//   --assets DIR           asset folder searched before the build's own
//   --seed N               seed of the random generator (default 1)
//   --offline              the game acts as if there were no connection
//   --web-service URL      base URL of the promotions web service
//   --no-java              no JVM: every call to the Java side does nothing
//   --no-advert            the Java side's advert network has no advert ready
//   --decline-video        the player closes every rewarded video before its end
//   --no-network-banner    the advert network has no banner (the strip shows its own)
//   --shared-pictures DIR  where the Java side shares the photo (default: next to the writable folder)
//   --open-links           in a window, the Java side opens http(s) links with the desktop's opener
//   --report FILE          JSON report written at exit (see report.h)
//   --screenshot T:FILE    PNG of the frame at game time T (repeatable)
//   --skip-draws           headless: draw only the frames a screenshot is taken of
//   --log                  the engine's debug log to stderr
//   --help                 this list
//
// Every flag takes its value as the next argument. Parsing only checks the text; what the
// values mean (which mode, which size when none is given) is decided by the host.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct ScreenshotRequest {
    double t = 0;
    std::string file;
};

struct Options {
    bool headless = false;
    std::optional<int> width, height;  // both or neither
    std::optional<double> seconds;
    std::string script;
    std::string writable;
    std::string assets;
    uint32_t seed = 1;
    bool offline = false;
    std::string webService;
    bool noJava = false;
    bool noAdvert = false;
    bool declineVideo = false;
    bool noNetworkBanner = false;
    std::string sharedPictures;
    bool openLinks = false;
    std::string report;
    std::vector<ScreenshotRequest> screenshots;
    bool skipDraws = false;
    bool log = false;
    bool help = false;
};

// Parses the arguments after the program name. On an error returns nullopt and sets error to one
// line naming the flag and what is wrong with it.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error);

// The flag list printed by --help and after an error.
const char* usageText();

// Strict number parsing shared with the script reader: the whole text must be the number.
std::optional<double> parseNumber(std::string_view text);

// A piece of outside text as error messages show it: at most kShownChars characters (then
// "..."), bytes outside printable ASCII escaped as \xNN (a backslash as \\).
inline constexpr size_t kShownChars = 80;
std::string shown(std::string_view text);

}  // namespace app
