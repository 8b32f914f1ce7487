// animation.h: frame animations of sprites.
//
// An Animation is a list of pictures shown one after the other, each for the same delay, played
// `loops` times in a row (1 at first). The pictures come from the texture cache when the
// animation is made (a missing one shows the cache's placeholder and is logged there).
//
// Animate runs an animation on a Sprite as an interval action of (frames x delay x loops)
// seconds: frame i shows from i x delay on. Each frame gives the sprite its picture and that
// picture's size (Sprite::setTexture). The first frame is set on the first step; when the action
// ends the sprite keeps the last frame (the picture it had before is not restored). Run it once,
// n times with Repeat, or for ever with RepeatForever (actions.h). On a node that is not a
// Sprite it does nothing but take its time.
#pragma once

#include <engine/actions.h>
#include <engine/texture.h>

#include <string>
#include <vector>

namespace engine {

class Sprite;

class Animation : public Ref {
public:
    // Null for an empty list.
    static Animation* create(const std::vector<std::string>& files, float delayPerFrame, unsigned loops = 1) {
        return makeObject<Animation>(files, delayPerFrame, loops);
    }
    bool init(const std::vector<std::string>& files, float delayPerFrame, unsigned loops);

    size_t getFrameCount() const { return frames_.size(); }
    Texture2D* getFrame(size_t i) const { return frames_[i].get(); }
    float getDelayPerUnit() const { return delay_; }
    void setLoops(unsigned loops) { loops_ = loops; }
    unsigned getLoops() const { return loops_; }
    // frames x delay x loops.
    float getDuration() const { return float(frames_.size()) * delay_ * float(loops_); }

    Animation() = default;

private:
    std::vector<RefPtr<Texture2D>> frames_;
    float delay_ = 0;
    unsigned loops_ = 1;
};

class Animate : public ActionInterval {
public:
    static Animate* create(Animation* animation) { return makeObject<Animate>(animation); }
    bool init(Animation* animation);
    void startWithTarget(Node* target) override;
    void update(double t) override;
    Animation* getAnimation() const { return animation_.get(); }

    Animate() = default;

private:
    RefPtr<Animation> animation_;
    Sprite* sprite_ = nullptr;  // the target, when it is a Sprite
    long shown_ = -1;           // frame step shown last (over all loops)
};

}  // namespace engine
