// texture.h: GL textures and the texture cache.
//
// A Texture2D is one RGBA8 GL texture with straight (not premultiplied) alpha, linear filtering
// and edges clamped. Its content size in points equals its size in pixels. Creating a texture
// needs a current GL context to be drawable; without one it still knows its size.
//
// A texture knows whether every pixel of it is opaque (alpha 255); the renderer then draws it
// without blending where that gives the same pixels (renderer.h).
//
// Decoding in the background. A texture made with createDecoding() knows its size at once (from
// the picture's header) while its pixels are decoded on a picture worker (image.h); the engine
// thread uploads them the first time the texture's GL name or opacity is asked for (drawing asks
// first), waiting for the decode if it is still running, so a sprite is never drawn blank.
// finishDecode(false) uploads a decode that has completed without waiting; the cache does that
// for its textures at every frame end (Director). A picture whose header reads but whose body
// fails to decode keeps the size its header gave, which game code may already have used for
// content sizes and boxes, and shows the placeholder checker stretched over it; its failure is
// reported once, when it is found (on the engine thread).
//
// The TextureCache maps picture paths to textures:
//  - addImage(path) returns the cached texture, unless the file changed on disk since it was
//    loaded (size or modification time differ, or for a file written moments before it was
//    cached, its bytes differ): then it is loaded again, so a rewritten picture is never served
//    stale. Sprites that hold the old texture keep it. The file is read and its header checked
//    on the engine thread; its pixels are decoded in the background as above.
//  - A missing picture, or bytes that are no PNG or JPEG header, give a placeholder texture (a
//    magenta-and-black checker) at once: at the size of the picture's stand-in when a later
//    folder on the asset search path holds a readable picture of the same name (the build's own
//    art behind an asset folder given first), so that boxes and touch areas made from the size
//    stay as they were; else 64x64. A body that fails to decode behind a good header gives the
//    stretched checker at the header's size when it is found. Either way the picture is named
//    once per path on stderr, whatever the log switch (warn() in log.h), and the result is never
//    null. Once the file appears (or is rewritten) it is loaded.
//  - addImage(image, key) makes a texture from an image and caches it under key, replacing what
//    was there; addImage(key) then returns it.
//  - removeUnusedTextures() drops every texture that nothing but the cache holds, one still
//    decoding too (a decode that has not started is then skipped).
#pragma once

#include <engine/base.h>
#include <engine/math.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace engine {

class Image;

inline constexpr int kPlaceholderSide = 64;

class Texture2D : public Ref {
public:
    static Texture2D* create(Image* image) { return makeObject<Texture2D>(image); }
    // width*height RGBA8 pixels, top row first; null pixels leave the texture's contents
    // undefined (a render target).
    static Texture2D* createWithData(const uint8_t* rgba, int width, int height) {
        return makeObject<Texture2D>(rgba, width, height);
    }
    // The magenta-and-black checker shown for pictures that could not be loaded.
    static Texture2D* createPlaceholder();
    // The checker stretched over width x height points (64x64 pixels in GL); null when the size
    // is not sane.
    static Texture2D* createPlaceholder(int width, int height);
    // PNG or JPEG bytes whose header gave width x height (readPictureSize), decoded in the
    // background (above). onFailed runs on the engine thread if the body does not decode.
    static Texture2D* createDecoding(std::vector<uint8_t> bytes, int width, int height,
                                     std::function<void()> onFailed = {}) {
        return makeObject<Texture2D>(std::move(bytes), width, height, std::move(onFailed));
    }

    bool init(Image* image);
    bool init(const uint8_t* rgba, int width, int height);
    bool init(std::vector<uint8_t> bytes, int width, int height, std::function<void()> onFailed);

    // GL texture name (0 when there was no GL context). Finishes a background decode first.
    uint32_t getName();
    // Every pixel has alpha 255. Finishes a background decode first.
    bool isOpaque();
    int getPixelsWide() const { return width_; }
    int getPixelsHigh() const { return height_; }
    Size getContentSize() const { return {float(width_), float(height_)}; }

    // Pixels still being decoded in the background (not yet uploaded).
    bool isDecoding() const { return decode_ != nullptr; }
    // Uploads the pixels of a background decode: with wait, once it is done; without, only if it
    // is done already. Nothing for a texture that is not decoding.
    void finishDecode(bool wait = true);

    ~Texture2D() override;

private:
    struct Decode;
    void upload(const uint8_t* rgba, int width, int height);

    uint32_t name_ = 0;
    int width_ = 0, height_ = 0;
    bool opaque_ = false;
    std::shared_ptr<Decode> decode_;  // while decoding in the background
};

class TextureCache {
public:
    TextureCache();
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // Never null (a placeholder when the picture cannot be loaded).
    Texture2D* addImage(const std::string& path);
    // Null only when image is null or GL refuses the texture.
    Texture2D* addImage(Image* image, const std::string& key);
    void removeUnusedTextures();
    void removeAllTextures();
    size_t size() const { return entries_.size(); }
    // Uploads cached textures whose background decode has completed, without waiting, until
    // budgetBytes of pixels have gone to GL since the previous call (what drawing uploaded
    // meanwhile counts); at least one when nothing was uploaded since. The rest waits for later
    // calls, unless drawing needs it first.
    void uploadDecoded(size_t budgetBytes = SIZE_MAX);

private:
    struct Entry {
        RefPtr<Texture2D> texture;
        bool fromFile = false;   // false: made from an image under a key
        bool missing = false;    // the file could not be loaded: texture is a placeholder
        uintmax_t fileSize = 0;
        std::filesystem::file_time_type mtime{};
        uint64_t contentHash = 0;
        // The bytes were checked at this time; while the file's mtime is not clearly older than
        // it, a same-second rewrite could hide behind an equal stat, so the bytes are compared.
        std::filesystem::file_time_type verifiedAt{};
    };
    std::unordered_map<std::string, Entry> entries_;
    uint64_t uploadedMark_ = 0;  // uploadedBytes() at the end of the last uploadDecoded
    // Paths whose failure was logged; shared with the textures that report a failed decode later.
    std::shared_ptr<std::unordered_set<std::string>> logged_;
};

}  // namespace engine
