/*
 * Small helpers that the step mechanics share: box tests in world units, a throttle built on a
 * node's own actions, short-lived effects attached to a node, and sound calls.
 */
#include "courses/mechanics/MechanicKit.h"

#include <engine/animation.h>
#include <engine/audio.h>
#include <engine/particles.h>
#include <engine/random.h>

#include <cstdio>

namespace mechanics {

engine::Rect worldBox(const engine::Node* node) {
    engine::Rect box = node->getBoundingBox();
    const engine::Node* parent = node->getParent();
    return parent ? parent->getNodeToWorldTransform().applyToRect(box) : box;
}

// A missing node counts as not meeting, so a null target simply never triggers a drop.
bool boxesMeet(const engine::Node* a, const engine::Node* b) {
    return a && b && worldBox(a).intersectsRect(worldBox(b));
}

engine::Vec2 centreOf(const engine::Node* node) {
    if (!node) return {};
    engine::Size s = node->getContentSize();
    return {s.width / 2, s.height / 2};
}

// The delay action is both clock and flag, so the node should run nothing else. With 0.6 s, calls
// at 0, 0.3 and 0.7 s answer true, false, true.
bool nodeTimerExpired(engine::Node* node, float seconds) {
    if (!node || isBusy(node)) return false;
    node->runAction(engine::DelayTime::create(seconds));
    return true;
}

engine::Sprite* bottleStream(engine::Sprite* bottle, const std::array<const char*, 2>& frames, engine::Vec2 at,
                             float rotation, float shown) {
    using namespace engine;
    Sprite* s = bottle && frames[0] ? Sprite::create(frames[0]) : nullptr;
    if (!s) return nullptr;
    s->setPosition(at);
    s->setVisible(false);
    s->setRotation(rotation);
    bottle->addChild(s);
    // Anchored at its top middle, the stream hangs down from the given point.
    s->setAnchorPoint({0.5f, 1});
    s->runAction(Sequence::create(Show::create(), DelayTime::create(shown), Hide::create()));
    // This loop goes on after the sprite hides, and the sprite stays the bottle's child, so each
    // call adds another one.
    s->runAction(RepeatForever::create(Animate::create(Animation::create({frames[0], frames[1]}, 0.2f))));
    return s;
}

engine::Node* fallingPieces(engine::Node* bowl, engine::Vec2 at, const char* texture, float lasts) {
    using namespace engine;
    ParticleSystem* pieces = bowl ? ParticleSystem::create("vanillaParticle.plist") : nullptr;
    if (!pieces) return nullptr;
    if (texture) pieces->setTextureFile(texture);
    pieces->setPosition(at);
    pieces->setScale(0.4f);
    pieces->setRotation(45);
    bowl->addChild(pieces);
    if (lasts > 0) pieces->runAction(Sequence::create(DelayTime::create(lasts), RemoveSelf::create()));
    return pieces;
}

engine::Node* randomFirework(engine::Node* parent, engine::Vec2 at) {
    char file[16];
    // The remainder is 0 to 4; a name such as "fW_4.plist" takes 11 bytes with its terminator and
    // fits the buffer.
    std::snprintf(file, sizeof file, "fW_%u.plist", unsigned(engine::random::next() % 5));
    engine::ParticleSystem* firework = parent ? engine::ParticleSystem::create(file) : nullptr;
    if (!firework) return nullptr;
    firework->setPosition(at);
    parent->addChild(firework);
    return firework;
}

unsigned playSound(const char* file, bool loop) {
    if (!file || !*file) return 0;
    return engine::Audio::getInstance().playEffect(file, loop, 1, 0, 1);
}

void stopAllSounds() { engine::Audio::getInstance().stopAllEffects(); }

}  // namespace mechanics
