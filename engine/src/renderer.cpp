#include <engine/log.h>
#include <engine/renderer.h>
#include <engine/texture.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace engine {

namespace {

// 16-bit indices address 65536 vertices: one draw call covers at most this many quads, and
// longer runs are drawn in slices with the vertex pointers moved along.
constexpr uint32_t kQuadsPerSlice = 65536 / 4;

constexpr GLuint kPosition = 0, kTexCoord = 1, kColor = 2;
static_assert(sizeof(Vertex) == 20 && sizeof(Quad) == 4 * sizeof(Vertex), "vertex layout is packed");

// GL takes offsets into the bound buffer as pointers.
const void* bufferOffset(size_t bytes) { return reinterpret_cast<const void*>(uintptr_t(bytes)); }

const char* kVertexShader = R"(
attribute vec2 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
uniform vec4 u_projection;
varying vec2 v_texCoord;
varying lowp vec4 v_color;
void main() {
    gl_Position = vec4(a_position * u_projection.xy + u_projection.zw, 0.0, 1.0);
    v_texCoord = a_texCoord;
    v_color = a_color;
}
)";

const char* kFragmentShader = R"(
precision mediump float;
uniform sampler2D u_texture;
varying vec2 v_texCoord;
varying lowp vec4 v_color;
void main() {
    gl_FragColor = texture2D(u_texture, v_texCoord) * v_color;
}
)";

GLuint compile(GLenum type, const char* src) {
    GLuint s = glCreateShader(type);
    if (!s) return 0;
    glShaderSource(s, 1, &src, nullptr);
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

void applyBlend(BlendFunc b) {
    if (b == BlendFunc::normal())
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    else
        glBlendFunc(b.src, b.dst);
}

}  // namespace

Renderer::Renderer() = default;

Renderer::~Renderer() {
    if (program_) glDeleteProgram(program_);
    GLuint buffers[2] = {vbo_, ibo_};
    if (vbo_ || ibo_) glDeleteBuffers(2, buffers);
    if (whiteTexture_) {
        GLuint t = whiteTexture_;
        glDeleteTextures(1, &t);
    }
}

bool Renderer::initGL() {
    if (program_) return true;
    GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader);
    GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        if (!vs && !fs) log("Renderer: no usable OpenGL ES context");
        return false;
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
        return false;
    }
    program_ = prog;
    locProjection_ = glGetUniformLocation(prog, "u_projection");
    locTexture_ = glGetUniformLocation(prog, "u_texture");

    GLuint buffers[2] = {};
    glGenBuffers(2, buffers);
    vbo_ = buffers[0];
    ibo_ = buffers[1];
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

void Renderer::setViewport(int widthPx, int heightPx, Size points) {
    flush();
    viewPoints_ = points;
    if (program_) glViewport(0, 0, widthPx, heightPx);
    projection_[0] = points.width > 0 ? 2.0f / points.width : 0;
    projection_[1] = points.height > 0 ? 2.0f / points.height : 0;
    projection_[2] = -1;
    projection_[3] = -1;
}

void Renderer::addQuad(const Quad& q, Texture2D* texture, BlendFunc blend, float globalZ) {
    uint32_t tex = texture && texture->getName() ? texture->getName() : whiteTexture_;
    if (globalZ != globalZ) globalZ = 0;  // NaN would break the ordering
    if (commands_.empty()) {
        commands_.push_back({tex, blend, globalZ, 0, 0});
    } else {
        Command& last = commands_.back();
        if (last.texture != tex || !(last.blend == blend) || last.globalZ != globalZ) {
            if (globalZ < last.globalZ) needsSort_ = true;
            commands_.push_back({tex, blend, globalZ, uint32_t(quads_.size()), 0});
        }
    }
    ++commands_.back().quadCount;
    quads_.push_back(q);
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
        scratchQuads_.insert(scratchQuads_.end(), quads_.begin() + c.firstQuad, quads_.begin() + c.firstQuad + c.quadCount);
        if (!scratchCommands_.empty() && scratchCommands_.back().texture == c.texture && scratchCommands_.back().blend == c.blend)
            scratchCommands_.back().quadCount += c.quadCount;
        else
            scratchCommands_.push_back({c.texture, c.blend, c.globalZ, first, c.quadCount});
    }
    quads_.swap(scratchQuads_);
    commands_.swap(scratchCommands_);
    needsSort_ = false;
}

// Moves quads into earlier runs of the same texture and blend where that cannot change a pixel:
// a quad joins the latest run of its state unless a run queued after that one overlaps it.
// Overlap is judged on a coarse grid of cells (each cell remembers the latest run drawn into
// it), so it errs on the safe side. Quads wholly outside the target are dropped.
void Renderer::regroup() {
    constexpr float kCell = 16;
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

    for (const Command& c : commands_) {
        uint64_t key = uint64_t(c.texture) << 32 | (c.blend.src & 0xffffu) << 16 | (c.blend.dst & 0xffffu);
        uint32_t& last = lastBatchOfState_.try_emplace(key, kCulled).first->second;
        for (uint32_t i = c.firstQuad, end = c.firstQuad + c.quadCount; i < end; ++i) {
            const Quad& q = quads_[i];
            float x0 = std::min(std::min(q.bl.x, q.br.x), std::min(q.tl.x, q.tr.x));
            float x1 = std::max(std::max(q.bl.x, q.br.x), std::max(q.tl.x, q.tr.x));
            float y0 = std::min(std::min(q.bl.y, q.br.y), std::min(q.tl.y, q.tr.y));
            float y1 = std::max(std::max(q.bl.y, q.br.y), std::max(q.tl.y, q.tr.y));
            if (!(x1 >= cullMin && y1 >= cullMin && x0 <= cullW && y0 <= cullH)) {  // outside, or NaN
                quadBatch_[i] = kCulled;
                continue;
            }
            const float gx = float(gw - 1), gy = float(gh - 1);
            const int cx0 = int(std::clamp(x0 * sx, 0.0f, gx)), cx1 = int(std::clamp(x1 * sx, 0.0f, gx));
            const int cy0 = int(std::clamp(y0 * sy, 0.0f, gy)), cy1 = int(std::clamp(y1 * sy, 0.0f, gy));
            uint32_t blocker = 0;
            for (int y = cy0; y <= cy1; ++y)
                for (int x = cx0; x <= cx1; ++x) blocker = std::max(blocker, grid_[size_t(y) * gw + x]);
            if (last == kCulled || last + 1 < blocker) {
                last = uint32_t(scratchCommands_.size());
                scratchCommands_.push_back({c.texture, c.blend, c.globalZ, 0, 0});
            }
            ++scratchCommands_[last].quadCount;
            quadBatch_[i] = last;
            const uint32_t mark = last + 1;
            for (int y = cy0; y <= cy1; ++y)
                for (int x = cx0; x <= cx1; ++x) {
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
    if (quads_.empty()) return;
    if (!program_) {
        quads_.clear();
        commands_.clear();
        needsSort_ = false;
        return;
    }
    if (needsSort_) sortByGlobalZ();
    if (commands_.size() > 1) regroup();
    if (quads_.empty()) {
        commands_.clear();
        return;
    }

    glUseProgram(program_);
    glUniform4fv(locProjection_, 1, projection_);
    glUniform1i(locTexture_, 0);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(quads_.size() * sizeof(Quad)), quads_.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glEnableVertexAttribArray(kPosition);
    glEnableVertexAttribArray(kTexCoord);
    glEnableVertexAttribArray(kColor);

    uint32_t sliceBase = ~0u;
    uint32_t boundTexture = 0;
    BlendFunc blend = commands_.front().blend;
    applyBlend(blend);
    for (const Command& c : commands_) {
        if (c.texture != boundTexture) {
            glBindTexture(GL_TEXTURE_2D, c.texture);
            boundTexture = c.texture;
        }
        if (!(c.blend == blend)) {
            blend = c.blend;
            applyBlend(blend);
        }
        uint32_t first = c.firstQuad, left = c.quadCount;
        while (left > 0) {
            uint32_t base = first - first % kQuadsPerSlice;
            uint32_t n = std::min(left, base + kQuadsPerSlice - first);
            if (base != sliceBase) {
                sliceBase = base;
                size_t offset = size_t(base) * sizeof(Quad);
                glVertexAttribPointer(kPosition, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), bufferOffset(offset + offsetof(Vertex, x)));
                glVertexAttribPointer(kTexCoord, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), bufferOffset(offset + offsetof(Vertex, u)));
                glVertexAttribPointer(kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), bufferOffset(offset + offsetof(Vertex, color)));
            }
            glDrawElements(GL_TRIANGLES, GLsizei(n * 6), GL_UNSIGNED_SHORT, bufferOffset(size_t(first - base) * 6 * sizeof(uint16_t)));
            ++stats_.drawCalls;
            first += n;
            left -= n;
        }
    }
    stats_.quads += unsigned(quads_.size());
    quads_.clear();
    commands_.clear();
}

void Renderer::clear(Color4F c) {
    flush();
    if (!program_) return;
    glClearColor(c.r, c.g, c.b, c.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

}  // namespace engine
