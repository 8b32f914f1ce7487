// grid.h: the grid node and the wave effect.
//
// A NodeGrid draws its children like a plain node until a grid action runs on it. From then on,
// each frame, its children are drawn at their world placement into an offscreen texture of the
// visible size, and that texture is drawn as a mesh of W x H tiles over the visible rectangle,
// whose vertices the grid actions move. The grid keeps its vertices when its actions stop or
// end (stopping freezes the picture where it is); it is made flat again only when a grid action
// starts on it while none runs. The mesh is drawn at the node's global z.
//
// Several grid actions may run on one grid at once: each adds its own displacement of every
// vertex, and the grid shows their sum. The grid size is that of the action that started it
// (while none ran); actions joining later move the same vertices.
//
// Waves(duration, gridSize, waves, amplitude, horizontal, vertical): over its duration every
// vertex swings `waves` times, by up to `amplitude` points: sideways (horizontal) with a phase
// that varies with the vertex's height, up and down (vertical) with a phase that varies with its
// x. A whole number of waves ends where it started, so a repeated wave runs on without a jump.
// Run on a node that is not a NodeGrid it does nothing (one log line).
#pragma once

#include <engine/actions.h>
#include <engine/node.h>
#include <engine/render_texture.h>
#include <engine/renderer.h>

#include <cstdint>
#include <vector>

namespace engine {

class GridAction;

class NodeGrid : public Node {
public:
    static NodeGrid* create() { return makeObject<NodeGrid>(); }
    bool init() override { return true; }

    void visit(Renderer& renderer, const Affine& parentToWorld) override;

    // True once a grid action has run on it: the children are drawn through the mesh.
    bool isGridActive() const { return active_; }
    // Tiles across and up (0 x 0 before any grid action).
    int getGridWidth() const { return gridW_; }
    int getGridHeight() const { return gridH_; }
    // Displacement of vertex (i, j), i across (0..W), j up (0..H), in points.
    Vec2 getDisplacement(int i, int j) const;

    ~NodeGrid() override;

private:
    friend class GridAction;
    // Grid actions: start (returns the grid's epoch, which changes whenever the grid is made
    // flat again), stop, and add a change of displacement per vertex.
    uint64_t actionStarted(int gridW, int gridH);
    void actionStopped();
    uint64_t epoch() const { return epoch_; }
    Vec2 vertexPosition(size_t index) const;
    size_t vertexCount() const { return displacement_.size(); }
    void addDisplacement(size_t index, Vec2 d) { displacement_[index] += d; }
    void buildMesh(Size visible);

    bool active_ = false;
    int running_ = 0;
    int gridW_ = 0, gridH_ = 0;
    uint64_t epoch_ = 0;
    Size meshSize_;
    std::vector<Vec2> displacement_;
    std::vector<Vertex> vertices_;
    std::vector<uint16_t> indices_;
    RefPtr<RenderTexture> target_;
};

// Base of actions that move a NodeGrid's vertices; subclasses give the offset of one vertex.
class GridAction : public ActionInterval {
public:
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(double t) override;

protected:
    bool initGrid(float duration, Size gridSize);
    // The displacement of the vertex at `position` (points, in the visible rectangle) at progress t.
    virtual Vec2 offsetAt(Vec2 position, double t) const = 0;

private:
    int gridW_ = 1, gridH_ = 1;
    NodeGrid* grid_ = nullptr;    // while running
    const void* lastGrid_ = nullptr;  // the grid `applied_` belongs to (identity only)
    uint64_t lastEpoch_ = 0;
    std::vector<Vec2> applied_;   // what this action has added to each vertex so far
};

class Waves : public GridAction {
public:
    static Waves* create(float duration, Size gridSize, unsigned waves, float amplitude, bool horizontal,
                         bool vertical) {
        return makeObject<Waves>(duration, gridSize, waves, amplitude, horizontal, vertical);
    }
    bool init(float duration, Size gridSize, unsigned waves, float amplitude, bool horizontal, bool vertical);

protected:
    Vec2 offsetAt(Vec2 position, double t) const override;

private:
    unsigned waves_ = 0;
    float amplitude_ = 0;
    bool horizontal_ = true, vertical_ = true;
};

}  // namespace engine
