/*
 * Turns a string into one white texture of glyph coverage and draws it as a single tinted quad. A
 * change to the text, font, size or alignment runs rebuild(), which decodes the UTF-8, has
 * FreeType render the glyphs, places them line by line, measures the box and copies the coverage
 * into the texture; draw() then only places that texture. Faces come from one process-wide store
 * shared by the labels, so the pixel size has to be set again before a face is used. When no font
 * loads, the label keeps an empty box and no texture, and draws nothing.
 */
#include <engine/files.h>
#include <engine/label.h>
#include <engine/log.h>
#include <engine/renderer.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {

namespace {

// True when every table the font's directory lists lies inside the file. FreeType reads tables
// only when it needs them, so a font cut short opens and then loses glyphs without a word.
bool tablesWithinFile(const std::string& path) {
    const std::vector<uint8_t> bytes = files::readAll(path);
    auto u16 = [&](size_t at) { return uint32_t(bytes[at]) << 8 | bytes[at + 1]; };
    auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
    if (bytes.size() < 12) return false;
    if (u32(0) == 0x74746366) return true;  // 'ttcf', a collection: FreeType checks its faces
    const size_t tables = u16(4);
    if (12 + tables * 16 > bytes.size()) return false;
    for (size_t i = 0; i < tables; ++i) {
        // A record keeps its table's offset at byte 8 and its length at byte 12. The sum is made
        // in 64 bits, so 0xFFFFFFF0 + 0x20 stays large and fails the check instead of wrapping to
        // 0x10.
        const uint64_t offset = u32(12 + i * 16 + 8), length = u32(12 + i * 16 + 12);
        if (offset + length > bytes.size()) return false;
    }
    return true;
}

// FreeType state: one library and one face per font file, kept for the life of the process.
class Fonts {
public:
    // Faces belong to the library, so they are released before it. owned_ holds each face once,
    // while byName_ may list one face under several names and would release it twice.
    ~Fonts() {
        for (FT_Face f : owned_) FT_Done_Face(f);
        if (library_) FT_Done_FreeType(library_);
    }

    // The face for a font name, the fallback for a missing font, or null when neither loads.
    FT_Face face(const std::string& fontFile) {
        // A null result is cached as well, so a font that fails is neither reopened nor warned
        // about again under the same name.
        if (auto it = byName_.find(fontFile); it != byName_.end()) return it->second;
        const std::string path = files::fullPathForAsset(fontFile);
        FT_Face f = open(path);
        if (!f) {
            if (files::exists(path)) warn("Font \"%s\" is not a usable TrueType font; using DejaVu Sans", path.c_str());
            else warn("Font \"%s\" is missing; using DejaVu Sans", fontFile.c_str());
            f = open(kFallbackFont);
            if (!f) warn("The fallback font \"%s\" cannot be loaded either; text is not drawn", kFallbackFont);
        }
        byName_[fontFile] = f;
        return f;
    }

private:
    FT_Face open(const std::string& path) {
        if (auto it = byPath_.find(path); it != byPath_.end()) return it->second;
        FT_Face f = nullptr;
        if (!library_ && FT_Init_FreeType(&library_) != 0) library_ = nullptr;
        if (library_ && files::exists(path) && tablesWithinFile(path) &&
            FT_New_Face(library_, path.c_str(), 0, &f) != 0)
            f = nullptr;
        // Labels ask for arbitrary pixel sizes, which a font made only of fixed bitmaps can't
        // supply, so such a face is closed at once and counts as unusable.
        if (f && !FT_IS_SCALABLE(f)) {
            FT_Done_Face(f);
            f = nullptr;
        }
        if (f) owned_.push_back(f);
        byPath_[path] = f;
        return f;
    }

    FT_Library library_ = nullptr;
    std::unordered_map<std::string, FT_Face> byName_, byPath_;
    std::vector<FT_Face> owned_;
};

Fonts& fonts() {
    static Fonts f;
    return f;
}

// Code points of a UTF-8 string; a malformed sequence gives U+FFFD and resynchronises.
std::vector<char32_t> decodeUtf8(const std::string& s) {
    std::vector<char32_t> out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = s[i];
        // The lead byte's top bits give the number of bytes that follow, and -1 marks a byte that
        // can't lead. For C3 A9, C3 >> 5 is 6, so one byte follows; 3 remains of the lead, and (3
        // << 6) | 0x29 gives U+00E9.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        char32_t cp = extra == 0 ? c : extra == 1 ? c & 0x1f : extra == 2 ? c & 0x0f : c & 0x07;
        bool ok = extra >= 0 && i + size_t(extra) < s.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const unsigned char cc = s[i + size_t(k)];
            if ((cc >> 6) != 2) ok = false;
            else cp = (cp << 6) | (cc & 0x3f);
        }
        if (!ok || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) {
            out.push_back(0xfffd);
            // Only one byte is skipped, so a valid character right after a broken sequence is
            // still read.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += size_t(extra) + 1;
    }
    return out;
}

// One rendered glyph, copied out because the next FT_Load_Glyph overwrites the face's glyph slot.
struct PlacedGlyph {
    int x, top;   // left edge relative to the line's pen origin; top row relative to the baseline
    int w, h;
    std::vector<uint8_t> coverage;  // w*h
};

// minX starts at 0 and goes below it only when a glyph reaches left of the pen origin. maxX covers
// the advance too, so trailing spaces widen the line.
struct Line {
    std::vector<PlacedGlyph> glyphs;
    int minX = 0, maxX = 0;  // ink and advance extents
};

}  // namespace

bool Label::init(const std::string& text, const std::string& fontFile, float size) {
    if (!Node::init()) return false;
    setAnchorPoint({0.5f, 0.5f});
    text_ = text;
    fontFile_ = fontFile;
    size_ = std::isfinite(size) ? std::clamp(size, 1.0f, 512.0f) : 12.0f;
    rebuild();
    return true;
}

void Label::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    rebuild();
}

void Label::setFontFile(const std::string& fontFile) {
    if (fontFile == fontFile_) return;
    fontFile_ = fontFile;
    rebuild();
}

void Label::setFontSize(float size) {
    // Clamped before the comparison, so asking for 600 on a label already at 512 costs no rebuild.
    size = std::isfinite(size) ? std::clamp(size, 1.0f, 512.0f) : size_;
    if (size == size_) return;
    size_ = size;
    rebuild();
}

void Label::setHorizontalAlignment(TextHAlignment a) {
    if (a == align_) return;
    align_ = a;
    rebuild();
}

void Label::rebuild() {
    // Cleared first, so that an early return below leaves none of the former text to draw.
    texture_ = nullptr;
    setContentSize({0, 0});
    if (text_.empty()) return;
    FT_Face face = fonts().face(fontFile_);
    if (!face || FT_Set_Pixel_Sizes(face, 0, FT_UInt(std::lround(size_))) != 0) return;

    // FreeType gives these metrics in 1/64 pixel, with the descender normally negative. Rounding
    // outward keeps a partly covered row inside the box: an ascender of 950 is 14.84 and becomes
    // 15, a descender of -250 is -3.9 and becomes -4.
    const int ascender = int(std::ceil(face->size->metrics.ascender / 64.0));
    const int descender = int(std::floor(face->size->metrics.descender / 64.0));
    const int lineHeight = std::max(1, int(std::ceil(face->size->metrics.height / 64.0)));
    const bool kerning = FT_HAS_KERNING(face);

    std::vector<Line> lines(1);
    FT_UInt previous = 0;
    long pen = 0;  // 26.6
    for (char32_t cp : decodeUtf8(text_)) {
        Line& line = lines.back();
        if (cp == '\n') {
            lines.emplace_back();
            previous = 0;
            pen = 0;
            continue;
        }
        if (cp < 0x20) continue;
        const FT_UInt index = FT_Get_Char_Index(face, cp);
        if (kerning && previous && index) {
            FT_Vector k{};
            if (FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &k) == 0) pen += k.x;
        }
        previous = index;
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot g = face->glyph;
        const FT_Bitmap& bm = g->bitmap;
        // Adding 32 rounds to the nearest pixel: a pen of 96, or 1.5 pixels, gives 2. The pen
        // itself stays in 1/64 pixel, so rounding errors don't add up along the line.
        const int penX = int((pen + 32) >> 6);
        if (bm.width > 0 && bm.rows > 0 &&
            (bm.pixel_mode == FT_PIXEL_MODE_GRAY || bm.pixel_mode == FT_PIXEL_MODE_MONO)) {
            PlacedGlyph pg{penX + g->bitmap_left, g->bitmap_top, int(bm.width), int(bm.rows), {}};
            pg.coverage.resize(size_t(pg.w) * size_t(pg.h));
            for (int y = 0; y < pg.h; ++y) {
                const unsigned char* row = bm.buffer + std::ptrdiff_t(y) * bm.pitch;
                for (int x = 0; x < pg.w; ++x) {
                    // Mono bitmaps pack eight pixels in a byte, leftmost in the highest bit: x =
                    // 10 reads bit 5 of byte 1.
                    uint8_t v = bm.pixel_mode == FT_PIXEL_MODE_GRAY ? row[x]
                                                                    : ((row[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0;
                    pg.coverage[size_t(y) * size_t(pg.w) + size_t(x)] = v;
                }
            }
            line.minX = std::min(line.minX, pg.x);
            line.maxX = std::max(line.maxX, pg.x + pg.w);
            line.glyphs.push_back(std::move(pg));
        }
        pen += g->advance.x;
        line.maxX = std::max(line.maxX, int((pen + 32) >> 6));
    }

    int boxW = 0;
    for (const Line& l : lines) boxW = std::max(boxW, l.maxX - l.minX);
    // With an ascender of 15, a descender of -4 and a line height of 20, two lines give 20 + 19 =
    // 39 rows.
    const int boxH = int(lines.size() - 1) * lineHeight + (ascender - descender);
    setContentSize({float(boxW), float(boxH)});
    if (boxW <= 0 || boxH <= 0) return;

    // Only the texture is limited; the content size set above keeps the full extent, and pixels
    // beyond the texture are skipped below.
    const int texW = std::min(boxW, kMaxLabelSide), texH = std::min(boxH, kMaxLabelSide);
    std::vector<uint8_t> rgba(size_t(texW) * size_t(texH) * 4, 0);
    for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
    for (size_t li = 0; li < lines.size(); ++li) {
        const Line& l = lines[li];
        const int width = l.maxX - l.minX;
        const int offset = align_ == TextHAlignment::Left     ? 0
                           : align_ == TextHAlignment::Center ? (boxW - width) / 2
                                                              : boxW - width;
        const int baseline = ascender + int(li) * lineHeight;  // rows from the top
        for (const PlacedGlyph& g : l.glyphs) {
            const int x0 = offset + g.x - l.minX, y0 = baseline - g.top;
            for (int y = 0; y < g.h; ++y) {
                const int ty = y0 + y;
                if (ty < 0 || ty >= texH) continue;
                for (int x = 0; x < g.w; ++x) {
                    const int tx = x0 + x;
                    if (tx < 0 || tx >= texW) continue;
                    uint8_t& a = rgba[(size_t(ty) * size_t(texW) + size_t(tx)) * 4 + 3];
                    // Neighbouring glyph boxes may overlap, as with kerning; the larger coverage
                    // wins, so that one glyph's empty pixels don't erase another's ink.
                    a = std::max(a, g.coverage[size_t(y) * size_t(g.w) + size_t(x)]);
                }
            }
        }
    }
    texture_ = Texture2D::createWithData(rgba.data(), texW, texH);
}

void Label::draw(Renderer& renderer, const Affine& m) {
    if (!texture_ || opacity_ == 0) return;
    const float w = float(texture_->getPixelsWide()), h = float(texture_->getPixelsHigh());
    // Flush with the top of the box: a texture cut at kMaxLabelSide loses its lower part.
    const float y0 = contentSize_.height - h;
    const Color4B c{color_.r, color_.g, color_.b, opacity_};
    const Vec2 bl = m.apply({0, y0}), br = m.apply({w, y0}), tl = m.apply({0, y0 + h}), tr = m.apply({w, y0 + h});
    Quad q;
    q.bl = {bl.x, bl.y, 0, 1, c};
    q.br = {br.x, br.y, 1, 1, c};
    q.tl = {tl.x, tl.y, 0, 0, c};
    q.tr = {tr.x, tr.y, 1, 0, c};
    renderer.addQuad(q, texture_.get(), BlendFunc::normal(), getGlobalZOrder());
}

}  // namespace engine
