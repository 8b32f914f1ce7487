/*
 * Binds a level screen's own operations to the callbacks that the step mechanics fire. The lambdas
 * keep the bare screen pointer, so the hooks must not outlive the screen. Hiding the hint is not
 * held back by isLeaving(); it only needs the hint to exist.
 */
#include "courses/mechanics/LevelHooks.h"

using namespace engine;

namespace mechanics {

ScreenHooks levelHooks(LevelScreen* s) {
    ScreenHooks h;
    h.particle = [s](int kind, Node* node, Vec2 point) {
        if (!s->isLeaving()) s->DelayParticle(kind, node, point);
    };
    h.toolEntry = [s] {
        if (!s->isLeaving()) s->ToolEntry();
    };
    h.handIndication = [s] {
        if (!s->isLeaving()) s->HandIndication();
    };
    h.touchStatus = [s](bool on) {
        if (!s->isLeaving()) s->TouchStatus(on);
    };
    h.hideHint = [s] {
        if (Sprite* hint = s->getHandHint(1)) hint->setVisible(false);
    };
    h.pointHint = [s](Vec2 point, float rotation) {
        if (!s->isLeaving()) s->ArrowMove(s->getHandHint(1), point, int(rotation), 2);
    };
    h.praise = [s] {
        if (!s->isLeaving()) s->onFeedBackSound();
    };
    return h;
}

}  // namespace mechanics
