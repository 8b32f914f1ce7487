// label.h: TrueType text.
//
// A Label draws a UTF-8 string in a TrueType font (FreeType) at a size in points (one point is
// one pixel). Lines are split at '\n'. The content size is the text's box: as wide as the
// widest line (ink included), as tall as the lines' ascent to descent plus the line spacing
// between them; the anchor is the box's centre by default. An empty string has a zero box.
// Horizontal alignment places each line inside the box (it matters for multi-line text; a
// single line fills the box). Colour and opacity are the node's: glyphs are white with alpha
// = coverage, tinted by the vertex colour, drawn with the normal blend.
//
// Rules:
//  - Fonts are found through the asset path (files.h). A font that is missing or unreadable is
//    replaced by DejaVu Sans (kFallbackFont), the font named once on stderr whatever the log
//    switch (warn() in log.h). FreeType faces
//    are loaded once per font file and kept.
//  - The whole string is rasterised into one texture, drawn as one quad. It is rebuilt only when
//    the text, font, size or alignment change, at once, so the content size is always current.
//  - A box larger than kMaxLabelSide pixels is cut to that size in the texture (the content
//    size stays the full box).
#pragma once

#include <engine/node.h>
#include <engine/texture.h>

#include <string>

namespace engine {

inline constexpr const char* kFallbackFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr int kMaxLabelSide = 4096;

enum class TextHAlignment { Left, Center, Right };

class Label : public Node {
public:
    static Label* create(const std::string& text, const std::string& fontFile, float size) {
        return makeObject<Label>(text, fontFile, size);
    }
    bool init(const std::string& text, const std::string& fontFile, float size);
    using Node::init;

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    void setFontFile(const std::string& fontFile);
    const std::string& getFontFile() const { return fontFile_; }
    // Points, from 1 to 512.
    void setFontSize(float size);
    float getFontSize() const { return size_; }
    void setHorizontalAlignment(TextHAlignment a);
    TextHAlignment getHorizontalAlignment() const { return align_; }

    // The rasterised text (null for an empty string or when no font could be loaded).
    Texture2D* getTexture() const { return texture_.get(); }

    void draw(Renderer& renderer, const Affine& nodeToWorld) override;

private:
    void rebuild();

    std::string text_, fontFile_;
    float size_ = 12;
    TextHAlignment align_ = TextHAlignment::Left;
    RefPtr<Texture2D> texture_;
};

}  // namespace engine
