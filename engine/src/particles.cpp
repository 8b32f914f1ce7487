/*
 * Reads particle settings from a property list, or uses built-in ones in their place, and runs the
 * emitter as a scene node. init() fills config_ and picks a picture; once the node has entered the
 * scene, the scheduled update() emits through emitOne(), ages and moves the particles and drops
 * the dead ones, and draw() turns the visible rest into one quad each. A particle gets its changes
 * per second when it is emitted, so update() mostly just adds them up. When emission has ended and
 * the last particle is gone, the node removes itself from its parent.
 */
#include <engine/director.h>
#include <engine/files.h>
#include <engine/image.h>
#include <engine/log.h>
#include <engine/particles.h>
#include <engine/random.h>

#include "plist.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <unordered_set>

namespace engine {

namespace {

constexpr uint32_t kGlZero = 0, kGlOne = 1, kGlSrcAlpha = 0x0302;
// Settings larger than this are taken for garbage: they would only overflow the physics.
constexpr double kMaxSetting = 1e6;
// Embedded pictures are small; more than this after inflating is refused.
constexpr size_t kMaxInflated = 16u << 20;
constexpr int kDotSide = 32;

float radians(float degrees) { return degrees * std::numbers::pi_v<float> / 180.0f; }

// Uniform in [-1, 1].
float randomMinus1To1() { return float(double(random::next()) / 4294967295.0 * 2.0 - 1.0); }

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

bool isBlendFactor(double v, bool source) {
    if (v != std::floor(v)) return false;
    if (v == kGlZero || v == kGlOne) return true;
    if (v >= 0x0300 && v <= 0x0307) return true;  // SRC_COLOR .. ONE_MINUS_DST_COLOR
    return source && v == 0x0308;                  // SRC_ALPHA_SATURATE
}

// Logs a line for this key the first time only.
bool firstTime(const std::string& key) {
    static std::unordered_set<std::string> seen;
    return seen.insert(key).second;
}

// A soft white disc.
const std::vector<uint8_t>& dotPixels() {
    static const std::vector<uint8_t> px = [] {
        std::vector<uint8_t> out(size_t(kDotSide) * kDotSide * 4);
        const float r = kDotSide / 2.0f;
        for (int y = 0; y < kDotSide; ++y)
            for (int x = 0; x < kDotSide; ++x) {
                float dx = x + 0.5f - r, dy = y + 0.5f - r;
                // t falls from 1 at the centre to 0 at the rim, and the corners, which lie beyond
                // the radius, are clamped to 0. The root keeps the disc fuller: halfway out t is
                // 0.5 and alpha about 180 instead of 128.
                float t = clamp01(1.0f - std::sqrt(dx * dx + dy * dy) / r);
                uint8_t* p = &out[(size_t(y) * kDotSide + x) * 4];
                p[0] = p[1] = p[2] = 255;
                p[3] = uint8_t(std::lround(255 * std::sqrt(t)));
            }
        return out;
    }();
    return px;
}

Texture2D* makeDot() { return Texture2D::createWithData(dotPixels().data(), kDotSide, kDotSide); }

bool inflateAny(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
    z_stream zs{};
    if (inflateInit2(&zs, 15 + 32) != Z_OK) return false;  // gzip or zlib header
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = uInt(in.size());
    out.clear();
    uint8_t chunk[16384];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        zs.next_out = chunk;
        zs.avail_out = sizeof chunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        out.insert(out.end(), chunk, chunk + (sizeof chunk - zs.avail_out));
        if (out.size() > kMaxInflated) { rc = Z_DATA_ERROR; break; }
        // Input used up with room left in the chunk means that the stream stops short. With a full
        // chunk more output may still be waiting, so the loop goes round again.
        if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0) { rc = Z_DATA_ERROR; break; }  // truncated
    }
    inflateEnd(&zs);
    return rc == Z_STREAM_END;
}

}  // namespace

// --- reading -----------------------------------------------------------------------------------

bool ParticleConfig::parse(const uint8_t* data, size_t size, ParticleConfig& out, std::string& reason) {
    // Fills a local config and moves it to out as the last step, so a failure sets reason and
    // leaves out as it was.
    auto root = plist::parse(reinterpret_cast<const char*>(data), size);
    if (!root) { reason = "not an XML property list"; return false; }
    if (root->type != plist::Value::Type::Dict) { reason = "not a dict"; return false; }

    ParticleConfig c;
    std::string bad;
    // A missing key keeps the fallback. A value that is no number, or lies beyond kMaxSetting
    // either way, also gives the fallback, but the first such key is kept in bad, and the check
    // after the reading then refuses the whole file.
    auto number = [&](const char* key, double fallback) -> double {
        const plist::Value* v = root->find(key);
        if (!v) return fallback;
        auto n = v->asNumber();
        if (!n || std::fabs(*n) > kMaxSetting) {
            if (bad.empty()) bad = key;
            return fallback;
        }
        return *n;
    };
    auto get = [&](const char* key, float& dst) { dst = float(number(key, dst)); };
    auto color = [&](const char* prefix, Color4F& dst) {
        const std::string p = prefix;
        get((p + "Red").c_str(), dst.r);
        get((p + "Green").c_str(), dst.g);
        get((p + "Blue").c_str(), dst.b);
        get((p + "Alpha").c_str(), dst.a);
    };

    const double mode = number("emitterType", 0);
    // Without the key this is 0 and fails the range check further down, so maxParticles is
    // required; 0.6 rounds to 1 and passes.
    const double maxParticles = std::round(number("maxParticles", 0));
    get("duration", c.duration);
    get("particleLifespan", c.life);
    get("particleLifespanVariance", c.lifeVar);
    get("angle", c.angle);
    get("angleVariance", c.angleVar);
    get("startParticleSize", c.startSize);
    get("startParticleSizeVariance", c.startSizeVar);
    get("finishParticleSize", c.endSize);
    get("finishParticleSizeVariance", c.endSizeVar);
    get("rotationStart", c.startSpin);
    get("rotationStartVariance", c.startSpinVar);
    get("rotationEnd", c.endSpin);
    get("rotationEndVariance", c.endSpinVar);
    color("startColor", c.startColor);
    color("startColorVariance", c.startColorVar);
    color("finishColor", c.endColor);
    color("finishColorVariance", c.endColorVar);
    get("sourcePositionVariancex", c.posVar.x);
    get("sourcePositionVariancey", c.posVar.y);
    get("gravityx", c.gravity.x);
    get("gravityy", c.gravity.y);
    get("speed", c.speed);
    get("speedVariance", c.speedVar);
    get("radialAcceleration", c.radialAccel);
    get("radialAccelVariance", c.radialAccelVar);
    get("tangentialAcceleration", c.tangentialAccel);
    get("tangentialAccelVariance", c.tangentialAccelVar);
    get("maxRadius", c.startRadius);
    get("maxRadiusVariance", c.startRadiusVar);
    get("minRadius", c.endRadius);
    get("minRadiusVariance", c.endRadiusVar);
    get("rotatePerSecond", c.rotatePerSecond);
    get("rotatePerSecondVariance", c.rotatePerSecondVar);
    const double src = number("blendFuncSource", c.blend.src);
    const double dst = number("blendFuncDestination", c.blend.dst);

    if (!bad.empty()) { reason = "\"" + bad + "\" is not a usable number"; return false; }
    if (mode != 0 && mode != 1) { reason = "emitterType is neither 0 nor 1"; return false; }
    if (maxParticles < 1 || maxParticles > kMaxParticles) { reason = "maxParticles is out of range"; return false; }
    if (!(c.life > 0)) { reason = "particleLifespan is not above 0"; return false; }
    c.mode = mode == 0 ? EmitterMode::Gravity : EmitterMode::Radius;
    c.maxParticles = int(maxParticles);
    // Fills the system within one lifetime: 50 particles living 2 seconds give 25 per second. The
    // check above keeps a life of 0 out of the division.
    c.emissionRate = float(c.maxParticles) / c.life;
    // The two factors are taken together or not at all. A source of ONE expects colour already
    // multiplied by alpha, so the pair 1, 771 is stored as 770, 771.
    if (isBlendFactor(src, true) && isBlendFactor(dst, false)) {
        c.blend.src = uint32_t(src) == kGlOne ? kGlSrcAlpha : uint32_t(src);  // straight-alpha textures
        c.blend.dst = uint32_t(dst);
    }
    if (const plist::Value* v = root->find("textureFileName"); v && v->type == plist::Value::Type::String)
        c.textureFileName = v->text;
    if (const plist::Value* v = root->find("textureImageData");
        v && (v->type == plist::Value::Type::String || v->type == plist::Value::Type::Data))
        c.textureImageData = v->text;
    out = std::move(c);
    return true;
}

ParticleConfig ParticleConfig::defaultBurst() {
    ParticleConfig c;
    c.mode = EmitterMode::Gravity;
    c.maxParticles = 24;
    c.duration = 0.3f;
    c.life = 0.6f;
    c.lifeVar = 0.2f;
    // 24 / 0.3 is 80 per second. Lives run from 0.4 to 0.8 seconds, so none of the burst dies
    // while it is still being emitted.
    c.emissionRate = c.maxParticles / 0.3f;  // the whole burst within its duration
    c.angle = 90;
    c.angleVar = 180;
    c.speed = 140;
    c.speedVar = 40;
    c.gravity = {0, -200};
    c.startSize = 18;
    c.startSizeVar = 6;
    c.endSize = 4;
    c.startColor = {1, 0.95f, 0.7f, 1};
    c.endColor = {1, 1, 1, 0};
    return c;
}

ParticleConfig ParticleConfig::defaultStream() {
    ParticleConfig c = defaultBurst();
    c.duration = -1;
    c.emissionRate = c.maxParticles / c.life;  // a steady flow
    return c;
}

Image* decodeParticleImage(const std::string& base64) {
    auto bytes = plist::decodeBase64(base64);
    if (!bytes || bytes->size() < 2) return nullptr;
    const uint8_t b0 = (*bytes)[0], b1 = (*bytes)[1];
    const bool gzip = b0 == 0x1f && b1 == 0x8b;
    // A zlib header has 8, for deflate, in the low half of its first byte, and its two bytes form
    // a multiple of 31: 78 9C is 30876 = 31 * 996. A PNG starts with 89, whose low half is 9, and
    // goes to the image decoder as it is.
    const bool zlib = (b0 & 0x0f) == 8 && (b0 * 256 + b1) % 31 == 0;
    if (gzip || zlib) {
        std::vector<uint8_t> raw;
        if (!inflateAny(*bytes, raw)) return nullptr;
        return Image::createFromBytes(raw.data(), raw.size());
    }
    return Image::createFromBytes(bytes->data(), bytes->size());
}

// --- the node ----------------------------------------------------------------------------------

bool ParticleSystem::init(const ParticleConfig& config) {
    if (!Node::init()) return false;
    setAnchorPoint({0.5f, 0.5f});
    config_ = config;
    // A config built in code may not have been through parse(), so the range is enforced here as
    // well.
    if (config_.maxParticles < 1 || config_.maxParticles > kMaxParticles) config_.maxParticles = 1;
    particles_.reserve(size_t(config_.maxParticles));
    texture_ = makeDot();
    return true;
}

// A missing, empty or unparsable file still gives a working node with a built-in effect. expected
// only chooses which one: a burst in place of an endless effect would end and remove itself. For a
// file that parses, its own duration decides.
bool ParticleSystem::init(const std::string& plistFile, ParticleLife expected) {
    const std::string path = files::fullPathForAsset(plistFile);
    const std::vector<uint8_t> bytes = files::readAll(path);
    ParticleConfig config;
    std::string reason;
    const bool endless = expected == ParticleLife::Endless;
    const char* standIn = endless ? "a default stream" : "a default burst";
    const ParticleConfig fallback = endless ? ParticleConfig::defaultStream() : ParticleConfig::defaultBurst();
    if (bytes.empty()) {
        if (firstTime(path))
            warn("Particle file \"%s\" %s; using %s", files::exists(path) ? path.c_str() : plistFile.c_str(),
                 files::exists(path) ? "is empty or can't be read" : "is missing", standIn);
        return init(fallback);
    }
    if (!ParticleConfig::parse(bytes.data(), bytes.size(), config, reason)) {
        if (firstTime(path))
            warn("Particle file \"%s\" is not a particle file (%s); using %s", path.c_str(), reason.c_str(), standIn);
        return init(fallback);
    }
    if (!init(config)) return false;
    loadTexture(path);
    return true;
}

// Tries the named file in the asset folders, then beside the particle file, then the embedded
// picture. When none of them is found or reads, texture_ keeps the dot that init(config) set, so
// that has to run first.
void ParticleSystem::loadTexture(const std::string& plistPath) {
    const std::string& name = config_.textureFileName;
    if (!name.empty()) {
        // The asset folders in their search order first (a picture in --assets takes the place of
        // the build's own), then beside the particle file.
        const std::string onAssetPath = files::fullPathForAsset(name);
        const std::string besidePlist = (std::filesystem::path(plistPath).parent_path() / name).string();
        const std::string& found = !onAssetPath.empty() && files::exists(onAssetPath) ? onAssetPath : besidePlist;
        if (files::exists(found)) {
            texture_ = Director::getInstance()->getTextureCache().addImage(found);
            return;
        }
    }
    if (!config_.textureImageData.empty()) {
        if (Image* image = decodeParticleImage(config_.textureImageData)) {
            if (Texture2D* t = Texture2D::create(image)) {
                texture_ = t;
                return;
            }
        }
    }
    // Named once per picture, however many particle files name it.
    if (firstTime("#texture " + (name.empty() ? plistPath : name)))
        warn("Particle picture \"%s\" of %s is missing and the file embeds none that reads; drawing dots",
             name.c_str(), plistPath.c_str());
}

// Null is ignored, so the node keeps the picture it has.
void ParticleSystem::setTexture(Texture2D* texture) {
    if (texture) texture_ = texture;
}

void ParticleSystem::setTextureFile(const std::string& file) {
    setTexture(Director::getInstance()->getTextureCache().addImage(file));
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    schedule([this](float dt) { update(dt); }, "ParticleSystem::update");
}

// Draws the particle's random start and end values and stores the change per second between them.
// With a life of 2 seconds, a size going from 10 to 4 gets deltaSize = -3.
void ParticleSystem::emitOne() {
    const ParticleConfig& c = config_;
    Particle p{};
    p.timeToLive = std::max(0.0f, c.life + c.lifeVar * randomMinus1To1());
    // A life varied down to 0 gets inv = 0 instead of a division by zero; the ageing loop of the
    // same update() then drops the particle.
    const float inv = p.timeToLive > 0 ? 1.0f / p.timeToLive : 0.0f;
    p.origin = {c.posVar.x * randomMinus1To1(), c.posVar.y * randomMinus1To1()};
    p.pos = p.origin;

    auto vary = [](const Color4F& v, const Color4F& var) {
        return Color4F{clamp01(v.r + var.r * randomMinus1To1()), clamp01(v.g + var.g * randomMinus1To1()),
                       clamp01(v.b + var.b * randomMinus1To1()), clamp01(v.a + var.a * randomMinus1To1())};
    };
    const Color4F start = vary(c.startColor, c.startColorVar), end = vary(c.endColor, c.endColorVar);
    p.color = start;
    p.deltaColor = {(end.r - start.r) * inv, (end.g - start.g) * inv, (end.b - start.b) * inv, (end.a - start.a) * inv};

    p.size = std::max(0.0f, c.startSize + c.startSizeVar * randomMinus1To1());
    if (c.endSize >= 0) p.deltaSize = (std::max(0.0f, c.endSize + c.endSizeVar * randomMinus1To1()) - p.size) * inv;

    p.rotation = c.startSpin + c.startSpinVar * randomMinus1To1();
    p.deltaRotation = (c.endSpin + c.endSpinVar * randomMinus1To1() - p.rotation) * inv;

    // In Gravity mode this is the direction of flight, and 90 degrees sends the particle along +y.
    // In Radius mode it is the starting place on the circle.
    const float a = radians(c.angle + c.angleVar * randomMinus1To1());
    if (c.mode == EmitterMode::Gravity) {
        const float speed = c.speed + c.speedVar * randomMinus1To1();
        p.dir = {std::cos(a) * speed, std::sin(a) * speed};
        p.radialAccel = c.radialAccel + c.radialAccelVar * randomMinus1To1();
        p.tangentialAccel = c.tangentialAccel + c.tangentialAccelVar * randomMinus1To1();
    } else {
        p.radius = c.startRadius + c.startRadiusVar * randomMinus1To1();
        if (c.endRadius >= 0) p.deltaRadius = (c.endRadius + c.endRadiusVar * randomMinus1To1() - p.radius) * inv;
        p.angle = a;
        // Kept in radians per second, as update() adds it to p.angle, which is in radians: a
        // setting of 180 is stored as about 3.14.
        p.degreesPerSecond = radians(c.rotatePerSecond + c.rotatePerSecondVar * randomMinus1To1());
    }
    particles_.push_back(p);
}

void ParticleSystem::update(float dt) {
    const ParticleConfig& c = config_;
    const size_t max = size_t(c.maxParticles);
    if (active_) {
        if (c.emissionRate > 0) {
            const float interval = 1.0f / c.emissionRate;
            // Time isn't saved up while the system is full, otherwise a rush of particles would
            // follow as soon as room appears. At 25 per second the interval is 0.04: a first step
            // of 0.1 emits two particles and carries 0.02 over.
            if (particles_.size() < max) emitCounter_ += dt;
            while (particles_.size() < max && emitCounter_ > interval) {
                emitOne();
                emitCounter_ -= interval;
            }
        }
        elapsed_ += dt;
        if (c.duration >= 0 && elapsed_ > c.duration) active_ = false;
    }

    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0) {
            // The last particle takes the place of the dead one and i stays, so the moved one is
            // handled next. Nothing else has to shift, but the drawing order changes.
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        if (c.mode == EmitterMode::Gravity) {
            Vec2 radial;
            // The radial direction points away from the node's origin. A particle exactly there
            // has no distance to divide by, so the division is skipped.
            if (p.pos.x != 0 || p.pos.y != 0) radial = p.pos / p.pos.length();
            const Vec2 tangential{-radial.y * p.tangentialAccel, radial.x * p.tangentialAccel};
            p.dir += (radial * p.radialAccel + tangential + c.gravity) * dt;
            p.pos += p.dir * dt;
        } else {
            p.angle += p.degreesPerSecond * dt;
            p.radius += p.deltaRadius * dt;
            // The minus signs put angle 0 on the left: a radius of 50 gives origin + (-50, 0).
            p.pos = p.origin + Vec2{-std::cos(p.angle) * p.radius, -std::sin(p.angle) * p.radius};
        }
        p.color.r += p.deltaColor.r * dt;
        p.color.g += p.deltaColor.g * dt;
        p.color.b += p.deltaColor.b * dt;
        p.color.a += p.deltaColor.a * dt;
        p.size = std::max(0.0f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
        ++i;
    }

    if (!active_ && particles_.empty() && parent_) {
        removeFromParentAndCleanup(true);  // may delete this node: nothing may follow
        return;
    }
}

void ParticleSystem::draw(Renderer& renderer, const Affine& m) {
    if (particles_.empty() || !texture_) return;
    auto byte = [](float v) { return uint8_t(std::lround(clamp01(v) * 255)); };
    Texture2D* texture = texture_.get();
    const float z = getGlobalZOrder();
    for (const Particle& p : particles_) {
        if (p.size <= 0) continue;
        const float h = p.size * 0.5f;
        // Half-diagonals of the square, turned clockwise by the particle's rotation.
        float ux = h, uy = 0, vx = 0, vy = h;  // half of the x edge, half of the y edge
        if (p.rotation != 0) {
            // u and v reach from the centre to the middle of the right and the top edge, and the
            // corners are their sums and differences. At 90 degrees u is (0, -h) and v is (h, 0),
            // a clockwise quarter turn.
            const float r = radians(p.rotation), cs = std::cos(r), sn = std::sin(r);
            ux = h * cs;
            uy = -h * sn;
            vx = h * sn;
            vy = h * cs;
        }
        // The offsets are added in the node's space before m is applied, so m turns and scales the
        // squares along with their positions.
        auto world = [&](float x, float y) { return m.apply({p.pos.x + x, p.pos.y + y}); };
        const Vec2 bl = world(-ux - vx, -uy - vy), br = world(ux - vx, uy - vy);
        const Vec2 tl = world(-ux + vx, -uy + vy), tr = world(ux + vx, uy + vy);
        const Color4B col{byte(p.color.r), byte(p.color.g), byte(p.color.b), byte(p.color.a)};
        Quad q;
        q.bl = {bl.x, bl.y, 0, 1, col};
        q.br = {br.x, br.y, 1, 1, col};
        q.tl = {tl.x, tl.y, 0, 0, col};
        q.tr = {tr.x, tr.y, 1, 0, col};
        renderer.addQuad(q, texture, config_.blend, z);
    }
}

}  // namespace engine
