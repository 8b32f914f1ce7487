/*
 * Draws a node's children into an offscreen texture and puts that picture back on screen through a
 * mesh whose vertices the running actions displace. An action joins with actionStarted, adds its
 * offsets in update and leaves with actionStopped; visit reads the summed displacement_ at each
 * draw. Every action adds only the change since its own last update, so several can bend the same
 * grid at once. The epoch from actionStarted tells an action whether the offsets it added earlier
 * are still in the grid.
 */
#include <engine/grid.h>

#include <engine/director.h>
#include <engine/log.h>
#include <engine/render_texture.h>
#include <engine/texture.h>

#include <GLES2/gl2.h>

#include <atomic>
#include <cmath>

namespace engine {

namespace {
// Epochs are unique across all grids, so (grid, epoch) names one flat start of one grid.
std::atomic<uint64_t> gEpochs{0};
constexpr double kTwoPi = 6.283185307179586;
}  // namespace

// --- NodeGrid --------------------------------------------------------------------------------

NodeGrid::~NodeGrid() = default;

// Only an action that starts while none is running sets the grid size and flattens the mesh. One
// that joins later gets the running epoch and the size already in use, whatever size it asked for.
uint64_t NodeGrid::actionStarted(int gridW, int gridH) {
    if (running_++ == 0) {
        active_ = true;
        gridW_ = gridW;
        gridH_ = gridH;
        displacement_.assign(size_t(gridW + 1) * size_t(gridH + 1), Vec2());
        // The cell counts may have changed while the visible size has not, so this makes the next
        // visit rebuild the mesh.
        meshSize_ = Size();
        epoch_ = ++gEpochs;
    }
    return epoch_;
}

// Only the count goes down: active_ and the displacements stay, so the last shape goes on being
// drawn until a new first action flattens it.
void NodeGrid::actionStopped() {
    if (running_ > 0) --running_;
}

// Vertices are stored row by row, gridW_ + 1 to a row. On a 4 x 3 grid, (2, 1) is index 1 * 5 + 2
// = 7. A point outside the grid has no displacement.
Vec2 NodeGrid::getDisplacement(int i, int j) const {
    if (i < 0 || j < 0 || i > gridW_ || j > gridH_ || displacement_.empty()) return {};
    return displacement_[size_t(j) * size_t(gridW_ + 1) + size_t(i)];
}

// The undisplaced place of a vertex, undoing the row-by-row index. With 4 x 3 cells over 800 x
// 600, index 7 is column 2, row 1, so (400, 200).
Vec2 NodeGrid::vertexPosition(size_t index) const {
    const Size vis = Director::getInstance()->getVisibleSize();
    const size_t across = size_t(gridW_) + 1;
    return {float(index % across) * vis.width / float(gridW_), float(index / across) * vis.height / float(gridH_)};
}

// Fills only what stays the same between frames: texture coordinates, white colour and indices.
// The positions stay zero here, because visit writes them on each draw.
void NodeGrid::buildMesh(Size visible) {
    meshSize_ = visible;
    const int w = gridW_, h = gridH_;
    vertices_.assign(size_t(w + 1) * size_t(h + 1), Vertex{0, 0, 0, 0, Color4B{255, 255, 255, 255}});
    for (int j = 0; j <= h; ++j)
        for (int i = 0; i <= w; ++i) {
            Vertex& v = vertices_[size_t(j) * size_t(w + 1) + size_t(i)];
            // The offscreen texture keeps its bottom row first: v grows upwards with y.
            v.u = float(i) / float(w);
            v.v = float(j) / float(h);
        }
    indices_.clear();
    indices_.reserve(size_t(w) * size_t(h) * 6);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            // The corners of one cell; 16 bits are enough because initGrid limits the vertex
            // count. On a grid 4 wide, cell (2, 1) gives a = 7, b = 8, c = 12, d = 13, drawn as
            // triangles 7 8 12 and 12 8 13.
            auto a = uint16_t(j * (w + 1) + i), b = uint16_t(a + 1), c = uint16_t(a + w + 1), d = uint16_t(c + 1);
            indices_.insert(indices_.end(), {a, b, c, c, b, d});
        }
}

void NodeGrid::visit(Renderer& renderer, const Affine& parentToWorld) {
    if (!visible_) return;
    const Size vis = Director::getInstance()->getVisibleSize();
    const int pw = int(vis.width), ph = int(vis.height);
    if (!active_ || pw <= 0 || ph <= 0) {
        Node::visit(renderer, parentToWorld);
        return;
    }
    // The texture is kept between frames and made again only when the visible size changes. If
    // that fails, the children are drawn undistorted instead of not at all.
    if (!target_ || target_->getPixelsWide() != pw || target_->getPixelsHigh() != ph) {
        target_ = RenderTexture::create(pw, ph);
        if (!target_) {
            Node::visit(renderer, parentToWorld);
            return;
        }
    }
    if (!(meshSize_ == vis)) buildMesh(vis);

    renderer.beginVisit();
    // The children, at their world placement, into the offscreen picture.
    const Affine m = parentToWorld * getNodeToParentTransform();
    target_->beginWithClear(0, 0, 0, 0);
    sortChildren();
    size_t i = 0;
    const size_t n = children_.size();
    // Children with a negative z order go under the node's own drawing, the rest over it;
    // sortChildren has to come first for this split to work.
    for (; i < n && children_[i]->getLocalZOrder() < 0; ++i) children_[i]->visit(renderer, m);
    draw(renderer, m);
    for (; i < n; ++i) children_[i]->visit(renderer, m);
    target_->end();

    // The picture through the displaced mesh. Drawn over a transparent clear, the picture holds
    // colour already multiplied by coverage, so it goes on with (1, 1 - source alpha).
    const float sx = vis.width / float(gridW_), sy = vis.height / float(gridH_);
    const size_t across = size_t(gridW_) + 1;
    for (size_t k = 0; k < vertices_.size(); ++k) {
        const Vec2 d = displacement_[k];
        vertices_[k].x = float(k % across) * sx + d.x;
        vertices_[k].y = float(k / across) * sy + d.y;
    }
    renderer.addTriangles(vertices_.data(), vertices_.size(), indices_.data(), indices_.size(), target_->getTexture(),
                          {GL_ONE, GL_ONE_MINUS_SRC_ALPHA}, getGlobalZOrder());
    renderer.endVisit();
}

// --- GridAction ------------------------------------------------------------------------------

bool GridAction::initGrid(float duration, Size gridSize) {
    setDuration(duration);
    const float w = gridSize.width, h = gridSize.height;
    // Written as a negated test so that NaN is refused too. The limit is the number of vertices a
    // 16-bit index can name: 255 x 255 cells need 256 * 256 = 65536 and pass, 256 x 255 need 65792
    // and fail.
    if (!(w >= 1 && h >= 1) || (double(w) + 1) * (double(h) + 1) > 65536) {
        log("GridAction: bad grid size %g x %g", double(w), double(h));
        return false;
    }
    gridW_ = int(w);
    gridH_ = int(h);
    return true;
}

void GridAction::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    grid_ = dynamic_cast<NodeGrid*>(target);
    if (!grid_) {
        static bool logged = false;
        if (!logged) log("GridAction: runs only on a NodeGrid; ignored");
        logged = true;
        return;
    }
    const uint64_t epoch = grid_->actionStarted(gridW_, gridH_);
    // The same action restarting (a repeat) on the same grid carries on from what it added.
    if (lastGrid_ != grid_ || lastEpoch_ != epoch || applied_.size() != grid_->vertexCount())
        applied_.assign(grid_->vertexCount(), Vec2());
    // These and applied_ survive stop(). If another action kept the grid running, the epoch is
    // unchanged and the next update subtracts what this action left there; if the grid restarted
    // flat, the epoch differs and applied_ begins at zero.
    lastGrid_ = grid_;
    lastEpoch_ = epoch;
}

void GridAction::stop() {
    if (grid_) grid_->actionStopped();
    // Cleared so that a second stop() can't lower the grid's count again, and so that update does
    // nothing afterwards.
    grid_ = nullptr;
    ActionInterval::stop();
}

void GridAction::update(double t) {
    if (!grid_) return;
    for (size_t k = 0, n = applied_.size(); k < n; ++k) {
        // Replaces this action's share of the sum and leaves the others' alone: if the offset was
        // 5 and is now 8, only 3 is added.
        const Vec2 now = offsetAt(grid_->vertexPosition(k), t);
        grid_->addDisplacement(k, now - applied_[k]);
        applied_[k] = now;
    }
}

// --- Waves -----------------------------------------------------------------------------------

bool Waves::init(float duration, Size gridSize, unsigned waves, float amplitude, bool horizontal, bool vertical) {
    if (!initGrid(duration, gridSize)) return false;
    waves_ = waves;
    // A NaN or infinity would stay in the summed displacement, since later differences could not
    // take it out again.
    amplitude_ = std::isfinite(amplitude) ? amplitude : 0;
    horizontal_ = horizontal;
    vertical_ = vertical;
    return true;
}

Vec2 Waves::offsetAt(Vec2 p, double t) const {
    const double phase = kTwoPi * double(waves_) * t;
    const double a = amplitude_;
    return {horizontal_ ? float(a * std::sin(phase + double(p.y) * 0.01)) : 0.0f,
            vertical_ ? float(a * std::sin(phase + double(p.x) * 0.01)) : 0.0f};
}

}  // namespace engine
