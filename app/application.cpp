#include "application.h"

#include <engine/node.h>

namespace app {

std::unique_ptr<engine::Application> createApplication(const HostConfig&, ReportHooks&) {
    return std::make_unique<EmptyApp>();
}

bool EmptyApp::applicationDidFinishLaunching() {
    engine::Scene* scene = engine::Scene::create();
    if (!scene) return false;
    engine::Director::getInstance()->runWithScene(scene);
    return true;
}

void EmptyApp::applicationDidEnterBackground() { engine::Director::getInstance()->stopAnimation(); }

void EmptyApp::applicationWillEnterForeground() { engine::Director::getInstance()->startAnimation(); }

}  // namespace app
