// Eating.h: the dish layers, the bite stamp and the photo of the plating screens.
//
// When eating starts the dressed dish is drawn twice into two render textures of the visible size:
// fullDishLayer (the dish as dressed) over emptyDishLayer (the same without the food, the side dish
// and the sauce). A bite stamps the bite mask, "eating.png", into fullDishLayer as an alpha stamp
// with the erase blend (render_texture.h): the layer keeps its colours and its alpha becomes
// alpha * (1 - mask alpha), so where the mask is opaque the empty plate below shows through. The
// bite's shape is the mask picture's alpha. Bites add up in the texture for the screen's life.
//
// The photo is the whole scene rendered once into a texture of the visible size and saved as
// "RenderedImage.jpg" (JPEG, colour only) in the writable folder through the render-texture
// save: read back at the end of the frame, written on the save worker, replacing the old file
// in one step. The old photo is removed first, so a save that fails leaves no photo of an
// earlier dish behind: the final screen then shows its empty frame.
//
// Engine thread only, with a GL view (without one the textures draw nothing and the photo fails).
#pragma once

#include <engine/math.h>
#include <engine/node.h>
#include <engine/render_texture.h>
#include <engine/sprite.h>

#include <functional>
#include <vector>

namespace decoration {

inline constexpr const char* kPhotoFile = "RenderedImage.jpg";
inline constexpr const char* kBiteMaskFile = "eating.png";
// Where the bite mask waits between bites: far outside the screen, under the background.
inline constexpr engine::Vec2 kMaskParking{100000, 100000};
inline constexpr int kMaskZ = -50;

// The mask sprite: "eating.png" at `scale`, with the bite blend, parked.
engine::Sprite* makeBiteMask(float scale);

// A dish layer: a render texture of the visible size (each side truncated to whole pixels),
// hidden, at the centre of the visible size so that it covers the screen. Null without memory
// or when the size is not drawable. An opaque layer (the empty dish: it is filled with opaque
// pixels only) is drawn replacing what lies under it, which gives the same pixels as blending
// and lets the renderer leave out what it covers.
engine::RenderTexture* makeDishLayer(engine::Size visible, bool opaque = false);

// Clears both layers to opaque black and shows them; draws `dish` (each node with its children,
// at its place on the screen, in order) into `full`; hides every node of `eaten`; draws `dish`
// again into `empty`. Null nodes are skipped.
void fillDishLayers(engine::RenderTexture* full, engine::RenderTexture* empty, const std::vector<engine::Node*>& dish,
                    const std::vector<engine::Node*>& eaten);

// Moves `mask` to `world` and stamps it into `full` through the alpha channel only; the colour
// mask is open on all four channels again afterwards. The mask stays where it was stamped.
void stampBite(engine::RenderTexture* full, engine::Sprite* mask, engine::Vec2 world);

// Renders `scene` into a new texture of the visible size and asks for it to be saved as the
// photo, after removing the photo there was. `done` hears, at the start of a later frame, whether
// the file was written. Returns false (after logging; `done` still hears false) when the render
// texture cannot be made or the save cannot be queued.
bool takePhoto(engine::Node* scene, engine::Size visible, std::function<void(bool ok)> done);

// The voice 0.3 s after a bite that found the voice timer idle, by the bite count then: 1
// "yummy.mp3", 2 "tasty.mp3", 3 "my_favorite-02.mp3"; null for any other count.
const char* biteVoice(int biteCount);
// The bite voice timer's length and the delay of the voice after the bite.
inline constexpr float kVoiceWindow = 1.0f;
inline constexpr float kVoiceDelay = 0.3f;
// Bites after which the camera shows (more than this many).
inline constexpr int kBitesBeforeCamera = 5;

}  // namespace decoration
