// libFuzzer target for the particle-file reader: the XML property-list parser, the particle
// settings read from it, the embedded texture decoder (base64, inflate, PNG) and a few steps of
// the simulation with whatever settings were accepted. Seed it with the game's own files:
//   plist_fuzz -max_total_time=60 corpus/ assets/
#include <engine/base.h>
#include <engine/log.h>
#include <engine/particles.h>

#include "plist.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

size_t walk(const engine::plist::Value& v) {
    size_t n = 1;
    if (v.asNumber()) ++n;
    if (v.type == engine::plist::Value::Type::Data) n += engine::plist::decodeBase64(v.text).has_value();
    for (const auto& e : v.dict) n += walk(e.value) + e.key.size();
    for (const auto& child : v.array) n += walk(child);
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] { engine::setLogEnabled(false); return true; }();
    (void)quiet;
    if (auto root = engine::plist::parse(reinterpret_cast<const char*>(data), size)) walk(*root);

    engine::ParticleConfig config;
    std::string reason;
    if (engine::ParticleConfig::parse(data, size, config, reason)) {
        if (!config.textureImageData.empty()) engine::decodeParticleImage(config.textureImageData);
        if (config.maxParticles <= 2000) {
            engine::RefPtr<engine::ParticleSystem> ps(engine::ParticleSystem::createWithConfig(config));
            for (int i = 0; i < 8; ++i) ps->update(0.25f);
        }
    }
    engine::drainAutoreleasePool();
    return 0;
}
