// libFuzzer target for the settings reader: the input is "settings.json" in a writable folder of
// its own (in memory where /dev/shm exists), read as at a launch, every value looked at.
#include <engine/files.h>
#include <engine/log.h>
#include <engine/settings.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>

namespace {

std::string settingsFile() {
    std::string pattern = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/dev/shm") + "/settings-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        pattern = "/tmp/settings-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
    }
    static std::string folder;
    folder = pattern;
    std::atexit([] {
        std::remove((folder + "/" + engine::Settings::kFileName).c_str());
        std::remove(folder.c_str());
    });
    engine::files::setWritablePath(folder);
    return engine::files::getWritablePath() + engine::Settings::kFileName;
}

volatile size_t sink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        engine::setLogEnabled(false);
        return settingsFile();
    }();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);

    engine::Settings& settings = engine::Settings::getInstance();
    settings.reload();
    size_t seen = 0;
    for (const auto& [key, value] : settings.entries()) {
        seen += key.size();
        if (const auto* s = std::get_if<std::string>(&value)) seen += settings.getString(key).size() + s->size();
        else seen += size_t(settings.getInt(key)) + settings.getBool(key);
    }
    sink = seen;
    return 0;
}
