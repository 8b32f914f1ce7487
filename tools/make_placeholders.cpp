// make_placeholders: draws the placeholder art named in a table.
//
//   make_placeholders <art.tsv> <outdir>
//
// Each line of the table is  file<TAB>width<TAB>height<TAB>#rrggbb ; lines starting with '#'
// and blank lines are skipped. For each file a PNG of that size is written into outdir (sub
// folders created as needed): a flat box of the colour, a darker 2-pixel border and the file's
// name in DejaVu Sans, shrunk (and broken over up to three lines) to fit. A file that exists in
// the table's own folder is real art and is left alone. A malformed line stops the run with
// its line number, so a typo in the table fails the build.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// A side at this limit still gives a workable buffer: 8192 x 8192 pixels of 4 bytes take 256 MiB,
// held in one canvas at a time.
constexpr int kMaxSide = 8192;

// One accepted row of the table. The file name is a relative path, joined both to the table's
// folder (to look for real art) and to the output folder.
struct Entry {
    std::string file;
    int width = 0, height = 0;
    uint8_t r = 0, g = 0, b = 0;
};

// The buffer must hold w * h * 4 bytes before at() is used, and at() checks no bounds, so callers
// keep x and y inside. drawBox() sets all three members together.
struct Canvas {
    int w, h;
    std::vector<uint8_t> px;  // RGBA, top row first
    uint8_t* at(int x, int y) { return &px[(size_t(y) * w + x) * 4]; }
};

// Digits only, so signs, spaces and decimals fail. Five digits at most keep the value at 99999 or
// less, which atoi can hold; main() checks the real range.
bool parseInt(const std::string& s, int& out) {
    if (s.empty() || s.size() > 5) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    out = std::atoi(s.c_str());
    return true;
}

// The entry's colour is assigned only once all three pairs have parsed.
bool parseColor(const std::string& s, Entry& e) {
    if (s.size() != 7 || s[0] != '#') return false;
    unsigned v[3];
    for (int i = 0; i < 3; ++i) {
        char hex[3] = {s[1 + 2 * i], s[2 + 2 * i], 0};
        char* end = nullptr;
        v[i] = unsigned(std::strtoul(hex, &end, 16));
        // A pair must be used up whole: "1g" stops after one character and is refused.
        if (end != hex + 2) return false;
    }
    e.r = uint8_t(v[0]), e.g = uint8_t(v[1]), e.b = uint8_t(v[2]);
    return true;
}

// Stripping '\r' lets a table with CRLF line ends parse like any other.
std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \r\n\t"), b = s.find_last_not_of(" \r\n\t");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// A leading '/' is refused because joining an absolute path to a folder would discard the folder.
// ".." is matched as a whole path component, so "a..b.png" passes. The extension is
// case-sensitive: "A.PNG" fails.
bool safeName(const std::string& f) {
    if (f.empty() || f[0] == '/' || f.back() == '/') return false;
    for (const auto& part : fs::path(f))
        if (part == "..") return false;
    return fs::path(f).extension() == ".png";
}

// Text drawing --------------------------------------------------------------------------------

struct Font {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    bool ok = false;
    Font() {
        ok = FT_Init_FreeType(&lib) == 0 && FT_New_Face(lib, kFontPath, 0, &face) == 0;
        if (!ok) std::fprintf(stderr, "make_placeholders: cannot open %s; boxes get no names\n", kFontPath);
    }
    ~Font() {
        // The face goes first, since it belongs to the library and closing that would free it too.
        if (face) FT_Done_Face(face);
        if (lib) FT_Done_FreeType(lib);
    }
    void setSize(int px) {
        FT_Set_Pixel_Sizes(face, 0, FT_UInt(px));
        // Cached advances hold for one size only; -1 marks a byte not measured yet. The array
        // starts as zeros, which count as measured, so setSize() has to come before width().
        advances.fill(-1);
    }
    // Advance width of a string in pixels at the current size.
    int width(const std::string& s) {
        long w = 0;
        for (unsigned char c : s) {
            // A glyph that fails to load counts as zero wide, which matches drawText(), where it
            // is skipped without moving the pen.
            if (advances[c] < 0) advances[c] = FT_Load_Char(face, c, FT_LOAD_DEFAULT) == 0 ? face->glyph->advance.x : 0;
            w += advances[c];
        }
        // Advances are in 1/64 pixel and are summed before rounding up, so 130 units become 3
        // pixels.
        return int((w + 63) >> 6);
    }
    std::array<long, 256> advances{};
    int lineHeight() { return int((face->size->metrics.height + 63) >> 6); }
};

// The name split into `lines` lines so the widest one is as narrow as possible; breaks after
// '_', '-', '/', '.' or a space are preferred, anywhere else if need be.
std::vector<std::string> split(Font& font, const std::string& s, int lines) {
    if (lines == 1 || s.size() < size_t(lines)) return {s};
    // Looks at the character before the cut, so a separator stays at the end of its line.
    auto isBreak = [&](size_t i) { return std::strchr("_-/. ", s[i - 1]) != nullptr; };
    std::vector<std::string> best;
    double bestScore = 1e18;
    // Scores one set of cuts by its widest line, times 1.25 for each cut that does not follow a
    // separator; the lowest score wins. A mid-word split 100 wide scores 125 and so loses to a
    // separator split 120 wide.
    auto consider = [&](std::vector<size_t> cuts) {
        std::vector<std::string> parts;
        size_t prev = 0;
        double penalty = 1;
        for (size_t c : cuts) {
            parts.push_back(s.substr(prev, c - prev));
            if (!isBreak(c)) penalty *= 1.25;
            prev = c;
        }
        parts.push_back(s.substr(prev));
        int widest = 0;
        for (auto& p : parts) widest = std::max(widest, font.width(p));
        if (widest * penalty < bestScore) bestScore = widest * penalty, best = parts;
    };
    // Cuts run from 1 to size - 1 and j starts after i, so no line is ever empty. Three lines try
    // every pair of cuts: 171 for a 20-character name.
    for (size_t i = 1; i < s.size(); ++i) {
        if (lines == 2) consider({i});
        else
            for (size_t j = i + 1; j < s.size(); ++j) consider({i, j});
    }
    return best;
}

void drawText(Font& font, Canvas& cv, const std::string& name, uint8_t tr, uint8_t tg, uint8_t tb) {
    const int pad = 4, availW = cv.w - 2 * pad, availH = cv.h - 2 * pad;
    // With the padding taken off, a box under 12 pixels on either side gets no text.
    if (availW < 4 || availH < 4) return;
    // Pick the line count and size that give the largest text.
    const int ref = 100;
    font.setSize(ref);
    std::vector<std::string> bestLines;
    int bestSize = 0;
    for (int n = 1; n <= 3; ++n) {
        auto lines = split(font, name, n);
        int widest = 1;
        for (auto& l : lines) widest = std::max(widest, font.width(l));
        int size = int(std::min(double(availW) * ref / widest, double(availH) * ref / (font.lineHeight() * int(lines.size()))));
        // Caps the text at a fifth of the box height, but never below 12: 20 for a box 100 high,
        // 12 for one 40 high.
        size = std::min(size, std::max(12, cv.h / 5));
        // More lines must earn their place with text over 15% larger: after size 10, 11 is not
        // enough and 12 is. The empty test makes sure one line is recorded first, even at size 0.
        if (size > bestSize * 1.15 || bestLines.empty()) bestSize = size, bestLines = lines;
    }
    int size = bestSize;
    // Hinting and rounding keep widths from scaling exactly, so the estimate is measured again at
    // its real size and lowered until it fits. Below 5 pixels the name is left out.
    for (; size >= 5; --size) {
        font.setSize(size);
        int widest = 0;
        for (auto& l : bestLines) widest = std::max(widest, font.width(l));
        if (widest <= availW && font.lineHeight() * int(bestLines.size()) <= availH) break;
    }
    if (size < 5) return;
    font.setSize(size);
    const int lh = font.lineHeight();
    const int ascender = int(font.face->size->metrics.ascender >> 6);
    int y0 = (cv.h - lh * int(bestLines.size())) / 2;
    for (size_t li = 0; li < bestLines.size(); ++li) {
        const std::string& line = bestLines[li];
        int penX = (cv.w - font.width(line)) / 2;
        int baseline = y0 + int(li) * lh + ascender;
        for (unsigned char c : line) {
            if (FT_Load_Char(font.face, c, FT_LOAD_RENDER) != 0) continue;
            FT_GlyphSlot g = font.face->glyph;
            const FT_Bitmap& bm = g->bitmap;
            for (unsigned row = 0; row < bm.rows; ++row)
                for (unsigned col = 0; col < bm.width; ++col) {
                    // bitmap_top counts upward from the baseline while canvas rows run downward,
                    // hence the subtraction.
                    int x = penX + g->bitmap_left + int(col), y = baseline - g->bitmap_top + int(row);
                    // Keeps glyphs off the border, and also keeps at() within the buffer.
                    if (x < 2 || y < 2 || x >= cv.w - 2 || y >= cv.h - 2) continue;
                    unsigned a = bm.buffer[row * unsigned(bm.pitch) + col];
                    uint8_t* p = cv.at(x, y);
                    // Blends by glyph coverage: 0 keeps the box colour, 255 gives the text colour.
                    // Alpha stays at 255.
                    p[0] = uint8_t((p[0] * (255 - a) + tr * a) / 255);
                    p[1] = uint8_t((p[1] * (255 - a) + tg * a) / 255);
                    p[2] = uint8_t((p[2] * (255 - a) + tb * a) / 255);
                }
            penX += int(g->advance.x >> 6);
        }
    }
}

// Output --------------------------------------------------------------------------------------

bool writePNG(const fs::path& path, Canvas& cv) {
    std::error_code ec;
    // A failure here is not reported by itself; it shows when the write below cannot create its
    // file.
    fs::create_directories(path.parent_path(), ec);
    // Written beside the target and then renamed, so a failed write leaves no partial picture
    // under the final name.
    fs::path tmp = path;
    tmp += ".tmp";
    png_image img;
    // libpng's simplified API needs the structure zeroed and its version set before use.
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = png_uint_32(cv.w);
    img.height = png_uint_32(cv.h);
    img.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&img, tmp.c_str(), 0, cv.px.data(), 0, nullptr)) {
        std::fprintf(stderr, "make_placeholders: cannot write %s: %s\n", tmp.c_str(), img.message);
        fs::remove(tmp, ec);
        return false;
    }
    fs::rename(tmp, path, ec);
    if (ec) {
        std::fprintf(stderr, "make_placeholders: cannot write %s: %s\n", path.c_str(), ec.message().c_str());
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

// Resizes and repaints the whole canvas, so one canvas can serve entry after entry. Without a font
// the box is still complete, just unnamed.
void drawBox(Font& font, const Entry& e, Canvas& cv) {
    cv.w = e.width;
    cv.h = e.height;
    // Filling with 255 makes every pixel opaque; the loop below sets only the colour channels.
    cv.px.assign(size_t(cv.w) * cv.h * 4, 255);
    const uint8_t br = uint8_t(e.r * 6 / 10), bg = uint8_t(e.g * 6 / 10), bb = uint8_t(e.b * 6 / 10);
    for (int y = 0; y < cv.h; ++y)
        for (int x = 0; x < cv.w; ++x) {
            bool border = x < 2 || y < 2 || x >= cv.w - 2 || y >= cv.h - 2;
            uint8_t* p = cv.at(x, y);
            p[0] = border ? br : e.r;
            p[1] = border ? bg : e.g;
            p[2] = border ? bb : e.b;
        }
    if (!font.ok) return;
    const double luma = 0.299 * e.r + 0.587 * e.g + 0.114 * e.b;
    // Black text on light boxes, white on dark: pure green has a luma near 150 and gets black,
    // pure red near 76 and gets white.
    const uint8_t t = luma > 140 ? 0 : 255;
    drawText(font, cv, e.file, t, t, t);
}

}  // namespace

// Reads the whole table before drawing, so one run reports every bad line and a bad table writes
// no pictures. Returns 2 for wrong usage, 1 for a table or write failure.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_placeholders <art.tsv> <outdir>\n");
        return 2;
    }
    const fs::path table = argv[1], outDir = argv[2];
    const fs::path sourceDir = table.parent_path();
    std::ifstream in(table);
    if (!in) {
        std::fprintf(stderr, "make_placeholders: cannot read %s\n", table.c_str());
        return 1;
    }
    std::vector<Entry> entries;
    std::string line;
    bool bad = false;
    for (int lineNo = 1; std::getline(in, line); ++lineNo) {
        std::string t = trim(line);
        if (t.empty() || t[0] == '#') continue;
        std::vector<std::string> f;
        std::stringstream ss(t);
        // Empty fields are dropped, so several tabs in a row may be used to line up columns.
        for (std::string part; std::getline(ss, part, '\t');)
            if (!trim(part).empty()) f.push_back(trim(part));
        Entry e;
        // The field count is tested first because the later tests index f[0] to f[3].
        if (f.size() != 4 || !safeName(f[0]) || !parseInt(f[1], e.width) || !parseInt(f[2], e.height) ||
            e.width < 1 || e.height < 1 || e.width > kMaxSide || e.height > kMaxSide || !parseColor(f[3], e)) {
            std::fprintf(stderr, "%s:%d: expected file.png<TAB>width<TAB>height<TAB>#rrggbb, got \"%s\"\n",
                         table.c_str(), lineNo, t.c_str());
            bad = true;
            continue;
        }
        e.file = f[0];
        entries.push_back(e);
    }
    if (bad) return 1;

    Font font;
    Canvas cv{0, 0, {}};
    int written = 0, kept = 0;
    for (const Entry& e : entries) {
        std::error_code ec;
        if (fs::exists(sourceDir / e.file, ec)) {
            ++kept;  // real art
            continue;
        }
        drawBox(font, e, cv);
        // The first failed write ends the run; pictures already written stay.
        if (!writePNG(outDir / e.file, cv)) return 1;
        ++written;
    }
    std::printf("make_placeholders: %d placeholder pictures, %d real pictures kept\n", written, kept);
    return 0;
}
