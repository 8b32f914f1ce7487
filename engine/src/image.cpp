#include <engine/files.h>
#include <engine/image.h>

#include <png.h>
#include <turbojpeg.h>

#include <cstring>

namespace engine {

namespace {

bool saneSize(long long w, long long h) {
    return w > 0 && h > 0 && w <= kMaxImageSide && h <= kMaxImageSide;
}

bool isPNG(const uint8_t* d, size_t n) {
    static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return n >= 8 && std::memcmp(d, sig, 8) == 0;
}

bool isJPEG(const uint8_t* d, size_t n) { return n >= 3 && d[0] == 0xff && d[1] == 0xd8 && d[2] == 0xff; }

}  // namespace

bool Image::init(const std::string& path) {
    if (path.empty()) return false;
    auto bytes = files::readAll(files::fullPathForAsset(path));
    return init(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

bool Image::init(const uint8_t* data, size_t size) {
    if (!data || size == 0) return false;
    if (isPNG(data, size)) return decodePNG(data, size);
    if (isJPEG(data, size)) return decodeJPEG(data, size);
    return false;
}

bool Image::init(int width, int height, const uint8_t* rgba) {
    if (!rgba || !saneSize(width, height)) return false;
    width_ = width;
    height_ = height;
    pixels_.assign(rgba, rgba + size_t(width) * height * 4);
    return true;
}

bool Image::init(int width, int height, std::vector<uint8_t>&& rgba) {
    if (!saneSize(width, height) || rgba.size() != size_t(width) * height * 4) return false;
    width_ = width;
    height_ = height;
    pixels_ = std::move(rgba);
    return true;
}

bool Image::decodePNG(const uint8_t* data, size_t size) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, data, size)) return false;
    if (!saneSize(img.width, img.height)) {
        png_image_free(&img);
        return false;
    }
    img.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(size_t(img.width) * img.height * 4);
    if (!png_image_finish_read(&img, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&img);
        return false;
    }
    width_ = int(img.width);
    height_ = int(img.height);
    pixels_ = std::move(pixels);
    return true;
}

bool Image::decodeJPEG(const uint8_t* data, size_t size) {
    tjhandle tj = tjInitDecompress();
    if (!tj) return false;
    int w = 0, h = 0, subsamp = 0, colorspace = 0;
    bool ok = tjDecompressHeader3(tj, data, static_cast<unsigned long>(size), &w, &h, &subsamp, &colorspace) == 0 &&
              saneSize(w, h);
    std::vector<uint8_t> pixels;
    if (ok) {
        pixels.resize(size_t(w) * h * 4);
        // A warning (a truncated stream, say) fails too: half a picture is not the picture.
        ok = tjDecompress2(tj, data, static_cast<unsigned long>(size), pixels.data(), w, w * 4, h, TJPF_RGBA, 0) == 0;
    }
    tjDestroy(tj);
    if (!ok) return false;
    width_ = w;
    height_ = h;
    pixels_ = std::move(pixels);
    return true;
}

std::vector<uint8_t> Image::encodePNG() const {
    std::vector<uint8_t> out;
    if (pixels_.empty()) return out;
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = png_uint_32(width_);
    img.height = png_uint_32(height_);
    img.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(img, size, 0, pixels_.data(), 0, nullptr)) return out;
    out.resize(size);
    if (!png_image_write_to_memory(&img, out.data(), &size, 0, pixels_.data(), 0, nullptr)) {
        out.clear();
        return out;
    }
    out.resize(size);
    return out;
}

std::vector<uint8_t> Image::encodeJPEG(int quality) const {
    std::vector<uint8_t> out;
    if (pixels_.empty()) return out;
    if (quality < 1) quality = 1;
    if (quality > 100) quality = 100;
    tjhandle tj = tjInitCompress();
    if (!tj) return out;
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    if (tjCompress2(tj, pixels_.data(), width_, width_ * 4, height_, TJPF_RGBA, &buf, &size, TJSAMP_420, quality, 0) ==
        0)
        out.assign(buf, buf + size);
    tjFree(buf);
    tjDestroy(tj);
    return out;
}

}  // namespace engine
