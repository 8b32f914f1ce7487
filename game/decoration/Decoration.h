// Decoration.h: the plating screen of sushi and takoyaki. Until plating is built this is a bare
// screen: an empty layer under its own class name, so that the route ends somewhere the report
// can name. Engine thread only.
#pragma once

#include "shell/Factory.h"

#include <engine/node.h>

class Decoration : public engine::Layer {
public:
    static engine::Scene* createScene() { return sceneWith<Decoration>(); }
    static Decoration* create() { return makeZeroFilled<Decoration>(); }
    bool init() override { return Layer::init(); }
};
