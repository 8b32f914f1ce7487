/*
 * Turns PNG and JPEG bytes into RGBA pixels, four bytes each, and back, and runs a pool of threads
 * for such work. The format is taken from the leading bytes, not from a file name, and the sides
 * are checked before pixel memory is allocated. Decoding fills a PixelBuffer that the caller owns
 * and touches no shared state, so it can run on any thread; Image then takes the finished pixels.
 * The pool knows nothing about pictures and just runs the jobs it is handed.
 */
#include <engine/files.h>
#include <engine/image.h>

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace engine {

namespace {

// Taking long long lets libpng's unsigned 32-bit sides and TurboJPEG's int ones be compared
// without wrapping. Callers check here before they narrow to int or multiply the sides.
bool saneSize(long long w, long long h) {
    return w > 0 && h > 0 && w <= kMaxImageSide && h <= kMaxImageSide;
}

// The length is tested first, so input shorter than the signature is never read past its end.
bool isPNG(const uint8_t* d, size_t n) {
    static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return n >= 8 && std::memcmp(d, sig, 8) == 0;
}

bool isJPEG(const uint8_t* d, size_t n) { return n >= 3 && d[0] == 0xff && d[1] == 0xd8 && d[2] == 0xff; }

}  // namespace

bool Image::init(const std::string& path) {
    if (path.empty()) return false;
    // A file that can't be read comes back as no bytes, which decodePicture refuses, so there is
    // no separate check here.
    auto bytes = files::readAll(files::fullPathForAsset(path));
    return init(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

bool Image::init(const uint8_t* data, size_t size) {
    // Decoded into a local buffer, so a picture already held survives a failed decode.
    PixelBuffer px;
    return decodePicture(data, size, px) && init(std::move(px));
}

bool Image::init(int width, int height, const uint8_t* rgba) {
    if (!rgba || !saneSize(width, height)) return false;
    width_ = width;
    height_ = height;
    // Copies the pixels; the caller must supply width * height * 4 bytes, 16 for a 2 x 2 picture,
    // as the length can't be checked here. The size_t cast comes first so that the product isn't
    // computed in int.
    pixels_.assign(rgba, rgba + size_t(width) * height * 4);
    return true;
}

bool Image::init(int width, int height, std::vector<uint8_t>&& rgba) {
    // The byte count must match exactly: 3 x 2 needs 24. On refusal nothing has been moved, so the
    // caller still has its pixels.
    if (!saneSize(width, height) || rgba.size() != size_t(width) * height * 4) return false;
    width_ = width;
    height_ = height;
    pixels_ = std::move(rgba);
    return true;
}

// --- any thread -------------------------------------------------------------------------------

namespace {

bool decodePNG(const uint8_t* data, size_t size, PixelBuffer& out) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    // libpng checks this field, so it has to be set before the first call.
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, data, size)) return false;
    if (!saneSize(img.width, img.height)) {
        png_image_free(&img);
        return false;
    }
    // Asks libpng to convert whatever the file holds to 8-bit RGBA; a file without transparency
    // gets alpha 255.
    img.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(size_t(img.width) * img.height * 4);
    // A row stride of 0 means tightly packed rows, which matches the buffer size above.
    if (!png_image_finish_read(&img, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&img);
        return false;
    }
    // No png_image_free on this path: a finished read has already released libpng's state. out is
    // written only now, when nothing can fail any more.
    out.width = int(img.width);
    out.height = int(img.height);
    out.rgba = std::move(pixels);
    return true;
}

bool decodeJPEG(const uint8_t* data, size_t size, PixelBuffer& out) {
    tjhandle tj = tjInitDecompress();
    if (!tj) return false;
    int w = 0, h = 0, subsamp = 0, colorspace = 0;
    // The size test runs only if the header was read, and the pixel buffer is sized only if both
    // succeed.
    bool ok = tjDecompressHeader3(tj, data, static_cast<unsigned long>(size), &w, &h, &subsamp, &colorspace) == 0 &&
              saneSize(w, h);
    std::vector<uint8_t> pixels;
    if (ok) {
        pixels.resize(size_t(w) * h * 4);
        // A warning (a truncated stream, say) fails too: half a picture is not the picture.
        ok = tjDecompress2(tj, data, static_cast<unsigned long>(size), pixels.data(), w, w * 4, h, TJPF_RGBA, 0) == 0;
    }
    // Released before the result is looked at, so success and failure both free the decoder.
    tjDestroy(tj);
    if (!ok) return false;
    out.width = w;
    out.height = h;
    out.rgba = std::move(pixels);
    return true;
}

}  // namespace

// Reads only the header, so a true result doesn't promise that the pixels will decode. width and
// height are left untouched on failure.
bool readPictureSize(const uint8_t* data, size_t size, int& width, int& height) {
    if (!data || size == 0) return false;
    if (isPNG(data, size)) {
        png_image img;
        std::memset(&img, 0, sizeof img);
        img.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&img, data, size)) return false;
        const png_uint_32 w = img.width, h = img.height;
        // The read is not finished here, so libpng's state has to be freed by hand.
        png_image_free(&img);
        if (!saneSize(w, h)) return false;
        width = int(w);
        height = int(h);
        return true;
    }
    if (isJPEG(data, size)) {
        tjhandle tj = tjInitDecompress();
        if (!tj) return false;
        int w = 0, h = 0, subsamp = 0, colorspace = 0;
        const bool ok =
            tjDecompressHeader3(tj, data, static_cast<unsigned long>(size), &w, &h, &subsamp, &colorspace) == 0 &&
            saneSize(w, h);
        tjDestroy(tj);
        if (!ok) return false;
        width = w;
        height = h;
        return true;
    }
    return false;
}

bool decodePicture(const uint8_t* data, size_t size, PixelBuffer& out) {
    // Cleared here and again on failure, so out never keeps an earlier picture or a partial one.
    out = PixelBuffer{};
    if (!data || size == 0) return false;
    // The signature settles the format: a damaged PNG fails and is not tried as a JPEG.
    bool ok = isPNG(data, size) ? decodePNG(data, size, out) : isJPEG(data, size) && decodeJPEG(data, size, out);
    if (!ok) {
        out = PixelBuffer{};
        return false;
    }
    out.opaque = allOpaque(out.rgba.data(), size_t(out.width) * size_t(out.height));
    return true;
}

bool allOpaque(const uint8_t* rgba, size_t pixelCount) {
    if (!rgba) return false;
    // Eight pixels at a time: their alpha bytes ANDed together stay 255 only if all are.
    size_t i = 0;
    // Each pass covers 32 bytes, two pixels to a word. For 20 pixels two passes check 16 and the
    // loop below the last 4. A count of 0 with a valid pointer gives true.
    for (; i + 8 <= pixelCount; i += 8) {
        uint64_t a, b, c, d;
        // memcpy because rgba need not be aligned for 64-bit reads.
        std::memcpy(&a, rgba + i * 4, 8);
        std::memcpy(&b, rgba + i * 4 + 8, 8);
        std::memcpy(&c, rgba + i * 4 + 16, 8);
        std::memcpy(&d, rgba + i * 4 + 24, 8);
        // Bytes 3 and 7 of each word, wherever the machine puts them.
        constexpr uint64_t kAlpha =
            std::endian::native == std::endian::little ? 0xff000000ff000000ull : 0x000000ff000000ffull;
        // One alpha of 254 is enough to fail: its lowest bit is 0, so the ANDed byte can't be 255.
        if ((a & b & c & d & kAlpha) != kAlpha) return false;
    }
    for (; i < pixelCount; ++i)
        if (rgba[i * 4 + 3] != 255) return false;
    return true;
}

namespace {

// The picture workers. Threads start with the first job. The pool is never destroyed: at exit
// the threads end with the process, so no thread (the network thread, say) can hand a job to a
// pool that static destruction has already taken down.
class PictureWorkers {
public:
    static PictureWorkers& instance() {
        static PictureWorkers* pool = new PictureWorkers();
        return *pool;
    }
    void run(std::function<void()> job) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Checked under the lock, so two first callers can't both start threads. The new threads
        // wait for the mutex until this call releases it.
        if (threads_.empty()) {
            const unsigned n = pictureWorkerCount();
            for (unsigned i = 0; i < n; ++i) threads_.emplace_back([this] { work(); });
        }
        queue_.push_back(std::move(job));
        wake_.notify_one();
    }

private:
    void work() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            // The condition covers both a spurious wake-up and a job queued before this thread
            // began to wait.
            wake_.wait(lock, [this] { return !queue_.empty(); });
            std::function<void()> job = std::move(queue_.front());
            queue_.pop_front();
            // Jobs run without the lock, so the threads work in parallel and a job may itself
            // queue another. A job must not throw: an exception leaving a thread ends the process.
            lock.unlock();
            job();
            job = nullptr;  // what it holds goes before the lock is taken again
            lock.lock();
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    std::vector<std::thread> threads_;
};

}  // namespace

void runOnPictureWorker(std::function<void()> job) {
    // An empty function is dropped here, since calling it on a worker would throw.
    if (job) PictureWorkers::instance().run(std::move(job));
}

// hardware_concurrency may return 0 when the number is unknown; without the minimum of 1 no thread
// would start and the queue would never empty.
unsigned pictureWorkerCount() { return std::max(1u, std::thread::hardware_concurrency()); }

// Encodes in two passes, first asking libpng for a size and then writing. The result is empty if
// there are no pixels or either pass fails.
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
    // The write sets size to the bytes really used, so any surplus is cut off.
    out.resize(size);
    return out;
}

// JPEG has no alpha, so transparency is lost. Quality is brought into 1 to 100: 0 becomes 1 and
// 150 becomes 100.
std::vector<uint8_t> Image::encodeJPEG(int quality) const {
    std::vector<uint8_t> out;
    if (pixels_.empty()) return out;
    if (quality < 1) quality = 1;
    if (quality > 100) quality = 100;
    tjhandle tj = tjInitCompress();
    if (!tj) return out;
    // A null pointer makes TurboJPEG allocate the output itself, which is why it is copied to out
    // and released with tjFree.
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
