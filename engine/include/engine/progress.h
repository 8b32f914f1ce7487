// progress.h: progress displays and the actions that fill them.
//
// A ProgressTimer shows part of a sprite's picture: the given percentage (0 to 100) of it. It is
// a node of the sprite's content size with its anchor at the centre; the sprite itself is not
// a child and its own position, scale and rotation are not used, only its texture, texture
// rectangle, flips, colour, opacity and blend function.
//
// Bar type (the only type): the shown part is an upright rectangle that grows out of the
// midpoint (a point in fractions of the content size, (0, 0) lower left) as the percentage goes
// up. The bar change rate says how much each axis takes part: 1 grows that axis with the
// percentage, 0 keeps it whole, values between mix the two. So midpoint (0, y) with change rate
// (1, 0) fills from the left edge with only the width changing, and midpoint (0.5, 0.5) with
// rate (1, 1) grows from the centre. The picture is not stretched: the visible part keeps its
// place and texture coordinates, as if the rest were cut away. The vertex colour is the
// sprite's colour and opacity times the timer's own.
//
// ProgressTo moves the percentage from its value at start to a target over a duration;
// ProgressFromTo from a given start. Both need a ProgressTimer as their target and do nothing
// on other nodes.
#pragma once

#include <engine/actions.h>
#include <engine/node.h>

namespace engine {

class Sprite;

class ProgressTimer : public Node {
public:
    enum class Type { Bar };

    static ProgressTimer* create(Sprite* sprite) { return makeObject<ProgressTimer>(sprite); }
    bool init(Sprite* sprite);
    using Node::init;

    void setType(Type t) { type_ = t; }
    Type getType() const { return type_; }
    // Clamped to 0..100; NaN is ignored.
    void setPercentage(float percent);
    float getPercentage() const { return percentage_; }
    void setMidpoint(Vec2 m) { midpoint_ = m; }
    Vec2 getMidpoint() const { return midpoint_; }
    void setBarChangeRate(Vec2 r) { rate_ = r; }
    Vec2 getBarChangeRate() const { return rate_; }
    // A new sprite; the content size becomes its size.
    void setSprite(Sprite* sprite);
    Sprite* getSprite() const { return sprite_.get(); }

    // The shown part in fractions of the content size (lower-left origin).
    Rect getShownFraction() const;

    void draw(Renderer& renderer, const Affine& nodeToWorld) override;

    ProgressTimer() = default;

private:
    RefPtr<Sprite> sprite_;
    Type type_ = Type::Bar;
    float percentage_ = 0;
    Vec2 midpoint_{0.5f, 0.5f};
    Vec2 rate_{1, 1};
};

class ProgressFromTo : public ActionInterval {
public:
    static ProgressFromTo* create(float duration, float fromPercent, float toPercent) {
        return makeObject<ProgressFromTo>(duration, fromPercent, toPercent);
    }
    bool init(float duration, float fromPercent, float toPercent);
    void startWithTarget(Node* target) override;
    void update(double t) override;

protected:
    float from_ = 0, to_ = 0;
    ProgressTimer* timer_ = nullptr;  // the target, when it is a ProgressTimer
};

class ProgressTo : public ProgressFromTo {
public:
    static ProgressTo* create(float duration, float toPercent) { return makeObject<ProgressTo>(duration, toPercent); }
    bool init(float duration, float toPercent) { return ProgressFromTo::init(duration, 0, toPercent); }
    // Reads the start from the target.
    void startWithTarget(Node* target) override;
};

}  // namespace engine
