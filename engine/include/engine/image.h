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
//
// Off the engine thread. An Image is a Ref, so it belongs to the engine thread; the functions
// after it (readPictureSize, decodePicture, runOnPictureWorker) touch no Ref and no GL and may
// be called from any thread. The picture workers are a pool of one thread per core, started on
// first use: the texture cache decodes files there (texture.h) and the HTTP client decodes
// picture replies there (http.h), while the engine thread goes on building the scene.
#pragma once

#include <engine/base.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

inline constexpr int kMaxImageSide = 8192;

// Decoded pixels outside any Ref: RGBA8, straight alpha, top row first.
struct PixelBuffer {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    bool opaque = false;  // every alpha is 255
};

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
    // Takes over decoded pixels (false when they are not a sane picture).
    bool init(PixelBuffer&& pixels) { return init(pixels.width, pixels.height, std::move(pixels.rgba)); }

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
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> pixels_;
};

// The size a PNG or JPEG declares in its header, read without decoding a pixel. False when the
// bytes do not start as a PNG or JPEG or the size is not within kMaxImageSide. A picture whose
// header reads may still fail to decode (a damaged or truncated body).
bool readPictureSize(const uint8_t* data, size_t size, int& width, int& height);

// Decodes a whole PNG or JPEG (what Image::init does), on any thread; also tells whether every
// pixel is opaque. False, with out left empty, when the bytes are no valid picture.
bool decodePicture(const uint8_t* data, size_t size, PixelBuffer& out);

// True when every alpha byte of width*height RGBA8 pixels is 255.
bool allOpaque(const uint8_t* rgba, size_t pixelCount);

// Runs job on a picture worker, in submission order as workers become free. Jobs still queued
// when the process exits are dropped (the workers end with it). The job must touch no Ref and
// no GL.
void runOnPictureWorker(std::function<void()> job);
// Threads of the pool: the machine's cores (at least 1).
unsigned pictureWorkerCount();

}  // namespace engine
