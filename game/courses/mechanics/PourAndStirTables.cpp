// The batter screens' tables: one row per ingredient step, the egg step and the stir.
#include "courses/mechanics/PourAndStir.h"

namespace mechanics {

const PourStirTable& okonomiyakiBatterTable() {
    // The lambda runs at the first call and its result lives until the program ends. PourAndStir
    // relies on that, because it keeps a reference to the table rather than a copy. The places are
    // stored as design points and converted by PourAndStir::at() with the mechanic's own scales,
    // so nothing here depends on the screen size.
    static const PourStirTable table = [] {
        PourStirTable t;
        t.drop = DropTest::HeldBox;  // the held tool's own box: no drag probe on this screen
        t.releaseSound = nullptr;
        // Steps 2 and 7 have no row because they are the defaults of EggRow::step and
        // StirRow::step. PourStirNodes::steps has slots 0 to 7, so a higher step would have no
        // nodes. Designated fields must keep PourRow's declaration order to compile, and those
        // left out take its defaults. In step 1, toPour = 0 places the pack at once; its layer
        // fades from 0.5 to 5.5 s and its stream shows from 0.6 to 5.6 s. The water of step 3 uses
        // the default 1.2 + 5 = 6.2 s for its fade, so its burst comes at 6.4 s.
        t.pours = {
            {.step = 1, .heldPicture = "tem3_flour3.png", .restPicture = "tem3_flour1.png", .restAt = design(370, 749),
             .pourAt = design(553, 522), .toPour = 0, .tilt = -60, .hold = 5.2f, .backAt = design(370, 749),
             .backPicture = "tem3_flour1.png", .waitBack = 0.5f, .outAt = design(1170, 749), .streamDelay = 0.6f,
             .streamSound = "add_powder.mp3", .layerDelay = 0.5f, .contentsDelay = 0.5f, .contentsDrop = 15,
             .contentsScale = 0.95f},
            {.step = 3, .heldPicture = "tem3_water2.png", .restPicture = "tem3_water1.png", .restAt = design(420, 725),
             .pourAt = design(529, 582), .tiltedPicture = "tem3_water3.png", .rightedPicture = "tem3_water2.png",
             .backAt = design(382, 755), .outAt = design(1150, 755), .streamSound = "pouring_juice.mp3",
             .burstAfter = 0.2f},
            {.step = 4, .heldPicture = "tem2_baking_powder1.png", .restPicture = "tem2_baking_powder.png",
             .restAt = design(398, 701), .pourAt = design(505, 560), .backAt = design(398, 701),
             .backPicture = "tem2_baking_powder.png", .outAt = design(1166, 701), .streamSound = "add_powder.mp3"},
            {.step = 5, .restAt = design(386, 709), .pourAt = design(605, 525), .tilt = -40, .backAt = design(386, 709),
             .outAt = design(1154, 709), .streamSound = "add_powder.mp3", .contentsDelay = 1.2f, .contentsDrop = 7},
            {.step = 6, .motion = PourMotion::Shake, .heldPicture = "sushi2_salt1.png", .restPicture = "sushi2_salt2.png",
             .restAt = design(382, 711), .pourAt = design(580, 535), .tilt = -120, .hold = 1.5f,
             .backAt = design(382, 711), .outAt = design(1150, 711), .shakeAt = design(580, 515), .streamDelay = 1.6f,
             .streamTime = 1.4f, .streamSound = "add_powder.mp3", .layerDelay = 1.7f, .layerTime = 1},
        };
        // With OnTheRim the bowl egg does the knocking, so its places are in bowlBack's units and
        // knockAt and afterCrackTo stay unset. A released egg flies for 0.5 s before it is parked,
        // and plateEggBack is the same 0.5 s. The extra braces around eggTargets are for
        // std::array and the plain array inside it; the two targets lie 83 units apart across and
        // 12 in height. burstBeforeNext keeps -1, so the next step follows the second yolk
        // directly.
        t.eggs = {.crack = EggRow::Crack::OnTheRim, .crackedPicture = "tem3_egg2.png",
                  .parkAfterDrop = designY(5222, 6950), .parkAfterRelease = unscaled(3830, 4870),
                  .releaseMove = 0.5f, .releaseTo = design(375, 685), .plateEggBack = 0.5f,
                  .bowlEggStart = {173, 375}, .rim = {29, 293}, .rimJumpTo = {49, 293},
                  .eggTargets = {{{220, 255}, {137, 267}}}};
        // The pictures belong to stages 2, 3 and 4, so a stage's picture is at index stage - 2 and
        // stage 1 has none.
        t.stir = {.stagePictures = {"oko_bowl_ani2.png", "oko_bowl_ani3.png", "oko_bowl_ani4.png"}};
        return t;
    }();
    return table;
}

const PourStirTable& takoyakiBatterTable() {
    static const PourStirTable table = [] {
        PourStirTable t;
        // Probe also needs a node: the screen must fill PourStirNodes::dragProbe, which is null by
        // default.
        t.drop = DropTest::Probe;
        t.releaseSound = "tool_back_to_place.mp3";
        // In step 1 the layer scales to 1 from 0.6 to 3.6 s, inside a fade that lasts until 5.6 s.
        // In step 5 layerGrows replaces the fade, so the layer has to start at another scale for
        // the change to show; pourAt equals shakeAt, so the shaker jumps on the spot. Step 6 is
        // timed by streamShown instead of layerDelay and layerTime: the stream runs from 1 to 4 s
        // after the drop, the burst comes at 4.25 s, and the bottle starts to right itself at 5.35
        // s.
        t.pours = {
            {.step = 1, .heldPicture = "tem3_flour3.png", .restPicture = "tem3_flour1.png", .restAt = design(382, 755),
             .pourAt = design(595, 565), .hold = 5.2f, .backAt = design(382, 755), .waitBack = 0.5f,
             .outAt = design(1150, 755), .streamDelay = 1.1f, .streamSound = "add_powder.mp3", .layerDelay = 0.6f,
             .layerScaleTime = 3, .contentsDelay = 0.6f, .contentsDrop = 15, .contentsScale = 0.95f},
            {.step = 3, .heldPicture = "tem3_water2.png", .restPicture = "tem3_water1.png", .restAt = design(382, 755),
             .pourAt = design(559, 592), .tiltedPicture = "tem3_water3.png", .rightedPicture = "tem3_water2.png",
             .backAt = design(382, 755), .outAt = design(1150, 755), .streamSound = "pouring_juice.mp3",
             .burstAfter = 0.2f},
            {.step = 4, .heldPicture = "tako_dashi.png", .restPicture = "tako_dashi1.png", .restAt = design(382, 745),
             .pourAt = design(559, 560), .backAt = design(382, 745), .waitBack = 0.5f, .outAt = design(1150, 745),
             .streamSound = "add_powder.mp3"},
            {.step = 5, .motion = PourMotion::Shake, .restPicture = "sushi2_salt2.png", .restAt = design(382, 711),
             .pourAt = design(580, 515), .tilt = -120, .hold = 1.5f, .backAt = design(382, 711),
             .backPicture = "sushi2_salt2.png", .outAt = design(1150, 711),
             .shakeAt = design(580, 515), .streamDelay = 1.6f, .streamTime = 1.4f, .streamSound = "add_powder.mp3",
             .layerDelay = 1.7f, .layerTime = 1, .layerGrows = true},
            {.step = 6, .motion = PourMotion::Stream, .restAt = design(382, 760), .pourAt = design(600, 520),
             .tilt = -100, .backAt = design(380, 760), .waitBack = 0.5f, .outAt = design(1148, 760),
             .streamFrames = {"tako_ani1.png", "tako_ani2.png"}, .streamAt = {59, 249}, .streamShown = 3,
             .afterBurst = 1.1f, .streamSound = "pouring_juice.mp3"},
        };
        // The crack stays at its default, InTheAir, so crackedPicture goes to the carried egg and
        // the rim fields are left unset. releaseMove stays 0, so an early release parks the egg
        // without a flight.
        t.eggs = {.crackedPicture = "screen1_egg_ani0.png", .parkAfterDrop = designY(5000, 4000),
                  .parkAfterRelease = unscaled(3830, 4870), .knockAt = design(212, 458),
                  .afterCrackTo = design(384, 577)};
        // The follow box is 262 by 196 design units, against the default 250 by 170. With
        // eggsFollowLead the bowl eggs copy the flour's opacity less 2: flour at 200 puts both at
        // 198, whatever they had before.
        t.stir = {.followMinX = 299, .followMaxX = 561, .followMinY = 365, .followMaxY = 561,
                  .moveTargetAtPick = true, .targetAtPick = design(384, 375),
                  .stagePictures = {"tako_bowl_ani2.png", "tako_bowl_ani3.png", "tako_bowl_ani4.png"},
                  .eggsFollowLead = true};
        return t;
    }();
    return table;
}

const PourStirTable& tempuraBatterTable() {
    static const PourStirTable table = [] {
        PourStirTable t;
        t.drop = DropTest::Probe;
        t.releaseSound = "tool_back_to_place.mp3";
        // The flour's burst waits 1 s after its fade: 0.6 + 5 + 1 = 6.6 s. In step 3 restAt and
        // backAt differ, so an early release and a finished pour send the water to different
        // places. Step 5 sinks its contents by 10 units but leaves their scale alone, since
        // contentsScale stays 0.
        t.pours = {
            {.step = 1, .heldPicture = "tem3_flour3.png", .restPicture = "tem3_flour1.png", .restAt = design(382, 755),
             .restPictureFirst = true, .pourAt = design(590, 590), .hold = 5.2f, .backAt = design(382, 755),
             .waitBack = 0.5f, .outAt = design(1150, 755), .streamDelay = 1.1f, .streamSound = "add_powder.mp3",
             .layerDelay = 0.6f, .layerScaleTime = 3, .burstAfter = 1, .contentsDelay = 0.6f, .contentsDrop = 15,
             .contentsScale = 0.95f},
            {.step = 3, .heldPicture = "tem3_water2.png", .restPicture = "tem3_water1.png", .restAt = design(420, 725),
             .pourAt = design(559, 592), .tiltedPicture = "tem3_water3.png", .rightedPicture = "tem3_water2.png",
             .backAt = design(382, 755), .outAt = design(1150, 755), .streamSound = "pouring_juice.mp3",
             .burstAfter = 0.2f},
            {.step = 4, .heldPicture = "tem2_baking_powder1.png", .restPicture = "tem2_baking_powder.png",
             .restAt = design(382, 745), .pourAt = design(505, 560), .backAt = design(382, 745),
             .outAt = design(1150, 745), .streamSound = "add_powder.mp3"},
            {.step = 5, .heldPicture = "tem3_corn_starch1.png", .restPicture = "tem3_corn_starch4.png",
             .restAt = design(382, 745), .pourAt = design(610, 545), .tilt = -40, .backAt = design(382, 745),
             .outAt = design(1150, 745), .streamSound = "add_powder.mp3", .contentsDelay = 1.2f, .contentsDrop = 10},
            {.step = 6, .motion = PourMotion::Shake, .heldPicture = "sushi2_salt1.png", .restPicture = "sushi2_salt2.png",
             .restAt = design(382, 711), .pourAt = design(580, 535), .tilt = -120, .hold = 1.5f,
             .backAt = design(382, 711), .outAt = design(1150, 711), .shakeAt = design(580, 535), .streamDelay = 1.6f,
             .streamTime = 1.4f, .streamSound = "add_powder.mp3", .layerDelay = 1.7f, .layerTime = 1,
             .layerGrows = true},
        };
        // Here the bowl egg also gets its own picture as it appears, 2 s after the drop. The 0.5 s
        // pause and the burst follow the second yolk, not each egg.
        t.eggs = {.crackedPicture = "screen1_egg_ani0.png", .bowlEggPicture = "tem3_egg2.png",
                  .parkAfterDrop = designY(5000, 4000), .parkAfterRelease = design(3830, 4870),
                  .knockAt = design(212, 458), .afterCrackTo = design(384, 577), .burstBeforeNext = 0.5f};
        // eggsFollowLead stays false, so each bowl egg fades from its own opacity, for example
        // 255, 253, 251, independently of the flour.
        t.stir = {.moveTargetAtPick = true, .targetAtPick = design(384, 375),
                  .stagePictures = {"tem3_bowl_ani2.png", "tem3_bowl_ani3.png", "tem3_bowl_ani4.png"}};
        return t;
    }();
    return table;
}

}  // namespace mechanics
