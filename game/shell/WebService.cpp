/*
 * Builds the full URL of a web service path from the configured base, or gives an empty string
 * when the base is unset or refused. A base is accepted with https for any host, but with plain
 * http only when its host is this device itself. The helpers cut the host out of the base and
 * compare it with the loopback names and addresses.
 */
#include "shell/WebService.h"

#include "shell/GameConfig.h"

#include <engine/http.h>
#include <engine/log.h>

#include <algorithm>
#include <cctype>
#include <set>

namespace {

// The prefix must be given in lower case, as only s is lowered.
bool startsWithNoCase(const std::string& s, const char* prefix) {
    for (size_t i = 0; prefix[i]; ++i)
        if (i >= s.size() || std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

// Dotted IPv4 of four parts, 0 to 255 each, the first 127.
bool isLoopbackIPv4(const std::string& host) {
    int parts = 0;
    size_t i = 0;
    int first = -1;
    // Running to i == size lets a trailing dot yield an empty last part, so "127.0.0.1." is
    // refused.
    while (i <= host.size()) {
        size_t end = host.find('.', i);
        if (end == std::string::npos) end = host.size();
        const std::string part = host.substr(i, end - i);
        // At most three digits reach stoi, so it can neither throw nor overflow.
        if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), ::isdigit)) return false;
        const int value = std::stoi(part);
        if (value > 255) return false;
        if (parts == 0) first = value;
        ++parts;
        i = end + 1;
    }
    return parts == 4 && first == 127;
}

bool isLoopbackHost(std::string host) {
    std::transform(host.begin(), host.end(), host.begin(), ::tolower);
    return host == "localhost" || host == "[::1]" || isLoopbackIPv4(host);
}

}  // namespace

bool isUsableWebServiceBase(const std::string& base) {
    if (!engine::HttpClient::isValidUrl(base)) return false;
    const bool https = startsWithNoCase(base, "https://");
    if (https) return true;
    if (!startsWithNoCase(base, "http://")) return false;
    // The authority: up to the path, query or fragment. No user part, so that nothing before an
    // '@' can pose as the host.
    const std::string rest = base.substr(7);
    const std::string authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.find('@') != std::string::npos) return false;
    std::string host;
    // An IPv6 host contains colons itself, so it is cut at its bracket: "[::1]:8080" gives
    // "[::1]", while "localhost:8080" is cut at the colon.
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos) return false;
        host = authority.substr(0, close + 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    return isLoopbackHost(host);
}

std::string webServiceUrl(const std::string& path) {
    std::string base = gameConfig.webService;
    if (base.empty()) return "";
    if (!isUsableWebServiceBase(base)) {
        static std::set<std::string> refused;
        // Each refused base is logged once per run, however often a URL is asked for.
        if (refused.insert(base).second)
            engine::log("web service: refusing \"%s\" (https, or http on loopback only)", base.c_str());
        return "";
    }
    while (!base.empty() && base.back() == '/') base.pop_back();
    // The base has lost its trailing slashes, so path must bring its own leading one.
    return base + path;
}
