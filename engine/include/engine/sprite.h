// sprite.h: a node that draws a picture.
//
// A Sprite draws a rectangle of its texture (the whole texture unless a rectangle is given) at
// its content size, which is the rectangle's size; the anchor is its centre by default. Pictures
// come from the texture cache (texture.h), so a missing picture shows the placeholder checker,
// never a null sprite. Colour and opacity tint the picture: vertex colour rgb = colour, alpha =
// opacity, with the texture's straight alpha (see renderer.h). A blend function of its own
// replaces the default blend for this sprite.
//
// A texture still decoding in the background (texture.h) is finished when the sprite is first
// drawn, before its opacity is looked at.
//
// Texture rectangles are in texture pixels with the origin at the picture's top-left corner.
#pragma once

#include <engine/node.h>
#include <engine/renderer.h>
#include <engine/texture.h>

#include <string>

namespace engine {

class Sprite : public Node {
public:
    static Sprite* create(const std::string& file) { return makeObject<Sprite>(file); }
    static Sprite* createWithTexture(Texture2D* texture) { return makeObject<Sprite>(texture); }
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect) {
        return makeObject<Sprite>(texture, rect);
    }

    bool init() override;
    bool init(const std::string& file);
    bool init(Texture2D* texture);
    bool init(Texture2D* texture, const Rect& rect);

    // A new picture by file name: the sprite takes the whole picture's size.
    void setTexture(const std::string& file);
    // A new texture: the sprite takes the whole texture's size.
    void setTexture(Texture2D* texture);
    // Replaces the texture (one made from an image, say) while content size and rect stay.
    void setTextureKeepRect(Texture2D* texture);
    Texture2D* getTexture() const { return texture_.get(); }

    // Part of the texture to draw; the content size becomes the rectangle's size.
    void setTextureRect(const Rect& rect);
    const Rect& getTextureRect() const { return rect_; }

    void setBlendFunc(BlendFunc b) { blend_ = b; }
    BlendFunc getBlendFunc() const { return blend_; }

    void setFlippedX(bool f) { flippedX_ = f; }
    void setFlippedY(bool f) { flippedY_ = f; }
    bool isFlippedX() const { return flippedX_; }
    bool isFlippedY() const { return flippedY_; }

    void draw(Renderer& renderer, const Affine& nodeToWorld) override;

private:
    RefPtr<Texture2D> texture_;
    Rect rect_;
    BlendFunc blend_;
    bool flippedX_ = false, flippedY_ = false;
};

}  // namespace engine
