// PlaceholderTitle.h: a bare title screen that stands in for the real one until it exists: the
// title's background and nothing else. Its creation stores indexScene = 0, since the title is the
// current screen.
#pragma once

#include <engine/node.h>

class PlaceholderTitle : public engine::Layer {
public:
    // Null when the layer cannot be created.
    static PlaceholderTitle* create();
    // A new scene holding a new PlaceholderTitle; null when the layer cannot be created.
    static engine::Scene* createScene();

    PlaceholderTitle();
    bool init() override;

private:
    engine::Size visibleSize;
    engine::Vec2 origin;
};
