/*
 * Turns the command line into an Options value or a single error message. parseOptions() goes
 * through the arguments once, handling plain switches first and then the flags that consume the
 * next argument, and it stops at the first mistake. Numbers go through two helpers that accept a
 * text only when all of it was used. Text the user typed is passed through shown() before it is
 * quoted in a message. A repeated flag overwrites its earlier value, except --screenshot, which
 * adds to a list.
 */
#include "options.h"

#include <charconv>
#include <cmath>

namespace app {

std::optional<double> parseNumber(std::string_view text) {
    double v = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    auto [ptr, ec] = std::from_chars(first, last, v, std::chars_format::fixed);
    // Requiring ptr to reach the end refuses trailing text: "2.5s" stops at the s, and "1e3" stops
    // at the e because the fixed format takes no exponent. from_chars also reads "inf" and "nan",
    // which isfinite() turns away. Negative numbers pass, so callers check the range.
    if (text.empty() || ec != std::errc() || ptr != last || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::string shown(std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    size_t i = 0;
    for (; i < text.size() && i < kShownChars; ++i) {
        // Where char is signed, bytes from 0x80 up would be negative and give a negative index
        // into kHex below.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\\') {
            // Doubled so that a typed backslash can't be mistaken for the start of an escaped
            // byte.
            out += "\\\\";
        } else if (c >= 0x20 && c < 0x7f) {
            out += char(c);
        } else {
            out += "\\x";
            // High half first, then low: a newline, 0x0a, comes out as \x0a.
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    // The limit counts input bytes, not output, so the result can reach four times kShownChars
    // plus these dots.
    if (i < text.size()) out += "...";
    return out;
}

namespace {

std::optional<long long> parseInteger(const std::string& text) {
    long long v = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    auto [ptr, ec] = std::from_chars(first, last, v);
    // Refuses an empty text, trailing characters as in "12px", a leading plus sign and values too
    // big for long long. The wide type lets callers check their own range before narrowing.
    if (text.empty() || ec != std::errc() || ptr != last) return std::nullopt;
    return v;
}

// Larger views take minutes per game second on a software renderer; the host also refuses a
// size beyond what the GL implementation can show.
constexpr int kMaxSide = 8192;

}  // namespace

const char* usageText() {
    // Written by hand, so a new flag in parseOptions() or a changed default in the host needs its
    // line here changed too. The text ends with a newline, and main() prints it as it is.
    return "usage: tamberlux [options]\n"
           "  --headless             run offscreen, 1/60 s per frame, as fast as possible\n"
           "  --size WxH             visible size in points (576x768 in a window, 768x1024 headless)\n"
           "  --seconds S            game time to run (headless default 10)\n"
           "  --script FILE          scripted input, one event a line\n"
           "  --writable DIR         writable folder (created if missing)\n"
           "  --assets DIR           asset folder searched first\n"
           "  --seed N               random seed (default 1)\n"
           "  --offline              act as if there were no connection\n"
           "  --web-service URL      base URL of the promotions web service\n"
           "  --no-java              no JVM: calls to the Java side do nothing\n"
           "  --no-advert            the Java side has no advert ready\n"
           "  --decline-video        the player closes every rewarded video early\n"
           "  --no-network-banner    the advert network has no banner\n"
           "  --shared-pictures DIR  where the shared photo goes\n"
           "  --open-links           open http(s) links with the desktop's opener (window)\n"
           "  --report FILE          JSON report written at exit\n"
           "  --screenshot T:FILE    PNG of the frame at game time T (repeatable)\n"
           "  --skip-draws           headless: draw only the frames screenshots are taken of\n"
           "  --log                  engine debug log to stderr\n"
           "  --help                 this list\n";
}

std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        // Flags without a value.
        if (flag == "--headless") { o.headless = true; continue; }
        if (flag == "--offline") { o.offline = true; continue; }
        if (flag == "--log") { o.log = true; continue; }
        if (flag == "--no-java") { o.noJava = true; continue; }
        if (flag == "--no-advert") { o.noAdvert = true; continue; }
        if (flag == "--decline-video") { o.declineVideo = true; continue; }
        if (flag == "--no-network-banner") { o.noNetworkBanner = true; continue; }
        if (flag == "--open-links") { o.openLinks = true; continue; }
        if (flag == "--skip-draws") { o.skipDraws = true; continue; }
        // Does not end the parsing: "--help --bogus" still fails on the second argument, since
        // main() looks at help only after a successful parse.
        if (flag == "--help" || flag == "-h") { o.help = true; continue; }

        const char* what = nullptr;  // the value's shape, for messages
        // A flag named in this chain also needs a branch further down; without one it would be
        // accepted and its value dropped.
        if (flag == "--size") what = "WxH";
        else if (flag == "--seconds") what = "seconds";
        else if (flag == "--script" || flag == "--report") what = "a file";
        else if (flag == "--writable" || flag == "--assets" || flag == "--shared-pictures") what = "a folder";
        else if (flag == "--seed") what = "a number";
        else if (flag == "--web-service") what = "a URL";
        else if (flag == "--screenshot") what = "T:FILE";
        if (!what) {
            // rfind() with position 0 is a prefix test. Only two dashes make an option here, so
            // "-x" is reported as an unexpected argument.
            error = flag.rfind("--", 0) == 0 ? "unknown option " + shown(flag)
                                             : "unexpected argument '" + shown(flag) + "'";
            return std::nullopt;
        }
        if (i + 1 >= args.size()) {
            error = flag + " needs " + what;
            return std::nullopt;
        }
        // Takes the next argument whatever it looks like: in "--seed --log" the value is "--log",
        // which then fails as a number. The increment also makes the loop skip it.
        const std::string& v = args[++i];
        auto bad = [&](const std::string& why) {
            error = flag + " '" + shown(v) + "': " + why;
            return std::nullopt;
        };

        if (flag == "--size") {
            // Splits at the first x: "768x1024" gives "768" and "1024". "768x" leaves an empty
            // height and "1x2x3" leaves "2x3", and parseInteger() refuses both.
            size_t x = v.find('x');
            if (x == std::string::npos) return bad("expected WxH, e.g. 768x1024");
            auto w = parseInteger(v.substr(0, x));
            auto h = parseInteger(v.substr(x + 1));
            if (!w || !h) return bad("expected WxH, e.g. 768x1024");
            if (*w < 1 || *h < 1 || *w > kMaxSide || *h > kMaxSide)
                return bad("each side must be from 1 to " + std::to_string(kMaxSide));
            // Width and height are set together; the host tests only the width before it reads
            // both.
            o.width = int(*w);
            o.height = int(*h);
        } else if (flag == "--seconds") {
            auto s = parseNumber(v);
            if (!s) return bad("not a number");
            if (*s <= 0) return bad("must be more than 0");
            o.seconds = *s;
        } else if (flag == "--seed") {
            auto n = parseInteger(v);
            // The upper bound is the largest uint32_t, so the cast below loses nothing.
            if (!n || *n < 0 || *n > 0xFFFFFFFFll) return bad("expected a whole number from 0 to 4294967295");
            o.seed = uint32_t(*n);
        } else if (flag == "--web-service") {
            // Only the prefix is checked, in lower case; the rest of the URL is kept as typed.
            if (v.rfind("http://", 0) != 0 && v.rfind("https://", 0) != 0)
                return bad("expected a URL starting with http:// or https://");
            o.webService = v;
        } else if (flag == "--screenshot") {
            // The first colon ends the time, so the file name may hold more of them: "2.5:a:b.png"
            // gives 2.5 and "a:b.png".
            size_t colon = v.find(':');
            if (colon == std::string::npos) return bad("expected T:FILE, e.g. 2.5:shot.png");
            auto t = parseNumber(v.substr(0, colon));
            // Unlike --seconds, 0 is allowed: it asks for the first frame.
            if (!t || *t < 0) return bad("the time must be a number of seconds, 0 or more");
            std::string file = v.substr(colon + 1);
            if (file.empty()) return bad("no file name after ':'");
            // Kept in the order given; the host sorts the requests by time, so they may come in
            // any order.
            o.screenshots.push_back({*t, file});
        } else {
            // The host reads an empty path as an option that was not given, so --report with an
            // empty value would otherwise write no report and say nothing. Whether the path exists
            // is not checked here.
            if (v.empty()) return bad("empty");
            if (flag == "--script") o.script = v;
            else if (flag == "--report") o.report = v;
            else if (flag == "--writable") o.writable = v;
            else if (flag == "--assets") o.assets = v;
            else if (flag == "--shared-pictures") o.sharedPictures = v;
        }
    }
    return o;
}

}  // namespace app
