// make_placeholders: draws the placeholder art named in a table.
//
//   make_placeholders <art.tsv> <outdir>
//
// Each line of the table is  file<TAB>width<TAB>height<TAB>#rrggbb<TAB>shape ; lines starting
// with '#' and blank lines are skipped. For each file a PNG of that size is written into outdir
// (sub folders created as needed), drawn by the picture's role in the colour given, with a
// darker edge:
//   box       a flat box (backgrounds, boards, boxes, buttons)
//   round     an ellipse filling the picture (plates, bowls, balls)
//   piece     a rounded food piece with a highlight
//   rim       a bowl's front edge: a U-shaped band along the bottom, its middle clear, so what
//             lies in the bowl shows
//   band      a bar with round ends (strips, cables, streams)
//   sticks    two thin rods from the upper right to tips meeting at the lower left
//   tool      a head over the lower 40 % (of a lying tool, the left 40 %) and a thin handle
//   overlay   flakes scattered over a clear ground, so what lies under shows
//   lamp_off, lamp_on   a dark lamp; a lit one with a glow
// and the file's name, small, so a maker can see which picture is which. Only the shape's own
// pixels are opaque; the rest is clear. A file that exists in the table's own folder is real art
// and is left alone. A malformed line stops the run with its line number, so a typo in the table
// fails the build.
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

enum class Shape { Box, Round, Piece, Rim, Band, Sticks, Tool, Overlay, LampOff, LampOn };

struct Entry {
    std::string file;
    int width = 0, height = 0;
    uint8_t r = 0, g = 0, b = 0;
    Shape shape = Shape::Box;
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

// The name, small (at most kNameSize pixels high, down to 6 when it doesn't fit), broken over up
// to three lines, centred in the box x0..x1, y0..y1 of the canvas. Over clear pixels the text
// itself is the picture.
constexpr int kNameSize = 13;

void drawText(Font& font, Canvas& cv, const std::string& name, uint8_t tr, uint8_t tg, uint8_t tb, int x0, int y0,
              int x1, int y1) {
    const int pad = 3, availW = x1 - x0 - 2 * pad, availH = y1 - y0 - 2 * pad;
    if (availW < 4 || availH < 4) return;
    std::vector<std::string> lines;
    int size = std::min(kNameSize, std::max(6, std::min(cv.w, cv.h) / 6));
    for (; size >= 6; --size) {
        font.setSize(size);
        bool fits = false;
        for (int n = 1; n <= 3 && !fits; ++n) {
            lines = split(font, name, n);
            int widest = 0;
            for (auto& l : lines) widest = std::max(widest, font.width(l));
            fits = widest <= availW && font.lineHeight() * int(lines.size()) <= availH;
        }
        if (fits) break;
    }
    if (size < 6) return;
    const int lh = font.lineHeight();
    const int ascender = int(font.face->size->metrics.ascender >> 6);
    const int top = y0 + (y1 - y0 - lh * int(lines.size())) / 2;
    for (size_t li = 0; li < lines.size(); ++li) {
        const std::string& line = lines[li];
        int penX = x0 + (x1 - x0 - font.width(line)) / 2;
        const int baseline = top + int(li) * lh + ascender;
        for (unsigned char c : line) {
            if (FT_Load_Char(font.face, c, FT_LOAD_RENDER) != 0) continue;
            FT_GlyphSlot g = font.face->glyph;
            const FT_Bitmap& bm = g->bitmap;
            for (unsigned row = 0; row < bm.rows; ++row)
                for (unsigned col = 0; col < bm.width; ++col) {
                    const int x = penX + g->bitmap_left + int(col), y = baseline - g->bitmap_top + int(row);
                    if (x < 2 || y < 2 || x >= cv.w - 2 || y >= cv.h - 2) continue;
                    const double a = bm.buffer[row * unsigned(bm.pitch) + col] / 255.0;
                    if (a <= 0) continue;
                    uint8_t* p = cv.at(x, y);
                    // Text over what is there: colour weighted by each one's own alpha.
                    const double below = p[3] / 255.0 * (1 - a), out = a + below;
                    p[0] = uint8_t((tr * a + p[0] * below) / out + 0.5);
                    p[1] = uint8_t((tg * a + p[1] * below) / out + 0.5);
                    p[2] = uint8_t((tb * a + p[2] * below) / out + 0.5);
                    p[3] = uint8_t(out * 255 + 0.5);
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


// Shapes ------------------------------------------------------------------------------------

struct ShapeName {
    const char* name;
    Shape shape;
};
constexpr ShapeName kShapes[] = {
    {"box", Shape::Box},         {"round", Shape::Round},     {"piece", Shape::Piece},
    {"rim", Shape::Rim},         {"band", Shape::Band},       {"sticks", Shape::Sticks},
    {"tool", Shape::Tool},       {"overlay", Shape::Overlay}, {"lamp_off", Shape::LampOff},
    {"lamp_on", Shape::LampOn},
};

bool parseShape(const std::string& s, Shape& out) {
    for (const ShapeName& n : kShapes)
        if (s == n.name) return out = n.shape, true;
    return false;
}

struct Rgb {
    uint8_t r, g, b;
};
Rgb scaled(Rgb c, double f) {
    auto ch = [f](uint8_t v) { return uint8_t(std::clamp(v * f, 0.0, 255.0)); };
    return {ch(c.r), ch(c.g), ch(c.b)};
}
Rgb mixed(Rgb a, Rgb b, double t) {
    auto ch = [t](uint8_t x, uint8_t y) { return uint8_t(x + (y - x) * t); };
    return {ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b)};
}

// What one sample point of a shape shows: a colour, or nothing (clear). Points are in pixels,
// x to the right and y down from the picture's upper-left corner.
struct Sample {
    bool opaque = false;
    Rgb c{0, 0, 0};
    double alpha = 1;
};

double segmentDistance(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0, 1.0) : 0;
    return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

// Cheap hash of a grid cell, 0 to 1, for the overlay's scattered flakes.
double cellNoise(int x, int y, int salt) {
    uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(salt) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return (h & 0xffff) / 65535.0;
}

struct ShapeDrawer {
    Shape shape;
    double w, h;
    Rgb fill, border, light;
    double edge;  // border thickness in pixels

    // The rim's band: the lower half of an ellipse spanning the picture, centred on its top edge,
    // less a smaller one, so the bowl's front edge is drawn and its middle left clear.
    double rimThickness() const { return std::max(5.0, std::min(w, h) * 0.24); }
    double stickThickness() const { return std::clamp(std::min(w, h) * 0.12, 4.0, 11.0); }

    Sample at(double x, double y) const {
        const double cx = w / 2, cy = h / 2, rx = w / 2, ry = h / 2;
        const double minR = std::min(rx, ry);
        Sample s;
        auto solid = [&](Rgb c) { s.opaque = true, s.c = c; };
        switch (shape) {
            case Shape::Box:
                solid(x < 2 || y < 2 || x >= w - 2 || y >= h - 2 ? border : fill);
                break;
            case Shape::Round:
            case Shape::LampOff: {
                const double r = std::hypot((x - cx) / rx, (y - cy) / ry);
                if (r > 1) break;
                if (r > 1 - edge / minR) solid(border);
                else if (shape == Shape::LampOff && r < 0.35) solid(scaled(fill, 0.75));
                else solid(fill);
                break;
            }
            case Shape::LampOn: {
                const double r = std::hypot((x - cx) / rx, (y - cy) / ry);
                if (r > 1) break;
                if (r > 0.72) {  // the glow around the lit lamp
                    solid(light);
                    s.alpha = 0.35 + 0.65 * (1 - r) / 0.28;
                } else if (r < 0.3) solid({255, 255, 235});
                else solid(mixed(fill, {255, 255, 255}, 0.25 * (0.72 - r) / 0.42));
                break;
            }
            case Shape::Piece: {
                const double u = std::abs(x - cx) / rx, v = std::abs(y - cy) / ry;
                const double r3 = u * u * u + v * v * v, inner = 1 - edge / minR;
                if (r3 > 1) break;
                if (r3 > inner * inner * inner) solid(border);
                else if (std::hypot((x - cx * 0.75) / rx, (y - cy * 0.6) / ry) < 0.22) solid(light);
                else solid(fill);
                break;
            }
            case Shape::Rim: {
                const double t = rimThickness();
                const double outer = std::hypot((x - cx) / rx, y / h);
                const double inner = std::hypot((x - cx) / std::max(1.0, rx - t), y / std::max(1.0, h - t));
                if (outer > 1 || inner < 1) break;
                solid(outer > 1 - edge / std::min(rx, h) ? border : fill);
                break;
            }
            case Shape::Band: {
                const double rad = std::min(w, h) / 2;
                const double qx = std::clamp(x, rad, w - rad), qy = std::clamp(y, rad, h - rad);
                const double d = std::hypot(x - qx, y - qy);
                if (d > rad) break;
                solid(d > rad - edge ? border : fill);
                break;
            }
            case Shape::Sticks: {
                // Two rods from the upper right to tips that meet at the lower left.
                const double t = stickThickness();
                const double d1 = segmentDistance(x, y, w - t * 0.6, t * 0.6, t * 0.6, h - t * 0.6);
                const double d2 = segmentDistance(x, y, w - t * 0.6 - std::min(w, h) * 0.3, t * 0.6,
                                                  t * 1.4, h - t * 0.6);
                const double d = std::min(d1, d2);
                if (d > t / 2) break;
                solid(d > t / 2 - 1.2 ? border : fill);
                break;
            }
            case Shape::Tool: {
                // A head over the first 40 % of the long side (the bottom of a standing tool, the
                // left end of a lying one) and a thin handle for the rest.
                const bool standing = h >= w;
                const double along = standing ? h - y : x, across = standing ? x - cx : y - cy;
                const double len = standing ? h : w, side = standing ? w : h;
                const double headLen = len * 0.4;
                const double hr = std::hypot((along - headLen / 2) / (headLen / 2), across / (side / 2));
                if (hr <= 1) {
                    solid(hr > 1 - edge / std::min(headLen / 2, side / 2) ? border : fill);
                    break;
                }
                const double handle = std::max(3.0, side * 0.22);
                if (along > headLen * 0.5 && along < len - 1 && std::abs(across) <= handle / 2)
                    solid(std::abs(across) > handle / 2 - 1.2 ? border : scaled(fill, 0.85));
                break;
            }
            case Shape::Overlay: {
                // Flakes scattered over a clear ground, so what lies under shows between them.
                const double cell = std::clamp(std::min(w, h) / 5, 6.0, 18.0);
                const int gx = int(x / cell), gy = int(y / cell);
                for (int oy = -1; oy <= 1 && !s.opaque; ++oy)
                    for (int ox = -1; ox <= 1 && !s.opaque; ++ox) {
                        const int nx = gx + ox, ny = gy + oy;
                        if (cellNoise(nx, ny, 1) > 0.45) continue;
                        const double fx = (nx + 0.2 + 0.6 * cellNoise(nx, ny, 2)) * cell;
                        const double fy = (ny + 0.2 + 0.6 * cellNoise(nx, ny, 3)) * cell;
                        const double fr = cell * (0.26 + 0.14 * cellNoise(nx, ny, 4));
                        if (fx < fr || fy < fr || fx > w - fr || fy > h - fr) continue;
                        const double d = std::hypot(x - fx, y - fy);
                        if (d <= fr) solid(d > fr - 1.2 ? border : fill);
                    }
                break;
            }
        }
        return s;
    }

    // Where the name goes: the middle of a filled shape, the bottom band of the rest.
    void textBox(int& x0, int& y0, int& x1, int& y1) const {
        x0 = 0, y0 = 0, x1 = int(w), y1 = int(h);
        switch (shape) {
            case Shape::Rim: y0 = int(h - rimThickness()); break;
            case Shape::Sticks:
            case Shape::Tool:
            case Shape::Overlay: y0 = int(h * 0.75); break;
            case Shape::Round:
            case Shape::Piece:
            case Shape::LampOff:
            case Shape::LampOn:
                x0 = int(w * 0.15), x1 = int(w * 0.85), y0 = int(h * 0.15), y1 = int(h * 0.85);
                break;
            default: break;
        }
    }
};

void drawShape(Font& font, const Entry& e, Canvas& cv) {
    cv.w = e.width;
    cv.h = e.height;
    cv.px.assign(size_t(cv.w) * cv.h * 4, 0);
    const Rgb fill{e.r, e.g, e.b};
    ShapeDrawer d{e.shape, double(cv.w), double(cv.h), fill, scaled(fill, 0.6), mixed(fill, {255, 255, 255}, 0.45),
                  std::clamp(std::min(cv.w, cv.h) * 0.05, 1.5, 4.0)};
    // A box is drawn pixel for pixel; the other shapes take 3 x 3 samples a pixel where the
    // pixel's corners differ, for smooth edges.
    auto same = [](const Sample& a, const Sample& b) {
        return a.opaque == b.opaque && (!a.opaque || (a.c.r == b.c.r && a.c.g == b.c.g && a.c.b == b.c.b && a.alpha == b.alpha));
    };
    for (int y = 0; y < cv.h; ++y)
        for (int x = 0; x < cv.w; ++x) {
            int n = 1;
            if (e.shape != Shape::Box) {
                const Sample c = d.at(x, y);
                if (!same(c, d.at(x + 1, y)) || !same(c, d.at(x, y + 1)) || !same(c, d.at(x + 1, y + 1))) n = 3;
            }
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < n; ++sy)
                for (int sx = 0; sx < n; ++sx) {
                    const Sample s = d.at(x + (sx + 0.5) / n, y + (sy + 0.5) / n);
                    if (!s.opaque) continue;
                    r += s.c.r * s.alpha, g += s.c.g * s.alpha, b += s.c.b * s.alpha, a += s.alpha;
                }
            uint8_t* p = cv.at(x, y);
            if (a <= 0) continue;
            p[0] = uint8_t(r / a + 0.5), p[1] = uint8_t(g / a + 0.5), p[2] = uint8_t(b / a + 0.5);
            p[3] = uint8_t(255 * a / (n * n) + 0.5);
        }
    if (!font.ok) return;
    const double luma = 0.299 * e.r + 0.587 * e.g + 0.114 * e.b;
    const uint8_t t = luma > 140 ? 0 : 255;
    int x0, y0, x1, y1;
    d.textBox(x0, y0, x1, y1);
    drawText(font, cv, e.file, t, t, t, x0, y0, x1, y1);
}

}  // namespace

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
        for (std::string part; std::getline(ss, part, '\t');)
            if (!trim(part).empty()) f.push_back(trim(part));
        Entry e;
        if (f.size() != 5 || !safeName(f[0]) || !parseInt(f[1], e.width) || !parseInt(f[2], e.height) ||
            e.width < 1 || e.height < 1 || e.width > kMaxSide || e.height > kMaxSide || !parseColor(f[3], e) ||
            !parseShape(f[4], e.shape)) {
            std::fprintf(stderr, "%s:%d: expected file.png<TAB>width<TAB>height<TAB>#rrggbb<TAB>shape, got \"%s\"\n",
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
        drawShape(font, e, cv);
        if (!writePNG(outDir / e.file, cv)) return 1;
        ++written;
    }
    std::printf("make_placeholders: %d placeholder pictures, %d real pictures kept\n", written, kept);
    return 0;
}
