// LevelHooks.h: a level screen's members as the hooks of the shared step mechanics.
//
// levelHooks(screen) binds every ScreenHooks entry to the screen's own operation: particle to
// DelayParticle, toolEntry to ToolEntry, handIndication to HandIndication, touchStatus to
// TouchStatus, praise to onFeedBackSound, hideHint and pointHint to hand hint 1 (hidden; or
// ArrowMove at the point with the rotation, type 2). Like the frame's call(), each does nothing
// once the screen is leaving, so a chain still running during the fade starts nothing.
#pragma once

#include "courses/level/LevelScreen.h"
#include "courses/mechanics/MechanicKit.h"

namespace mechanics {

ScreenHooks levelHooks(LevelScreen* screen);

// The screen's design scales.
inline DesignScales designScalesOf(const LevelScreen& screen) {
    return {screen.scaleX(), screen.scaleY(), screen.scaleMin()};
}

}  // namespace mechanics
