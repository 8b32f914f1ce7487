/*
 * Loads image files as textures through the director's cache and plays them by swapping a sprite's
 * texture. Animate takes its duration from the Animation at init and turns progress into a frame
 * index.
 */
#include <engine/animation.h>
#include <engine/director.h>
#include <engine/log.h>
#include <engine/sprite.h>

#include <algorithm>
#include <cmath>

namespace engine {

bool Animation::init(const std::vector<std::string>& files, float delayPerFrame, unsigned loops) {
    if (files.empty()) {
        log("Animation: no frames");
        return false;
    }
    TextureCache& cache = Director::getInstance()->getTextureCache();
    frames_.reserve(files.size());
    for (const std::string& f : files) frames_.emplace_back(cache.addImage(f));
    delay_ = (delayPerFrame > 0 && std::isfinite(delayPerFrame)) ? delayPerFrame : 0;
    loops_ = loops;
    return true;
}

bool Animate::init(Animation* animation) {
    if (!animation) return false;
    animation_ = animation;
    setDuration(animation->getDuration());
    return true;
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Null for a target that isn't a Sprite; time then runs on and nothing is shown.
    sprite_ = dynamic_cast<Sprite*>(target);
    shown_ = -1;
}

void Animate::update(double t) {
    if (!sprite_) return;
    const long frames = long(animation_->getFrameCount());
    const long steps = frames * long(std::max(1u, animation_->getLoops()));
    // The epsilon keeps a step that ends exactly on a frame boundary from showing the old frame.
    long step = std::clamp(long(std::floor(t * double(steps) + 1e-6)), 0L, steps - 1);
    if (step == shown_) return;
    shown_ = step;
    sprite_->setTexture(animation_->getFrame(size_t(step % frames)));
}

}  // namespace engine
