/*
 * Draws the dressed dish into two stacked textures, wears the upper one away bite by bite, and
 * saves the scene as a picture. fillDishLayers has to run before stampBite, which erases from the
 * full layer so that the empty one shows through. Nothing is remembered here: the layers, the mask
 * and the bite count come in from the caller.
 */
#include "decoration/Eating.h"

#include <engine/director.h>
#include <engine/files.h>
#include <engine/log.h>

using namespace engine;

namespace decoration {

Sprite* makeBiteMask(float scale) {
    Sprite* mask = Sprite::create(kBiteMaskFile);
    if (!mask) return nullptr;
    mask->setScale(scale);
    mask->setBlendFunc(BlendFunc::erase());
    mask->setPosition(kMaskParking);
    return mask;
}

RenderTexture* makeDishLayer(Size visible, bool opaque) {
    RenderTexture* layer = RenderTexture::create(int(visible.width), int(visible.height));
    if (!layer) return nullptr;
    if (opaque && layer->getSprite()) layer->getSprite()->setBlendFunc(BlendFunc::replace());
    layer->setPosition(visible.width / 2, visible.height / 2);
    layer->setVisible(false);
    return layer;
}

namespace {

// List order is drawing order, so later nodes cover earlier ones.
void drawInto(RenderTexture* target, const std::vector<Node*>& nodes) {
    target->begin();
    for (Node* node : nodes)
        if (node) target->visitNode(node);
    target->end();
}

}  // namespace

void fillDishLayers(RenderTexture* full, RenderTexture* empty, const std::vector<Node*>& dish,
                    const std::vector<Node*>& eaten) {
    if (!full || !empty) return;
    full->setVisible(true);
    full->clear(0, 0, 0, 1);
    empty->setVisible(true);
    empty->clear(0, 0, 0, 1);
    // The full layer is drawn while the food is still visible; the hiding has to come between the
    // two draws, or both layers would look the same. The eaten nodes stay hidden afterwards.
    drawInto(full, dish);
    for (Node* node : eaten)
        if (node) node->setVisible(false);
    drawInto(empty, dish);
}

void stampBite(RenderTexture* full, Sprite* mask, Vec2 world) {
    if (!full || !mask) return;
    // The mask is a child of the screen layer, which sits at the origin: world and layer points agree.
    mask->setPosition(mask->getParent() ? mask->getParent()->convertToNodeSpace(world) : world);
    full->stampAlpha(mask);
}

bool takePhoto(Node* scene, Size visible, std::function<void(bool)> done) {
    const std::string path = files::getWritablePath() + kPhotoFile;
    if (files::exists(path)) files::removeFile(path);
    RefPtr<RenderTexture> photo(RenderTexture::create(int(visible.width), int(visible.height)));
    auto report = [done](bool ok, const std::string&) {
        if (done) done(ok);
    };
    if (!photo || !scene) {
        log("Plating: no render texture for the photo");
        // Posted rather than called, so that done does not run inside takePhoto on this path.
        if (done) Director::getInstance()->post([done] { done(false); });
        return false;
    }
    photo->begin();
    photo->visitNode(scene);
    photo->end();
    return photo->saveToFile(kPhotoFile, RenderTexture::Format::JPEG, report);
}

const char* biteVoice(int biteCount) {
    switch (biteCount) {
        case 1: return "yummy.mp3";
        case 2: return "tasty.mp3";
        case 3: return "my_favorite-02.mp3";
        default: return nullptr;
    }
}

}  // namespace decoration
