// OilScratch.h: brushing oil over a pan or a plate, shared by the okonomiyaki stove and the
// takoyaki machine.
//
// The scratch layer is a render texture of the visible size, centred, over the dry surface. At
// the first pick of the brush it takes one snapshot of the surface as it looks then (the
// snapshot nodes, cleared to opaque black first), and the screen's oiled picture is shown under
// it. Every move of the held brush stamps the eraser into the layer where the previous move left
// it: drawn with blend (GL_ZERO, GL_ONE_MINUS_SRC_ALPHA) under an alpha-only colour mask, each
// stamp multiplies the layer's alpha by one minus the eraser's and keeps its colour, so the oiled
// picture shows through the brush's path. The probe follows the finger at an offset; while it is
// over the surface the rubbing sound plays, started again at most every 2.06 s (a timer node),
// and each of the sixteen oil points it meets counts once (tag 10). At the sixteenth the layer
// is hidden for good and the brush is put aside; a success burst and the next step follow.
//
// The screen does its own pick test, pick sound and toolPicked; then:
//   pick()        the brush is taken (snapshot at the first one; the hint to the first oil
//                 point not yet counted)
//   move(point)   a move of the held brush; true when it counted the sixteenth point (the brush
//                 is no longer held)
//   release()     the early release: rubbing stops, the brush goes back; the counted points and
//                 the erased parts stay
// Hooks: pointHint, hideHint, particle (kind 1 on the burst node), toolEntry, handIndication;
// pointCounted below.
#pragma once

#include "courses/mechanics/MechanicKit.h"

#include <engine/render_texture.h>
#include <engine/sprite.h>

#include <array>
#include <functional>
#include <vector>

namespace mechanics {

struct OilScratchRow {
    std::array<engine::Vec2, 16> points{};      // the oil points, design units (x by dsx, y by dsm)
    engine::Vec2 probeOffset{-20, -40};         // x by dsx, y by dsm
    int pickZ = 15;                             // the brush's z while held
    bool hideHintAtPick = true;
    engine::Vec2 hintOffset{-30, 80};           // from the first point not yet counted
    float hintRotation = 180;
    const char* rubSound = "rubbing_soap.mp3";
    float rubEvery = 2.06f;
    int doneTag = -1;                           // the brush's tag after the last point (-1: kept)
    DesignPoint asideAt = design(568, 646);     // where the brush goes after the last point
    DesignPoint releaseAt = design(430, 785);   // where an early release sends it
    DesignPoint parkAt = unscaled(100000, 100000);  // the eraser, while no stroke is under way
};

const OilScratchRow& stoveOilScratch();
const OilScratchRow& machineOilScratch();

struct OilScratchNodes {
    engine::RefPtr<engine::Sprite> brush;
    engine::RefPtr<engine::Sprite> eraser;           // its blend is set by the mechanic
    engine::RefPtr<engine::RenderTexture> layer;     // the scratch layer, hidden until the first pick
    engine::RefPtr<engine::Node> probe;              // the drag probe
    engine::RefPtr<engine::Node> surface;            // the rub counts while the probe meets its box
    engine::RefPtr<engine::Node> oiled;              // shown right after the snapshot
    std::vector<engine::RefPtr<engine::Node>> snapshot;        // drawn into the layer, in this order
    std::array<engine::RefPtr<engine::Node>, 16> points{};
    engine::RefPtr<engine::Node> timer;              // the rubbing sound's timer node (the background)
    engine::RefPtr<engine::Node> burstNode;          // the success burst at its centre
    engine::Size visible;                       // the visible size; the layer sits at its centre
};

class OilScratch {
public:
    // Each newly counted point: its number (1 to 16) and the count so far.
    std::function<void(int point, int count)> pointCounted;

    OilScratch(const OilScratchRow& row, const OilScratchNodes& nodes, ScreenHooks hooks, DesignScales scales);

    void pick();
    bool move(engine::Vec2 point);
    void release();

    int count() const { return count_; }
    bool isReady() const { return ready_; }    // the snapshot is made
    unsigned rubSoundId() const { return rubSoundId_; }

    // GeneratingRenderTexture and drawTextureRendering, as the screen's members call them.
    void snapshot();
    void stamp();

private:
    engine::Vec2 at(DesignPoint p) const { return p.at(scales_); }

    const OilScratchRow& row_;
    OilScratchNodes n_{};
    ScreenHooks hooks_{};
    DesignScales scales_{};
    bool ready_ = false;
    int count_ = 0;
    unsigned rubSoundId_ = 0;
};

}  // namespace mechanics
