/*
 * Draws the part of a sprite's picture that matches a percentage, and animates that percentage.
 * getShownFraction() turns percentage, midpoint and rate into a rectangle of fractions, and draw()
 * uses it for both positions and texture coordinates, so the picture is cut off and not squeezed.
 * Texture, colour, flips and blending are read from the sprite at each draw, but its size is taken
 * only in setSprite(). The actions change the timer through setPercentage(), which keeps the value
 * from 0 to 100.
 */
#include <engine/progress.h>
#include <engine/renderer.h>
#include <engine/sprite.h>

#include <algorithm>
#include <cmath>

namespace engine {

bool ProgressTimer::init(Sprite* sprite) {
    if (!Node::init() || !sprite) return false;
    anchor_ = {0.5f, 0.5f};
    setSprite(sprite);
    return true;
}

void ProgressTimer::setSprite(Sprite* sprite) {
    if (!sprite) return;
    sprite_ = sprite;
    setContentSize(sprite->getContentSize());
}

void ProgressTimer::setPercentage(float percent) {
    // clamp would let NaN through, since every comparison with it is false; the previous
    // percentage stays instead.
    if (std::isnan(percent)) return;
    percentage_ = std::clamp(percent, 0.0f, 100.0f);
}

Rect ProgressTimer::getShownFraction() const {
    const float alpha = percentage_ / 100;
    auto axis = [alpha](float mid, float rate, float& lo, float& hi) {
        mid = std::clamp(mid, 0.0f, 1.0f);
        rate = std::clamp(rate, 0.0f, 1.0f);
        // A rate of 0 gives an extent of 1, so that axis is shown in full at any percentage. With
        // rate 1, midpoint 0.5 and 25 percent, the extent is 0.25 and the range runs from 0.375 to
        // 0.625, growing both ways from the middle. A midpoint of 0 or 1 pins the range to that
        // edge.
        float extent = (1 - rate) + rate * alpha;  // fraction of this axis shown
        lo = mid * (1 - extent);
        hi = lo + extent;
    };
    float x0, x1, y0, y1;
    axis(midpoint_.x, rate_.x, x0, x1);
    axis(midpoint_.y, rate_.y, y0, y1);
    return {x0, y0, x1 - x0, y1 - y0};
}

void ProgressTimer::draw(Renderer& renderer, const Affine& m) {
    Texture2D* texture = sprite_ ? sprite_->getTexture() : nullptr;
    if (!texture) return;
    const Rect f = getShownFraction();
    if (f.size.width <= 0 || f.size.height <= 0) return;
    const uint8_t alpha = uint8_t(unsigned(sprite_->getOpacity()) * opacity_ / 255);
    // Zero alpha leaves the target unchanged only under normal blending; other blend functions may
    // still add colour.
    if (alpha == 0 && sprite_->getBlendFunc() == BlendFunc::normal()) return;
    const Color3B sc = sprite_->getColor();
    const Color4B c{uint8_t(unsigned(sc.r) * color_.r / 255), uint8_t(unsigned(sc.g) * color_.g / 255),
                    uint8_t(unsigned(sc.b) * color_.b / 255), alpha};

    const Rect& tr = sprite_->getTextureRect();
    const float tw = float(texture->getPixelsWide()), th = float(texture->getPixelsHigh());
    const float w = contentSize_.width, h = contentSize_.height;
    // A point at fractions (fx, fy) of the picture, lower-left origin, with its texture coordinate.
    auto vertex = [&](float fx, float fy) {
        // A flip mirrors only the texture coordinate, so the visible area stays where the
        // percentage puts it and shows the mirrored picture.
        float ux = sprite_->isFlippedX() ? 1 - fx : fx;
        float vy = sprite_->isFlippedY() ? 1 - fy : fy;
        Vec2 p = m.apply({fx * w, fy * h});
        return Vertex{p.x, p.y, (tr.minX() + ux * tr.size.width) / tw, (tr.maxY() - vy * tr.size.height) / th, c};
    };
    const Vertex v[4] = {vertex(f.minX(), f.minY()), vertex(f.maxX(), f.minY()), vertex(f.minX(), f.maxY()),
                         vertex(f.maxX(), f.maxY())};
    static constexpr uint16_t kIndices[6] = {0, 1, 2, 2, 1, 3};
    renderer.addTriangles(v, 4, kIndices, 6, texture, sprite_->getBlendFunc(), getGlobalZOrder());
}

// --- actions ---------------------------------------------------------------------------------

bool ProgressFromTo::init(float duration, float fromPercent, float toPercent) {
    setDuration(duration);
    from_ = fromPercent;
    to_ = toPercent;
    return true;
}

void ProgressFromTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Null when the target is not a ProgressTimer; update() then does nothing.
    timer_ = dynamic_cast<ProgressTimer*>(target);
}

void ProgressFromTo::update(double t) {
    if (timer_) timer_->setPercentage(float(from_ + (to_ - from_) * t));
}

void ProgressTo::startWithTarget(Node* target) {
    ProgressFromTo::startWithTarget(target);
    // The start is read here and not at init, so the action continues from whatever is shown when
    // it begins. The base call must come first because it sets timer_.
    if (timer_) from_ = timer_->getPercentage();
}

}  // namespace engine
