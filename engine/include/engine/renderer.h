// renderer.h: batched quad drawing on OpenGL ES 2.
//
// Alpha convention: textures hold straight (not premultiplied) alpha. The default blend is
// colour = src * srcAlpha + dst * (1 - srcAlpha) and alpha = srcAlpha + dstAlpha * (1 - srcAlpha)
// (glBlendFuncSeparate), so a render texture stores correct coverage in its alpha channel and,
// drawn back with the default blend, a pixel whose alpha is 0 shows exactly what lies under it
// whatever colour it keeps. A sprite with its own blend function uses it for all four channels.
//
// Nodes add quads while the scene is visited; the renderer keeps them in submission order,
// stably sorted by global z, and draws runs that share texture and blend state as one call.
// A quad may also join an earlier run of its texture and blend when nothing queued between
// them overlaps it (which changes no pixel), so interleaved pictures still batch.
// Queued quads are drawn when flush() is called: at the end of a frame, at the end of every
// top-level visit (so a render-texture pass draws in the order its visits were made, and a
// plain GL state change such as glColorMask between two visits applies to the right one), and
// whenever a render target changes.
//
// Triangle lists (addTriangles) take part in the same ordering as quads; consecutive lists of
// one state share a draw call. Clips (pushClip/popClip) are scissor rectangles recorded with
// each queued item, so they hold after sorting by global z and inside render-texture passes.
//
// Fill savings (on unless setFillOptimizations(false); they never change a pixel):
//  - A quad or triangle list whose texture is opaque throughout (texture.h; plain colour counts
//    as opaque), with the default blend and every vertex alpha 255, is drawn without blending;
//    so is anything with the blend {GL_ONE, GL_ZERO}, which replaces what lies under it anyway.
//  - A quad or triangle list that lies wholly under an axis-aligned quad drawn without blending
//    later in the same flush (under its pixels, within its clip) is not drawn: that quad replaces
//    every pixel of it. Covered is judged on pixel centres, so it errs on the safe side.
//  - A run whose vertices are all opaque white is drawn by a program that leaves the vertex
//    colour out (it would multiply every fragment by exactly 1.0), a varying and a multiply less
//    per fragment.
//  - clear() clears the depth and stencil buffers only while setUsesDepthStencil(true) says that
//    something draws with them; nothing in the engine does so far. The buffers themselves stay
//    as the GL context attributes ask (director.h).
// With them off, everything is blended as described above, drawn with the vertex colour, and
// every clear clears all three.
//
// Render targets: pushTarget() sets what is queued so far aside (it is drawn later, in its own
// order, when popTarget() brings it back), binds another framebuffer with its own projection,
// clip stack and visit nesting; popTarget() draws what was queued for that target and restores
// the previous one. Targets nest, so a render-texture pass may start in the middle of a visit.
#pragma once

#include <engine/math.h>

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace engine {

class Texture2D;

struct BlendFunc {
    uint32_t src = 0x0302;  // GL_SRC_ALPHA
    uint32_t dst = 0x0303;  // GL_ONE_MINUS_SRC_ALPHA
    // The default, with the separate alpha factors described above.
    static constexpr BlendFunc normal() { return {}; }
    // Replaces what lies under it (GL_ONE, GL_ZERO).
    static constexpr BlendFunc replace() { return {0x0001, 0x0000}; }
    // Keeps what lies under it, scaled by one minus the source's alpha (GL_ZERO,
    // GL_ONE_MINUS_SRC_ALPHA): where the source is opaque it clears; RenderTexture::stampAlpha.
    static constexpr BlendFunc erase() { return {0x0000, 0x0303}; }
    constexpr bool operator==(const BlendFunc&) const = default;
};

struct Vertex {
    float x, y;
    float u, v;
    Color4B color;
};

// Four corners: bottom-left, bottom-right, top-left, top-right.
struct Quad {
    Vertex bl, br, tl, tr;
};

struct RendererStats {
    unsigned drawCalls = 0;
    unsigned quads = 0;           // quads drawn
    unsigned unblendedQuads = 0;  // of them, drawn without blending
    unsigned hiddenQuads = 0;     // quads (and triangle lists) left out under a later opaque quad
};

class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Creates GL objects; needs a current context. Returns false when GL is unusable.
    bool initGL();
    // Sets the projection for a target of the given size in points (origin lower left).
    void setViewport(int widthPx, int heightPx, Size points);

    // Queues a quad. A null texture draws a plain colour.
    void addQuad(const Quad& q, Texture2D* texture, BlendFunc blend, float globalZ);
    // Queues an indexed triangle list (progress bars, wave grids): indices into vertices.
    void addTriangles(const Vertex* vertices, size_t vertexCount, const uint16_t* indices, size_t indexCount,
                      Texture2D* texture, BlendFunc blend, float globalZ);
    // Clipping: what is queued between pushClip and the matching popClip is cut to the rectangle,
    // given in world points (intersected with the enclosing clip). Clips nest.
    void pushClip(const Rect& world);
    void popClip();
    // Draws everything queued, in global z then submission order.
    void flush();
    // Switches to a framebuffer of widthPx x heightPx pixels showing `points` (origin lower
    // left); popTarget() draws what was queued for it and switches back. See above.
    void pushTarget(uint32_t framebuffer, int widthPx, int heightPx, Size points);
    void popTarget();
    void clear(Color4F c);

    // The fill savings described above.
    void setFillOptimizations(bool on);
    bool getFillOptimizations() const { return optimizeFill_; }
    void setUsesDepthStencil(bool on) { usesDepthStencil_ = on; }
    bool getUsesDepthStencil() const { return usesDepthStencil_; }

    // Visit nesting, maintained by Node::visit; flush happens when the outermost visit ends.
    void beginVisit() { ++visitDepth_; }
    void endVisit() { if (--visitDepth_ == 0) flush(); }

    // Statistics of the frames drawn since the last reset (benchmarks).
    const RendererStats& stats() const { return stats_; }
    void resetStats() { stats_ = {}; }

private:
    // A run of quads sharing texture, blend, clip and global z; or one or more triangle lists of
    // one state (mesh), whose indices count from firstVertex.
    struct Command {
        uint32_t texture;  // GL name; the white texture for plain colour
        BlendFunc blend;
        float globalZ;
        uint32_t firstQuad;
        uint32_t quadCount;
        uint32_t clip = 0;  // 0: none; else index + 1 into clipRects_
        bool mesh = false;
        bool hidden = false;  // a triangle list left out under a later opaque quad
        bool tinted = false;  // some vertex is not opaque white: drawn with the tinted program
        uint32_t firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;
    };
    // What a render target keeps while another one is drawn into.
    struct Target {
        std::vector<Quad> quads;
        std::vector<Command> commands;
        std::vector<Vertex> meshVertices;
        std::vector<uint16_t> meshIndices;
        std::vector<Rect> clipRects;
        std::vector<uint32_t> clipStack;
        bool needsSort;
        int visitDepth;
        Size viewPoints;
        int viewportW, viewportH;
        float projection[4];
        int framebuffer;
    };
    struct StateKey {
        uint32_t texture, blend, clip;
        bool operator==(const StateKey&) const = default;
    };
    struct StateHash {
        size_t operator()(const StateKey& k) const {
            return size_t((uint64_t(k.texture) << 32 | k.blend) * 0x9E3779B97F4A7C15ull ^ k.clip);
        }
    };
    void sortByGlobalZ();
    bool hideCovered();
    void regroup(bool withHidden);
    void applyClip(uint32_t clip);
    void applyBlend(BlendFunc b);
    BlendFunc effectiveBlend(BlendFunc blend, Texture2D* texture, const Vertex* vertices, size_t count);

    std::vector<Quad> quads_;
    std::vector<Command> commands_;
    std::vector<Vertex> meshVertices_;
    std::vector<uint16_t> meshIndices_;
    std::vector<Rect> clipRects_;
    std::vector<uint32_t> clipStack_;  // ids of the open clips, innermost last
    bool needsSort_ = false;
    int visitDepth_ = 0;
    RendererStats stats_;
    Size viewPoints_;
    int viewportW_ = 0, viewportH_ = 0;
    std::vector<Target> targets_;
    // Scratch space of flush(), kept to avoid allocations.
    std::vector<Quad> scratchQuads_;
    std::vector<Command> scratchCommands_;
    std::vector<uint32_t> quadBatch_;
    std::vector<uint32_t> grid_;
    std::vector<uint8_t> hiddenQuad_;  // by quad index, filled by hideCovered()
    std::unordered_map<StateKey, uint32_t, StateHash> lastBatchOfState_;
    // GL objects
    // The plain program (texture only) and the tinted one (texture times vertex colour), with the
    // projection each was last given, so it is set again only when it changes.
    struct Program {
        uint32_t id = 0;
        int locProjection = -1;
        float projection[4] = {0, 0, 0, 0};
    };
    Program programs_[2];
    uint32_t program_ = 0;  // the tinted program's name; 0 until initGL() succeeds
    uint32_t vbo_ = 0, ibo_ = 0, meshVbo_ = 0, meshIbo_ = 0, whiteTexture_ = 0;
    float projection_[4] = {0, 0, -1, -1};  // scale x, scale y, offset x, offset y
    bool optimizeFill_ = true;
    bool usesDepthStencil_ = false;
    bool blendEnabled_ = true;  // GL_BLEND as flush() left it
};

}  // namespace engine
