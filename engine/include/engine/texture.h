// texture.h: GL textures and the texture cache.
//
// A Texture2D is one RGBA8 GL texture with straight (not premultiplied) alpha, linear filtering
// and edges clamped. Its content size in points equals its size in pixels. Creating a texture
// needs a current GL context to be drawable; without one it still knows its size.
//
// The TextureCache maps picture paths to textures:
//  - addImage(path) returns the cached texture, unless the file changed on disk since it was
//    loaded (size or modification time differ, or for a file written moments before it was
//    cached, its bytes differ): then it is loaded again, so a rewritten picture is never served
//    stale. Sprites that hold the old texture keep it.
//  - A missing or undecodable picture gives a placeholder texture (a 64x64 magenta-and-black
//    checker) and one log line per path, never null. Once the file appears it is loaded.
//  - addImage(image, key) makes a texture from an image and caches it under key, replacing what
//    was there; addImage(key) then returns it.
//  - removeUnusedTextures() drops every texture that nothing but the cache holds.
#pragma once

#include <engine/base.h>
#include <engine/math.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <unordered_set>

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

    bool init(Image* image);
    bool init(const uint8_t* rgba, int width, int height);

    // GL texture name (0 when there was no GL context).
    uint32_t getName() const { return name_; }
    int getPixelsWide() const { return width_; }
    int getPixelsHigh() const { return height_; }
    Size getContentSize() const { return {float(width_), float(height_)}; }

    ~Texture2D() override;

private:
    uint32_t name_ = 0;
    int width_ = 0, height_ = 0;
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
    std::unordered_set<std::string> logged_;
};

}  // namespace engine
