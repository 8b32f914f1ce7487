// image.h: decoded pictures in memory, and encoding them back to PNG or JPEG bytes.
//
// An Image holds RGBA8 pixels, straight (not premultiplied) alpha, top row first. It decodes
// PNG (libpng) and JPEG (libjpeg-turbo), told apart by their leading bytes, not by the file
// name. Input is validated: empty, truncated or corrupt data and pictures wider or taller than
// kMaxImageSide fail to load. Loading functions do not log; the caller decides what a failure
// means (the texture cache logs it once and shows a placeholder).
//
// File names go through the asset search path (files.h): a bare name is looked up in the asset
// folders, absolute paths and paths into the writable folder are used as they are.
#pragma once

#include <engine/base.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

inline constexpr int kMaxImageSide = 8192;

class Image : public Ref {
public:
    // Null when the file is missing or is not a valid picture.
    static Image* createFromFile(const std::string& path) { return makeObject<Image>(path); }
    static Image* createFromBytes(const uint8_t* data, size_t size) { return makeObject<Image>(data, size); }
    // Copies width*height RGBA8 pixels, top row first (null when the size is not sane).
    static Image* createFromPixels(int width, int height, const uint8_t* rgba) {
        return makeObject<Image>(width, height, rgba);
    }

    bool init(const std::string& path);
    bool init(const uint8_t* data, size_t size);
    bool init(int width, int height, const uint8_t* rgba);
    // Takes over width*height RGBA8 pixels, top row first, without copying them (false when the
    // size is not sane or the buffer is not exactly that size).
    bool init(int width, int height, std::vector<uint8_t>&& rgba);

    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    // width * height * 4 bytes, top row first.
    const uint8_t* getData() const { return pixels_.data(); }
    size_t getDataSize() const { return pixels_.size(); }

    // PNG with alpha. Empty on failure.
    std::vector<uint8_t> encodePNG() const;
    // JPEG without alpha (the colour channels as they are), quality 1..100. Empty on failure.
    std::vector<uint8_t> encodeJPEG(int quality = 90) const;

private:
    bool decodePNG(const uint8_t* data, size_t size);
    bool decodeJPEG(const uint8_t* data, size_t size);

    int width_ = 0, height_ = 0;
    std::vector<uint8_t> pixels_;
};

}  // namespace engine
