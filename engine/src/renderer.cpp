#include <engine/log.h>
#include <engine/renderer.h>
#include <engine/texture.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace engine {

namespace {

// 16-bit indices address 65536 vertices: one draw call covers at most this many quads, and
// longer runs are drawn in slices with the vertex pointers moved along.
constexpr uint32_t kQuadsPerSlice = 65536 / 4;

// The same numbers are bound to the attribute names before linking in initGL(), so flush() can set
// vertex pointers without querying locations.
constexpr GLuint kPosition = 0, kTexCoord = 1, kColor = 2;
// Quads are uploaded as raw bytes and read as a plain array of vertices: a quad is 80 bytes, and
// vertex k of quad i starts at byte i * 80 + k * 20. Padding would break these offsets, and also
// the reading of a quad's four corners as an array from q.bl.
static_assert(sizeof(Vertex) == 20 && sizeof(Quad) == 4 * sizeof(Vertex), "vertex layout is packed");

// GL takes offsets into the bound buffer as pointers.
const void* bufferOffset(size_t bytes) { return reinterpret_cast<const void*>(uintptr_t(bytes)); }

// Two programs from one source: the tinted one (TINTED defined) multiplies the texture by the
// vertex colour; the plain one, for runs whose vertices are all opaque white (a fill saving, see
// renderer.h), leaves that out.
const char* kVertexShader = R"(
attribute vec2 a_position;
attribute vec2 a_texCoord;
uniform vec4 u_projection;
varying vec2 v_texCoord;
#ifdef TINTED
attribute vec4 a_color;
varying lowp vec4 v_color;
#endif
void main() {
    gl_Position = vec4(a_position * u_projection.xy + u_projection.zw, 0.0, 1.0);
    v_texCoord = a_texCoord;
#ifdef TINTED
    v_color = a_color;
#endif
}
)";

const char* kFragmentShader = R"(
precision mediump float;
uniform sampler2D u_texture;
varying vec2 v_texCoord;
#ifdef TINTED
varying lowp vec4 v_color;
#endif
void main() {
#ifdef TINTED
    gl_FragColor = texture2D(u_texture, v_texCoord) * v_color;
#else
    gl_FragColor = texture2D(u_texture, v_texCoord);
#endif
}
)";

GLuint compile(GLenum type, const char* src, bool tinted) {
    GLuint s = glCreateShader(type);
    if (!s) return 0;
    const char* parts[2] = {tinted ? "#define TINTED\n" : "", src};
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char info[512] = {};
        glGetShaderInfoLog(s, sizeof info, nullptr, info);
        log("Renderer: shader does not compile: %s", info);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Compiles and links a program with the renderer's attribute slots; 0 on failure (logged).
// Sets the texture unit once: it never changes.
GLuint link(bool tinted) {
    GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader, tinted);
    GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentShader, tinted);
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        if (!vs && !fs) log("Renderer: no usable OpenGL ES context");
        return 0;
    }
    GLuint prog = glCreateProgram();
    glAttachShader(prog, vs);
    glAttachShader(prog, fs);
    glBindAttribLocation(prog, kPosition, "a_position");
    glBindAttribLocation(prog, kTexCoord, "a_texCoord");
    glBindAttribLocation(prog, kColor, "a_color");
    glLinkProgram(prog);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(prog, GL_LINK_STATUS, &ok);
    if (!ok) {
        char info[512] = {};
        glGetProgramInfoLog(prog, sizeof info, nullptr, info);
        log("Renderer: shader program does not link: %s", info);
        glDeleteProgram(prog);
        return 0;
    }
    glUseProgram(prog);
    glUniform1i(glGetUniformLocation(prog, "u_texture"), 0);
    return prog;
}

constexpr uint32_t kOpaqueWhite = 0xffffffffu;

// True when some vertex is not opaque white: it needs the tinted program.
bool tinted(const Vertex* v, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        uint32_t c;
        std::memcpy(&c, &v[i].color, sizeof c);
        if (c != kOpaqueWhite) return true;
    }
    return false;
}

// The cells of a grid (gw x gh, corners bl, br, tl, tr given in cell units) that a quad may
// draw into, row by row: for each row its corners span, the columns that its two triangles'
// outline reaches within the row (each edge cut to the row), widened by `pad` cells against
// rounding. An edge so flat that cutting it would be imprecise counts whole. Rows and columns
// beyond the grid fall to its edge cells. Fills span[row - first] with the first and last
// column and returns the rows as {first, last}.
struct RowSpans {
    int first, last;
};
RowSpans cellSpans(const float (&x)[4], const float (&y)[4], int gw, int gh, float pad, int (*span)[2]) {
    const float top = float(gh - 1), right = float(gw - 1);
    const float y0 = std::min(std::min(y[0], y[1]), std::min(y[2], y[3]));
    const float y1 = std::max(std::max(y[0], y[1]), std::max(y[2], y[3]));
    const RowSpans rows{int(std::clamp(std::floor(y0 - pad), 0.0f, top)), int(std::clamp(std::floor(y1 + pad), 0.0f, top))};
    // The triangles are (bl, br, tl) and (tl, br, tr): five edges between them.
    constexpr int kEdges[5][2] = {{0, 1}, {1, 2}, {2, 0}, {1, 3}, {3, 2}};
    struct Edge {
        float ax, ay, dx, dy, inv, lowY, highY;
        bool whole;
    } edges[5];
    for (int e = 0; e < 5; ++e) {
        Edge& E = edges[e];
        const int i = kEdges[e][0], j = kEdges[e][1];
        E = {x[i], y[i], x[j] - x[i], y[j] - y[i], 0, std::min(y[i], y[j]), std::max(y[i], y[j]), false};
        E.whole = !(std::fabs(E.dx) < 512 * std::fabs(E.dy));
        if (!E.whole) E.inv = 1 / E.dy;
    }
    for (int r = rows.first; r <= rows.last; ++r) {
        const float lo = (r == 0 ? -INFINITY : float(r)) - pad, hi = (r == gh - 1 ? INFINITY : float(r + 1)) + pad;
        float xmin = INFINITY, xmax = -INFINITY;
        for (const Edge& E : edges) {
            if (E.highY < lo || E.lowY > hi) continue;
            float t0 = 0, t1 = 1;
            if (!E.whole) {
                const float tl = (std::max(lo, E.lowY) - E.ay) * E.inv, th = (std::min(hi, E.highY) - E.ay) * E.inv;
                t0 = std::clamp(std::min(tl, th), 0.0f, 1.0f);
                t1 = std::clamp(std::max(tl, th), 0.0f, 1.0f);
            }
            const float xa = E.ax + E.dx * t0, xb = E.ax + E.dx * t1;
            xmin = std::min(xmin, std::min(xa, xb));
            xmax = std::max(xmax, std::max(xa, xb));
        }
        if (!(xmin <= xmax)) xmin = -INFINITY, xmax = INFINITY;  // not met (NaN): the whole row
        span[r - rows.first][0] = int(std::clamp(std::floor(xmin - pad), 0.0f, right));
        span[r - rows.first][1] = int(std::clamp(std::floor(xmax + pad), 0.0f, right));
    }
    return rows;
}

// Replaces what lies under it: drawn without blending when the fill savings are on.
constexpr BlendFunc kReplace{GL_ONE, GL_ZERO};

}  // namespace

Renderer::Renderer() = default;

Renderer::~Renderer() {
    for (const Program& p : programs_)
        if (p.id) glDeleteProgram(p.id);
    GLuint buffers[4] = {vbo_, ibo_, meshVbo_, meshIbo_};
    if (vbo_ || ibo_) glDeleteBuffers(4, buffers);
    if (whiteTexture_) {
        GLuint t = whiteTexture_;
        glDeleteTextures(1, &t);
    }
}

bool Renderer::initGL() {
    if (program_) return true;
    GLuint tintedProgram = link(true);
    if (!tintedProgram) return false;
    GLuint plainProgram = link(false);
    if (!plainProgram) {
        glDeleteProgram(tintedProgram);
        return false;
    }
    program_ = tintedProgram;
    programs_[0] = {plainProgram, glGetUniformLocation(plainProgram, "u_projection")};
    programs_[1] = {tintedProgram, glGetUniformLocation(tintedProgram, "u_projection")};

    GLuint buffers[4] = {};
    glGenBuffers(4, buffers);
    vbo_ = buffers[0];
    ibo_ = buffers[1];
    meshVbo_ = buffers[2];
    meshIbo_ = buffers[3];
    std::vector<uint16_t> indices(size_t(kQuadsPerSlice) * 6);
    for (uint32_t i = 0; i < kQuadsPerSlice; ++i) {
        auto v = uint16_t(i * 4);  // bl, br, tl, tr
        uint16_t* p = &indices[size_t(i) * 6];
        p[0] = v; p[1] = uint16_t(v + 1); p[2] = uint16_t(v + 2);
        p[3] = uint16_t(v + 2); p[4] = uint16_t(v + 1); p[5] = uint16_t(v + 3);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint16_t)), indices.data(), GL_STATIC_DRAW);

    GLuint white = 0;
    const uint8_t px[4] = {255, 255, 255, 255};
    glGenTextures(1, &white);
    glBindTexture(GL_TEXTURE_2D, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    whiteTexture_ = white;

    // Until told otherwise, one point per pixel of the current viewport.
    GLint vp[4] = {};
    glGetIntegerv(GL_VIEWPORT, vp);
    if (vp[2] > 0 && vp[3] > 0) setViewport(vp[2], vp[3], {float(vp[2]), float(vp[3])});
    return true;
}

// The flush comes first so that quads queued for the old viewport are drawn with the old
// projection. The sizes are stored even without a GL program, because clips and the cover test
// convert points to pixels with them.
void Renderer::setViewport(int widthPx, int heightPx, Size points) {
    flush();
    viewPoints_ = points;
    viewportW_ = widthPx;
    viewportH_ = heightPx;
    if (program_) glViewport(0, 0, widthPx, heightPx);
    // Maps 0 to -1 and the full size to +1: for 480 points, 480 * (2 / 480) - 1 = 1. A size that
    // is not positive gives scale 0 instead of a division by zero.
    projection_[0] = points.width > 0 ? 2.0f / points.width : 0;
    projection_[1] = points.height > 0 ? 2.0f / points.height : 0;
    projection_[2] = -1;
    projection_[3] = -1;
}

// Queued runs had their blend chosen under the old setting, so they are drawn before it changes.
void Renderer::setFillOptimizations(bool on) {
    flush();
    optimizeFill_ = on;
}

// blendEnabled_ mirrors the GL switch to avoid redundant calls. That holds because flush() sets
// both together before the first call and leaves blending enabled at its end.
void Renderer::applyBlend(BlendFunc b) {
    const bool on = !(optimizeFill_ && b == kReplace);
    if (on != blendEnabled_) {
        if (on) glEnable(GL_BLEND);
        else glDisable(GL_BLEND);
        blendEnabled_ = on;
    }
    if (!on) return;
    // The alpha channel gets its own factors so that drawing over an opaque target keeps it
    // opaque: source alpha 0.5 over destination alpha 1 gives 0.5 * 1 + 1 * 0.5 = 1. With the
    // colour factors it would be 0.5 * 0.5 + 0.5 = 0.75.
    if (b == BlendFunc::normal())
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    else
        glBlendFunc(b.src, b.dst);
}

// The default blend of an opaque texture with opaque vertices gives src * 1 + dst * 0 in all
// four channels: the same pixels as no blending.
BlendFunc Renderer::effectiveBlend(BlendFunc blend, Texture2D* texture, const Vertex* vertices, size_t count) {
    if (!optimizeFill_ || !(blend == BlendFunc::normal())) return blend;
    // A null texture passes as opaque because the callers draw it with the white texture.
    if (texture && !texture->isOpaque()) return blend;
    // One corner below 255 is enough to keep blending, since interpolation spreads its alpha
    // across the surface.
    for (size_t i = 0; i < count; ++i)
        if (vertices[i].color.a != 255) return blend;
    return kReplace;
}

void Renderer::addQuad(const Quad& q, Texture2D* texture, BlendFunc blend, float globalZ) {
    uint32_t tex = texture && texture->getName() ? texture->getName() : whiteTexture_;
    blend = effectiveBlend(blend, texture, &q.bl, 4);
    if (globalZ != globalZ) globalZ = 0;  // NaN would break the ordering
    const uint32_t clip = clipStack_.empty() ? 0 : clipStack_.back();
    if (commands_.empty()) {
        commands_.push_back({tex, blend, globalZ, 0, 0, clip});
    } else {
        Command& last = commands_.back();
        if (last.mesh || last.texture != tex || !(last.blend == blend) || last.globalZ != globalZ || last.clip != clip) {
            if (globalZ < last.globalZ) needsSort_ = true;
            commands_.push_back({tex, blend, globalZ, uint32_t(quads_.size()), 0, clip});
        }
    }
    Command& run = commands_.back();
    ++run.quadCount;
    run.tinted = run.tinted || tinted(&q.bl, 4);
    quads_.push_back(q);
}

void Renderer::addTriangles(const Vertex* vertices, size_t vertexCount, const uint16_t* indices, size_t indexCount,
                            Texture2D* texture, BlendFunc blend, float globalZ) {
    indexCount -= indexCount % 3;
    if (!vertices || !indices || vertexCount == 0 || indexCount == 0) return;
    if (vertexCount > 65536) {
        log("Renderer: a triangle list of %zu vertices is more than 16-bit indices address; not drawn", vertexCount);
        return;
    }
    for (size_t i = 0; i < indexCount; ++i)
        if (indices[i] >= vertexCount) {
            log("Renderer: a triangle list indexes vertex %u of %zu; not drawn", unsigned(indices[i]), vertexCount);
            return;
        }
    uint32_t tex = texture && texture->getName() ? texture->getName() : whiteTexture_;
    blend = effectiveBlend(blend, texture, vertices, vertexCount);
    if (globalZ != globalZ) globalZ = 0;
    const uint32_t clip = clipStack_.empty() ? 0 : clipStack_.back();
    Command* last = commands_.empty() ? nullptr : &commands_.back();
    if (last && last->globalZ > globalZ) needsSort_ = true;
    // Joins the previous list of the same state while one draw call can still address it.
    if (!last || !last->mesh || last->texture != tex || !(last->blend == blend) || last->globalZ != globalZ ||
        last->clip != clip || last->vertexCount + vertexCount > 65536) {
        Command c{tex, blend, globalZ, uint32_t(quads_.size()), 0, clip, true};
        c.firstVertex = uint32_t(meshVertices_.size());
        c.firstIndex = uint32_t(meshIndices_.size());
        commands_.push_back(c);
        last = &commands_.back();
    }
    const auto base = uint16_t(last->vertexCount);
    meshVertices_.insert(meshVertices_.end(), vertices, vertices + vertexCount);
    if (base == 0) {
        meshIndices_.insert(meshIndices_.end(), indices, indices + indexCount);
    } else {
        for (size_t i = 0; i < indexCount; ++i) meshIndices_.push_back(uint16_t(indices[i] + base));
    }
    last->vertexCount += uint32_t(vertexCount);
    last->indexCount += uint32_t(indexCount);
    last->tinted = last->tinted || tinted(vertices, vertexCount);
}

// Intersects the rectangle with the enclosing clip, so applying the innermost id alone is enough.
// Negative sizes are normalised first. An outer span of 0..100 and an inner one of 50..150 give
// 50..100.
void Renderer::pushClip(const Rect& world) {
    float x0 = std::min(world.minX(), world.maxX()), x1 = std::max(world.minX(), world.maxX());
    float y0 = std::min(world.minY(), world.maxY()), y1 = std::max(world.minY(), world.maxY());
    if (!clipStack_.empty()) {
        const Rect& outer = clipRects_[clipStack_.back() - 1];
        x0 = std::max(x0, outer.minX());
        y0 = std::max(y0, outer.minY());
        x1 = std::min(x1, outer.maxX());
        y1 = std::min(y1, outer.maxY());
    }
    if (!(x1 > x0)) x1 = x0;  // empty (or NaN): clips everything away
    if (!(y1 > y0)) y1 = y0;
    clipRects_.push_back(Rect(x0, y0, x1 - x0, y1 - y0));
    // The id is the size after the push, which makes the first one 1 and leaves 0 free for "no
    // clip".
    clipStack_.push_back(uint32_t(clipRects_.size()));
}

// Only the id is popped. The rectangle stays in clipRects_ because queued runs may still refer to
// it; flush() clears the list once no clip is open.
void Renderer::popClip() {
    if (clipStack_.empty()) {
        log("Renderer: popClip without pushClip");
        return;
    }
    clipStack_.pop_back();
}

// Swapping with a fresh Target saves the outer queue and leaves the working arrays empty in one
// step. Clips are saved too, so the outer ones do not cut what is drawn inside. Each call must be
// matched by popTarget().
void Renderer::pushTarget(uint32_t framebuffer, int widthPx, int heightPx, Size points) {
    Target t;
    t.quads.swap(quads_);
    t.commands.swap(commands_);
    t.meshVertices.swap(meshVertices_);
    t.meshIndices.swap(meshIndices_);
    t.clipRects.swap(clipRects_);
    t.clipStack.swap(clipStack_);
    t.needsSort = needsSort_;
    t.visitDepth = visitDepth_;
    t.viewPoints = viewPoints_;
    t.viewportW = viewportW_;
    t.viewportH = viewportH_;
    std::copy(projection_, projection_ + 4, t.projection);
    // The current binding is asked from GL rather than assumed to be 0, since on some platforms
    // the default surface is a framebuffer with its own name.
    GLint bound = 0;
    if (program_) glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    t.framebuffer = bound;
    targets_.push_back(std::move(t));
    needsSort_ = false;
    visitDepth_ = 0;
    if (program_) glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // Must follow the swaps: setViewport() flushes, and with the outer queue still in place its
    // quads would be drawn into the new framebuffer.
    setViewport(widthPx, heightPx, points);
}

void Renderer::popTarget() {
    if (targets_.empty()) {
        log("Renderer: popTarget without pushTarget");
        return;
    }
    // Draws the inner queue while its framebuffer, viewport and projection are still current.
    flush();
    Target& t = targets_.back();
    quads_.swap(t.quads);
    commands_.swap(t.commands);
    meshVertices_.swap(t.meshVertices);
    meshIndices_.swap(t.meshIndices);
    clipRects_.swap(t.clipRects);
    clipStack_.swap(t.clipStack);
    needsSort_ = t.needsSort;
    visitDepth_ = t.visitDepth;
    viewPoints_ = t.viewPoints;
    viewportW_ = t.viewportW;
    viewportH_ = t.viewportH;
    std::copy(t.projection, t.projection + 4, projection_);
    if (program_) {
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(t.framebuffer));
        // Set directly, not through setViewport(), which would flush the outer queue just
        // restored.
        glViewport(0, 0, viewportW_, viewportH_);
    }
    targets_.pop_back();
}

// Orders the runs by global z, keeping submission order among equal z, and lays their quads
// out in that order so neighbouring runs of the same state merge.
void Renderer::sortByGlobalZ() {
    std::stable_sort(commands_.begin(), commands_.end(),
                     [](const Command& a, const Command& b) { return a.globalZ < b.globalZ; });
    scratchQuads_.clear();
    scratchCommands_.clear();
    scratchQuads_.reserve(quads_.size());
    for (const Command& c : commands_) {
        auto first = uint32_t(scratchQuads_.size());
        if (c.mesh) {  // its vertices stay where they are
            scratchCommands_.push_back(c);
            scratchCommands_.back().firstQuad = first;
            continue;
        }
        scratchQuads_.insert(scratchQuads_.end(), quads_.begin() + c.firstQuad, quads_.begin() + c.firstQuad + c.quadCount);
        const Command* prev = scratchCommands_.empty() ? nullptr : &scratchCommands_.back();
        if (prev && !prev->mesh && prev->texture == c.texture && prev->blend == c.blend && prev->clip == c.clip) {
            scratchCommands_.back().quadCount += c.quadCount;
            scratchCommands_.back().tinted = prev->tinted || c.tinted;
        } else {
            scratchCommands_.push_back({c.texture, c.blend, c.globalZ, first, c.quadCount, c.clip});
            scratchCommands_.back().tinted = c.tinted;
        }
    }
    quads_.swap(scratchQuads_);
    commands_.swap(scratchCommands_);
    needsSort_ = false;
}

// Marks what a later quad drawn without blending covers whole (see renderer.h). Walks the queue
// from the last item drawn to the first, keeping the largest such quads met so far (in pixels
// whose centres they surely cover); an item whose pixels all lie under one of them is hidden.
// True when anything was hidden.
bool Renderer::hideCovered() {
    struct Cover {
        int x0, y0, x1, y1;  // pixel columns and rows, inclusive
        // Coordinates reach 2^24 either way, so an area can approach 2^50 and needs 64 bits.
        long long area() const { return (long long)(x1 - x0 + 1) * (y1 - y0 + 1); }
    };
    // A small fixed number bounds the cost, as each item may be compared with every cover.
    constexpr size_t kCovers = 8;
    Cover covers[kCovers];
    size_t coverCount = 0;
    const float sx = viewPoints_.width > 0 ? float(viewportW_) / viewPoints_.width : 1;
    const float sy = viewPoints_.height > 0 ? float(viewportH_) / viewPoints_.height : 1;
    // Converting a float beyond the int range is undefined, so values are limited first; up to
    // 2^24 a float still holds each integer exactly.
    auto clampPx = [](float v) { return std::clamp(v, -float(1 << 24), float(1 << 24)); };
    // The rasteriser snaps vertices to a sub-pixel grid: boxes are widened (touched) or narrowed
    // (covers) by more than its step.
    constexpr float kSnap = 1.0f / 64;
    // Pixels an item may touch: those whose centre (i + 0.5) lies within its box, edges included.
    auto touched = [&](float x0, float y0, float x1, float y1, Cover& out) {
        // At one pixel per point, a box from 0.5 to 9.5 touches pixels 0 to 9, because its edges
        // run through the centres of both. As a cover the same box counts only for 1 to 8. Erring
        // in opposite directions keeps a borderline pixel from being lost.
        out = {int(clampPx(std::ceil(x0 * sx - kSnap - 0.5f))), int(clampPx(std::ceil(y0 * sy - kSnap - 0.5f))),
               int(clampPx(std::floor(x1 * sx + kSnap - 0.5f))), int(clampPx(std::floor(y1 * sy + kSnap - 0.5f)))};
    };
    auto isCovered = [&](const Cover& t) {
        // One cover must contain the whole item; an item hidden only by two covers side by side is
        // still drawn.
        for (size_t k = 0; k < coverCount; ++k) {
            const Cover& c = covers[k];
            if (t.x0 >= c.x0 && t.x1 <= c.x1 && t.y0 >= c.y0 && t.y1 <= c.y1) return true;
        }
        return false;
    };
    hiddenQuad_.assign(quads_.size(), 0);
    bool any = false;
    for (size_t ci = commands_.size(); ci-- > 0;) {
        Command& c = commands_[ci];
        // A triangle list is judged by the bounding box of its vertices. It can be hidden, but
        // never becomes a cover, since its triangles need not fill that box.
        if (c.mesh) {
            float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
            for (uint32_t v = c.firstVertex, end = c.firstVertex + c.vertexCount; v < end; ++v) {
                x0 = std::min(x0, meshVertices_[v].x);
                x1 = std::max(x1, meshVertices_[v].x);
                y0 = std::min(y0, meshVertices_[v].y);
                y1 = std::max(y1, meshVertices_[v].y);
            }
            Cover t;
            touched(x0, y0, x1, y1, t);
            // Without usable coordinates the box keeps its inverted infinite start values, and
            // this test leaves the list unmarked.
            if (x0 <= x1 && y0 <= y1 && isCovered(t)) {
                c.hidden = true;
                any = true;
                ++stats_.hiddenQuads;
            }
            continue;
        }
        const bool replaces = c.blend == kReplace;
        for (uint32_t i = c.firstQuad + c.quadCount; i-- > c.firstQuad;) {
            const Quad& q = quads_[i];
            const float x0 = std::min(std::min(q.bl.x, q.br.x), std::min(q.tl.x, q.tr.x));
            const float x1 = std::max(std::max(q.bl.x, q.br.x), std::max(q.tl.x, q.tr.x));
            const float y0 = std::min(std::min(q.bl.y, q.br.y), std::min(q.tl.y, q.tr.y));
            const float y1 = std::max(std::max(q.bl.y, q.br.y), std::max(q.tl.y, q.tr.y));
            if (!(x0 <= x1 && y0 <= y1)) continue;  // NaN: left to the later checks
            Cover t;
            // The item's own clip is ignored, so the box can be larger than what is drawn. That
            // may miss a hidden item but cannot hide a visible one.
            touched(x0, y0, x1, y1, t);
            // Tested before the quad can become a cover itself, so it is compared only with items
            // drawn after it. A hidden quad adds no cover: the one over it already contains it.
            if (coverCount && isCovered(t)) {
                hiddenQuad_[i] = 1;
                any = true;
                ++stats_.hiddenQuads;
                continue;
            }
            // An axis-aligned quad that replaces what lies under it covers the pixels whose
            // centres lie strictly inside it, cut to its clip.
            const bool aligned = q.bl.x == q.tl.x && q.br.x == q.tr.x && q.bl.y == q.br.y && q.tl.y == q.tr.y;
            // Blended or rotated quads can be hidden but cannot hide others.
            if (!replaces || !aligned) continue;
            Cover cover{int(clampPx(std::floor(x0 * sx + kSnap - 0.5f) + 1)),
                        int(clampPx(std::floor(y0 * sy + kSnap - 0.5f) + 1)),
                        int(clampPx(std::ceil(x1 * sx - kSnap - 0.5f) - 1)),
                        int(clampPx(std::ceil(y1 * sy - kSnap - 0.5f) - 1))};
            if (c.clip) {
                const Rect& r = clipRects_[c.clip - 1];  // the scissor box, as applyClip sets it
                cover.x0 = std::max(cover.x0, int(clampPx(std::round(r.minX() * sx))));
                cover.y0 = std::max(cover.y0, int(clampPx(std::round(r.minY() * sy))));
                // The right and top edges of the scissor box are exclusive, hence the minus one: a
                // clip from 10 to 20 at scale 1 admits pixels 10 to 19.
                cover.x1 = std::min(cover.x1, int(clampPx(std::round(r.maxX() * sx))) - 1);
                cover.y1 = std::min(cover.y1, int(clampPx(std::round(r.maxY() * sy))) - 1);
            }
            // A very thin quad may surely cover no pixel centre at all.
            if (cover.x1 < cover.x0 || cover.y1 < cover.y0) continue;
            if (coverCount < kCovers) {
                covers[coverCount++] = cover;
            } else {
                // With all slots taken, the smallest cover gives way to a larger newcomer, since
                // larger ones are likelier to contain whole items.
                size_t smallest = 0;
                for (size_t k = 1; k < kCovers; ++k)
                    if (covers[k].area() < covers[smallest].area()) smallest = k;
                if (covers[smallest].area() < cover.area()) covers[smallest] = cover;
            }
        }
    }
    return any;
}

// Moves quads into earlier runs of the same texture and blend where that cannot change a pixel:
// a quad joins the latest run of its state unless a run queued after that one overlaps it.
// Overlap is judged on a coarse grid of cells (each cell remembers the latest run drawn into
// it; a quad takes the cells its shape reaches, row by row, a triangle list its box), so it
// errs on the safe side. Quads wholly outside the target are dropped, and so are the
// items hideCovered() marked, when withHidden.
void Renderer::regroup(bool withHidden) {
    constexpr float kCell = 8;
    constexpr uint32_t kCulled = ~0u;
    // Without a known target size nothing is dropped, and the grid spans a nominal screen.
    const bool known = viewPoints_.width > 0 && viewPoints_.height > 0;
    const float vw = known ? viewPoints_.width : 1024, vh = known ? viewPoints_.height : 1024;
    const float cullW = known ? vw : INFINITY, cullH = known ? vh : INFINITY;
    const float cullMin = known ? 0 : -INFINITY;
    const int gw = std::clamp(int(std::ceil(vw / kCell)), 1, 128), gh = std::clamp(int(std::ceil(vh / kCell)), 1, 128);
    const float sx = float(gw) / vw, sy = float(gh) / vh;
    grid_.assign(size_t(gw) * gh, 0);  // latest run touching the cell, plus one; 0 = none
    quadBatch_.resize(quads_.size());
    scratchCommands_.clear();
    lastBatchOfState_.clear();

    const float gx = float(gw - 1), gy = float(gh - 1);
    // A quad's cells are those of its corners' hull, widened by an eighth of a pixel (the
    // rasteriser snaps corners to a finer grid than that, and pixels are taken at their centres).
    const float pxPerCell = std::min(known ? float(viewportW_) / float(gw) : kCell, known ? float(viewportH_) / float(gh) : kCell);
    const float pad = pxPerCell > 0 ? 0.125f / pxPerCell : 0.125f;
    int span[128][2];
    for (const Command& c : commands_) {
        if (c.mesh) {
            if (withHidden && c.hidden) continue;
            // A triangle list keeps its place: it is a run of its own that later quads must not
            // be moved across where they overlap it.
            float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
            for (uint32_t v = c.firstVertex, end = c.firstVertex + c.vertexCount; v < end; ++v) {
                x0 = std::min(x0, meshVertices_[v].x);
                x1 = std::max(x1, meshVertices_[v].x);
                y0 = std::min(y0, meshVertices_[v].y);
                y1 = std::max(y1, meshVertices_[v].y);
            }
            if (!(x1 >= cullMin && y1 >= cullMin && x0 <= cullW && y0 <= cullH)) continue;
            scratchCommands_.push_back(c);
            scratchCommands_.back().quadCount = 0;
            const auto mark = uint32_t(scratchCommands_.size());
            const int cx0 = int(std::clamp(x0 * sx, 0.0f, gx)), cx1 = int(std::clamp(x1 * sx, 0.0f, gx));
            const int cy0 = int(std::clamp(y0 * sy, 0.0f, gy)), cy1 = int(std::clamp(y1 * sy, 0.0f, gy));
            for (int y = cy0; y <= cy1; ++y)
                for (int x = cx0; x <= cx1; ++x) grid_[size_t(y) * gw + x] = std::max(grid_[size_t(y) * gw + x], mark);
            continue;
        }
        const StateKey key{c.texture, (c.blend.src & 0xffffu) << 16 | (c.blend.dst & 0xffffu), c.clip};
        uint32_t& last = lastBatchOfState_.try_emplace(key, kCulled).first->second;
        for (uint32_t i = c.firstQuad, end = c.firstQuad + c.quadCount; i < end; ++i) {
            if (withHidden && hiddenQuad_[i]) {
                quadBatch_[i] = kCulled;
                continue;
            }
            const Quad& q = quads_[i];
            float x0 = std::min(std::min(q.bl.x, q.br.x), std::min(q.tl.x, q.tr.x));
            float x1 = std::max(std::max(q.bl.x, q.br.x), std::max(q.tl.x, q.tr.x));
            float y0 = std::min(std::min(q.bl.y, q.br.y), std::min(q.tl.y, q.tr.y));
            float y1 = std::max(std::max(q.bl.y, q.br.y), std::max(q.tl.y, q.tr.y));
            if (!(x1 >= cullMin && y1 >= cullMin && x0 <= cullW && y0 <= cullH)) {  // outside, or NaN
                quadBatch_[i] = kCulled;
                continue;
            }
            RowSpans rows;
            const bool aligned = (q.bl.x == q.tl.x && q.br.x == q.tr.x && q.bl.y == q.br.y && q.tl.y == q.tr.y) ||
                                 (q.bl.y == q.tl.y && q.br.y == q.tr.y && q.bl.x == q.br.x && q.tl.x == q.tr.x);
            if (!aligned && std::isfinite((x1 - x0) * sx) && std::isfinite((y1 - y0) * sy)) {
                const float cx[4] = {q.bl.x * sx, q.br.x * sx, q.tl.x * sx, q.tr.x * sx};
                const float cy[4] = {q.bl.y * sy, q.br.y * sy, q.tl.y * sy, q.tr.y * sy};
                rows = cellSpans(cx, cy, gw, gh, pad, span);
            } else {  // its box is its shape, or it lies far out: the box, cut to the grid
                rows = {int(std::clamp(y0 * sy, 0.0f, gy)), int(std::clamp(y1 * sy, 0.0f, gy))};
                for (int y = rows.first; y <= rows.last; ++y)
                    span[y - rows.first][0] = int(std::clamp(x0 * sx, 0.0f, gx)), span[y - rows.first][1] = int(std::clamp(x1 * sx, 0.0f, gx));
            }
            uint32_t blocker = 0;
            for (int y = rows.first; y <= rows.last; ++y)
                for (int x = span[y - rows.first][0]; x <= span[y - rows.first][1]; ++x)
                    blocker = std::max(blocker, grid_[size_t(y) * gw + x]);
            if (last == kCulled || last + 1 < blocker) {
                last = uint32_t(scratchCommands_.size());
                scratchCommands_.push_back({c.texture, c.blend, c.globalZ, 0, 0, c.clip});
            }
            Command& batch = scratchCommands_[last];
            ++batch.quadCount;
            batch.tinted = batch.tinted || (c.tinted && tinted(&q.bl, 4));
            quadBatch_[i] = last;
            const uint32_t mark = last + 1;
            for (int y = rows.first; y <= rows.last; ++y)
                for (int x = span[y - rows.first][0]; x <= span[y - rows.first][1]; ++x) {
                    uint32_t& cell = grid_[size_t(y) * gw + x];
                    cell = std::max(cell, mark);
                }
        }
    }

    uint32_t offset = 0;
    for (Command& b : scratchCommands_) {
        b.firstQuad = offset;
        offset += b.quadCount;
    }
    scratchQuads_.resize(offset);
    for (Command& b : scratchCommands_) b.quadCount = 0;
    for (size_t i = 0; i < quads_.size(); ++i) {
        uint32_t b = quadBatch_[i];
        if (b == kCulled) continue;
        Command& cmd = scratchCommands_[b];
        scratchQuads_[cmd.firstQuad + cmd.quadCount++] = quads_[i];
    }
    quads_.swap(scratchQuads_);
    commands_.swap(scratchCommands_);
}

void Renderer::flush() {
    if (commands_.empty()) return;
    auto reset = [this] {
        quads_.clear();
        commands_.clear();
        meshVertices_.clear();
        meshIndices_.clear();
        needsSort_ = false;
        if (clipStack_.empty()) clipRects_.clear();  // open clips keep their ids
    };
    if (!program_) {
        reset();
        return;
    }
    if (needsSort_) sortByGlobalZ();
    const bool hidden = optimizeFill_ && hideCovered();
    if (commands_.size() > 1 || hidden) regroup(hidden);
    if (commands_.empty()) {
        reset();
        return;
    }

    // The program (and its projection) is set as the first run needing it comes.
    const Program* program = nullptr;
    auto useProgram = [&](bool tinted) {
        Program& p = programs_[tinted ? 1 : 0];
        if (program == &p) return;
        program = &p;
        glUseProgram(p.id);
        if (!std::equal(projection_, projection_ + 4, p.projection)) {
            std::copy(projection_, projection_ + 4, p.projection);
            glUniform4fv(p.locProjection, 1, projection_);
        }
    };
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    blendEnabled_ = true;
    if (!meshVertices_.empty()) {
        glBindBuffer(GL_ARRAY_BUFFER, meshVbo_);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(meshVertices_.size() * sizeof(Vertex)), meshVertices_.data(), GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, meshIbo_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(meshIndices_.size() * sizeof(uint16_t)), meshIndices_.data(), GL_STREAM_DRAW);
    }
    if (!quads_.empty()) {
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(quads_.size() * sizeof(Quad)), quads_.data(), GL_STREAM_DRAW);
    }
    glEnableVertexAttribArray(kPosition);
    glEnableVertexAttribArray(kTexCoord);
    glEnableVertexAttribArray(kColor);
    auto pointAt = [](size_t offset) {
        glVertexAttribPointer(kPosition, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), bufferOffset(offset + offsetof(Vertex, x)));
        glVertexAttribPointer(kTexCoord, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), bufferOffset(offset + offsetof(Vertex, u)));
        glVertexAttribPointer(kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), bufferOffset(offset + offsetof(Vertex, color)));
    };

    enum class Bound { None, Quads, Mesh } bound = Bound::None;
    uint32_t sliceBase = ~0u;
    uint32_t boundTexture = 0;
    uint32_t clip = 0;
    BlendFunc blend = commands_.front().blend;
    applyBlend(blend);
    for (const Command& c : commands_) {
        useProgram(c.tinted || !optimizeFill_);
        if (c.texture != boundTexture) {
            glBindTexture(GL_TEXTURE_2D, c.texture);
            boundTexture = c.texture;
        }
        if (!(c.blend == blend)) {
            blend = c.blend;
            applyBlend(blend);
        }
        if (c.clip != clip) {
            clip = c.clip;
            applyClip(clip);
        }
        if (!blendEnabled_) stats_.unblendedQuads += c.mesh ? 0 : c.quadCount;
        if (c.mesh) {
            if (bound != Bound::Mesh) {
                glBindBuffer(GL_ARRAY_BUFFER, meshVbo_);
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, meshIbo_);
                bound = Bound::Mesh;
            }
            pointAt(size_t(c.firstVertex) * sizeof(Vertex));
            glDrawElements(GL_TRIANGLES, GLsizei(c.indexCount), GL_UNSIGNED_SHORT, bufferOffset(size_t(c.firstIndex) * sizeof(uint16_t)));
            ++stats_.drawCalls;
            continue;
        }
        if (bound != Bound::Quads) {
            glBindBuffer(GL_ARRAY_BUFFER, vbo_);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
            bound = Bound::Quads;
            sliceBase = ~0u;
        }
        uint32_t first = c.firstQuad, left = c.quadCount;
        while (left > 0) {
            uint32_t base = first - first % kQuadsPerSlice;
            uint32_t n = std::min(left, base + kQuadsPerSlice - first);
            if (base != sliceBase) {
                sliceBase = base;
                pointAt(size_t(base) * sizeof(Quad));
            }
            glDrawElements(GL_TRIANGLES, GLsizei(n * 6), GL_UNSIGNED_SHORT, bufferOffset(size_t(first - base) * 6 * sizeof(uint16_t)));
            ++stats_.drawCalls;
            first += n;
            left -= n;
        }
    }
    if (clip) glDisable(GL_SCISSOR_TEST);
    if (!blendEnabled_) {
        glEnable(GL_BLEND);
        blendEnabled_ = true;
    }
    stats_.quads += unsigned(quads_.size());
    reset();
}

// Scissor box of a clip: its world rectangle in the pixels of the current target.
void Renderer::applyClip(uint32_t clip) {
    if (!clip) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    const Rect& r = clipRects_[clip - 1];
    const float sx = viewPoints_.width > 0 ? float(viewportW_) / viewPoints_.width : 1;
    const float sy = viewPoints_.height > 0 ? float(viewportH_) / viewPoints_.height : 1;
    // Edges are rounded, not the width, so clips sharing an edge meet without gap or overlap: 10.4
    // to 20.6 becomes 10 to 21, and a neighbour starting at 20.6 starts at 21.
    const float x0 = std::round(r.minX() * sx), x1 = std::round(r.maxX() * sx);
    const float y0 = std::round(r.minY() * sy), y1 = std::round(r.maxY() * sy);
    constexpr float kMax = 1 << 24;
    const auto cx0 = GLint(std::clamp(x0, -kMax, kMax)), cy0 = GLint(std::clamp(y0, -kMax, kMax));
    // glScissor rejects negative sizes. An empty clip gives 0 here, which lets no pixel through.
    const auto w = GLsizei(std::clamp(x1 - x0, 0.0f, kMax)), h = GLsizei(std::clamp(y1 - y0, 0.0f, kMax));
    glEnable(GL_SCISSOR_TEST);
    glScissor(cx0, cy0, w, h);
}

// The flush keeps the order of calls: what was queued earlier is drawn first and then wiped,
// instead of appearing on top of the cleared target. It also leaves the scissor off, so the clear
// is not cut to a clip.
void Renderer::clear(Color4F c) {
    flush();
    if (!program_) return;
    glClearColor(c.r, c.g, c.b, c.a);
    // With fill savings on, depth and stencil are cleared only if usesDepthStencil_ is set;
    // otherwise they are always cleared with the colour.
    const bool depthStencil = !optimizeFill_ || usesDepthStencil_;
    glClear(GL_COLOR_BUFFER_BIT | (depthStencil ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : 0));
}

}  // namespace engine
