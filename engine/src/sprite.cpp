/*
 * Draws a rectangle of a texture as one quad. The setters keep the texture, its rectangle and the
 * content size in step, and draw() turns them, with the node's transform, color and flips, into
 * four corners.
 */
#include <engine/director.h>
#include <engine/sprite.h>

#include <utility>

namespace engine {

bool Sprite::init() {
    if (!Node::init()) return false;
    setAnchorPoint({0.5f, 0.5f});
    return true;
}

bool Sprite::init(const std::string& file) {
    if (!init()) return false;
    setTexture(file);
    return true;
}

bool Sprite::init(Texture2D* texture) {
    if (!init()) return false;
    setTexture(texture);
    return true;
}

bool Sprite::init(Texture2D* texture, const Rect& rect) {
    if (!init()) return false;
    // Assigned directly because setTexture() would first set the rectangle to the whole picture.
    texture_ = texture;
    setTextureRect(rect);
    return true;
}

void Sprite::setTexture(const std::string& file) {
    setTexture(Director::getInstance()->getTextureCache().addImage(file));
}

void Sprite::setTexture(Texture2D* texture) {
    texture_ = texture;
    // Without a texture the node shrinks to size zero.
    setTextureRect(texture ? Rect({0, 0}, texture->getContentSize()) : Rect());
}

void Sprite::setTextureKeepRect(Texture2D* texture) {
    if (texture) texture_ = texture;
}

void Sprite::setTextureRect(const Rect& rect) {
    rect_ = rect;
    setContentSize(rect.size);
}

void Sprite::draw(Renderer& renderer, const Affine& m) {
    if (!texture_) return;
    // A picture still decoding is finished first: should it fail, its owner may still hide it.
    texture_->finishDecode();
    if (opacity_ == 0 && blend_ == BlendFunc::normal()) return;  // would change no pixel
    const float w = contentSize_.width, h = contentSize_.height;
    const float tw = float(texture_->getPixelsWide()), th = float(texture_->getPixelsHigh());
    // Texture coordinates are fractions of the picture, counted from its top left: x 64 to 128 in
    // a picture 256 wide gives u 0.25 to 0.5.
    float u0 = rect_.minX() / tw, u1 = rect_.maxX() / tw;
    float vTop = rect_.minY() / th, vBottom = rect_.maxY() / th;
    // Swapping the ends mirrors the picture inside the same corners.
    if (flippedX_) std::swap(u0, u1);
    if (flippedY_) std::swap(vTop, vBottom);
    const Color4B c{color_.r, color_.g, color_.b, opacity_};

    // Corners of the content rectangle (0,0)-(w,h) in node space, through the transform.
    const float ax = m.a * w, ay = m.b * w, bx = m.c * h, by = m.d * h;
    // Moved to (10, 20) without scaling or rotation, a 30 by 40 sprite gets bl (10, 20) and tr
    // (40, 60).
    Quad q;
    q.bl = {m.tx, m.ty, u0, vBottom, c};
    q.br = {m.tx + ax, m.ty + ay, u1, vBottom, c};
    q.tl = {m.tx + bx, m.ty + by, u0, vTop, c};
    q.tr = {m.tx + ax + bx, m.ty + ay + by, u1, vTop, c};
    renderer.addQuad(q, texture_.get(), blend_, getGlobalZOrder());
}

}  // namespace engine
