// particles.h: particle systems read from property-list files.
//
// A ParticleSystem is a node that emits, moves and draws small textured squares. Its settings
// come from an XML property list in the common particle format: a dict with keys such as
// emitterType (0 gravity, 1 radius), maxParticles, duration (-1 endless), particleLifespan,
// angle, speed, start/finishParticleSize, rotationStart/End, start/finishColorRed/Green/Blue/Alpha,
// gravityx/y, radial/tangentialAcceleration, maxRadius/minRadius/rotatePerSecond (radius mode),
// sourcePositionVariancex/y, blendFuncSource/Destination, textureFileName and textureImageData,
// most with a "...Variance" twin (a value drawn uniformly from value ± variance). The emission
// rate is maxParticles / particleLifespan. sourcePositionx/y is not used: the node's position
// is the emitter. A finishParticleSize or minRadius of -1 means "same as the start".
//
// Rules:
//  - create(file) never returns null. A missing or broken file (not a plist dict, emitterType
//    not 0 or 1, maxParticles outside 1..kMaxParticles, particleLifespan not above 0, a setting
//    that is not a number within +-1e6) gives a small default, and the file is named once on
//    stderr, whatever the log switch (warn() in log.h). The default keeps the life the caller
//    asked for: ParticleLife::Finite (the usual) a short
//    burst that ends and removes itself like any finite system, ParticleLife::Endless a small
//    endless stream that stays until its parent lets it go. A file that reads well keeps its
//    own duration whatever was asked.
//  - Particles move with the emitter (they live in the node's space): position, scale, rotation
//    and visibility of the node apply to all of them. A hidden system keeps simulating.
//  - The system steps on the node's own per-frame schedule, so it pauses with its node and
//    stops on cleanup. A finite system (duration >= 0) stops emitting after its duration and,
//    once its last particle has died, removes itself from its parent (with cleanup). An
//    endless one lives as long as its parent keeps it.
//  - Texture: textureFileName is looked up next to the plist first, then on the asset path;
//    without it (or when it is missing) the embedded textureImageData (base64 of a gzip- or
//    zlib-compressed, or plain, PNG) is used; failing both, a soft white dot, the picture named once on stderr.
//    setTexture/setTextureFile replace it.
//  - Blending: textures hold straight alpha (renderer.h). Files written for premultiplied
//    textures use a source factor of GL_ONE; that factor is read as GL_SRC_ALPHA, which is the
//    same look on straight-alpha pictures (so (1, 771) draws as normal alpha, (1, 1) as additive
//    by alpha). Factors that are not GL blend factors fall back to the normal blend.
//  - All particles of a system are drawn through the renderer with one texture and one blend,
//    in the node's global z, so a system is one batch. Randomness comes from engine::random.
#pragma once

#include <engine/math.h>
#include <engine/node.h>
#include <engine/renderer.h>
#include <engine/texture.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class Image;

inline constexpr int kMaxParticles = 10000;

enum class EmitterMode { Gravity = 0, Radius = 1 };

// The settings of a particle file. Angles in degrees (0 = +x, 90 = up), rotations clockwise.
struct ParticleConfig {
    EmitterMode mode = EmitterMode::Gravity;
    int maxParticles = 0;
    float duration = -1;  // seconds; negative = endless
    float emissionRate = 0;  // particles per second
    float life = 0, lifeVar = 0;
    float angle = 0, angleVar = 0;
    float startSize = 0, startSizeVar = 0, endSize = -1, endSizeVar = 0;
    float startSpin = 0, startSpinVar = 0, endSpin = 0, endSpinVar = 0;
    Color4F startColor{}, startColorVar{0, 0, 0, 0}, endColor{}, endColorVar{0, 0, 0, 0};
    Vec2 posVar;
    // gravity mode
    Vec2 gravity;
    float speed = 0, speedVar = 0;
    float radialAccel = 0, radialAccelVar = 0;
    float tangentialAccel = 0, tangentialAccelVar = 0;
    // radius mode
    float startRadius = 0, startRadiusVar = 0, endRadius = -1, endRadiusVar = 0;
    float rotatePerSecond = 0, rotatePerSecondVar = 0;

    BlendFunc blend;              // as used for drawing (see the blending rule above)
    std::string textureFileName;  // as written in the file
    std::string textureImageData; // base64, as written in the file

    // Reads a particle file's bytes. False (out untouched, reason set) when they are not a
    // valid particle file. Touches no GL and does not log.
    static bool parse(const uint8_t* data, size_t size, ParticleConfig& out, std::string& reason);
    // The small burst used in place of a missing or broken file.
    static ParticleConfig defaultBurst();
    // The same look as an endless stream, in place of a missing or broken endless file.
    static ParticleConfig defaultStream();
};

// What the caller expects of a particle file: the default that stands in for a file that cannot
// be used has this life.
enum class ParticleLife { Finite, Endless };

// Decodes embedded texture data (base64, then gzip/zlib or none, then PNG). Null on failure.
Image* decodeParticleImage(const std::string& base64);

class ParticleSystem : public Node {
public:
    // From a particle file on the asset path (see the rules above); never null.
    static ParticleSystem* create(const std::string& plistFile, ParticleLife expected = ParticleLife::Finite) {
        return makeObject<ParticleSystem>(plistFile, expected);
    }
    static ParticleSystem* createWithConfig(const ParticleConfig& config) { return makeObject<ParticleSystem>(config); }

    bool init(const std::string& plistFile, ParticleLife expected = ParticleLife::Finite);
    bool init(const ParticleConfig& config);
    using Node::init;

    const ParticleConfig& getConfig() const { return config_; }
    // False once a finite system has passed its duration.
    bool isActive() const { return active_; }
    int getParticleCount() const { return int(particles_.size()); }

    void setTexture(Texture2D* texture);
    // A picture by file name, through the texture cache.
    void setTextureFile(const std::string& file);
    Texture2D* getTexture() const { return texture_.get(); }
    void setBlendFunc(BlendFunc b) { config_.blend = b; }
    BlendFunc getBlendFunc() const { return config_.blend; }

    // One step of dt seconds: emit, move, age, and remove the finished system from its parent.
    // The node's schedule calls it every frame while the node runs.
    void update(float dt);

    void onEnter() override;
    void draw(Renderer& renderer, const Affine& nodeToWorld) override;

private:
    struct Particle {
        Vec2 pos, origin;
        Color4F color, deltaColor;
        float size, deltaSize;
        float rotation, deltaRotation;
        float timeToLive;
        // gravity mode
        Vec2 dir;
        float radialAccel, tangentialAccel;
        // radius mode
        float angle, degreesPerSecond, radius, deltaRadius;
    };
    void emitOne();
    void loadTexture(const std::string& plistPath);

    ParticleConfig config_;
    std::vector<Particle> particles_;
    RefPtr<Texture2D> texture_;
    float emitCounter_ = 0;
    float elapsed_ = 0;
    bool active_ = true;
};

}  // namespace engine
