/*
 * Loads pictures into GL textures and caches them by file path or by a given key. A texture made
 * from encoded bytes knows its size at once, while a worker decodes the pixels into a job both
 * sides share; asking for its name or opacity, or the cache's upload pass, collects the result and
 * sends it to GL. The cache compares size, modification time and content hash to decide whether to
 * load a file again. Pictures that cannot be read or decoded become a magenta and black checker.
 */
#include <engine/files.h>
#include <engine/image.h>
#include <engine/log.h>
#include <engine/texture.h>

#include <GLES2/gl2.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace engine {

namespace fs = std::filesystem;

// --- Texture2D --------------------------------------------------------------------------------

namespace {

std::vector<uint8_t> checkerPixels() {
    constexpr int n = kPlaceholderSide, cell = 8;
    std::vector<uint8_t> px(size_t(n) * n * 4);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            uint8_t* p = &px[(size_t(y) * n + x) * 4];
            // Whole cells alternate: pixel (0,0) gives 0+0, even, magenta; (8,0) gives 1+0, odd,
            // black; (8,8) gives 2, magenta again.
            bool magenta = ((x / cell) + (y / cell)) % 2 == 0;
            p[0] = magenta ? 255 : 0;
            p[1] = 0;
            p[2] = magenta ? 255 : 0;
            p[3] = 255;
        }
    return px;
}

bool saneSide(int w, int h) { return w > 0 && h > 0 && w <= kMaxImageSide && h <= kMaxImageSide; }

// Pixel bytes given to GL so far (engine thread only).
uint64_t gUploadedBytes = 0;

// One background decode: the worker fills `pixels` and sets `done`; the engine thread waits for
// it. `abandoned` lets a job that has not started skip the work for a texture that went.
struct DecodeJob {
    std::vector<uint8_t> bytes;
    std::atomic<bool> abandoned{false};
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool ok = false;
    PixelBuffer pixels;
};

}  // namespace

struct Texture2D::Decode {
    std::shared_ptr<DecodeJob> job;
    std::function<void()> onFailed;
};

bool Texture2D::init(Image* image) {
    return image && init(image->getData(), image->getWidth(), image->getHeight());
}

bool Texture2D::init(const uint8_t* rgba, int width, int height) {
    if (!saneSide(width, height)) return false;
    width_ = width;
    height_ = height;
    // Null pixels are allowed: the texture gets its size and storage with undefined contents, and
    // counts as not opaque.
    opaque_ = rgba && allOpaque(rgba, size_t(width) * size_t(height));
    upload(rgba, width, height);
    return true;
}

bool Texture2D::init(std::vector<uint8_t> bytes, int width, int height, std::function<void()> onFailed) {
    if (!saneSide(width, height)) return false;
    width_ = width;
    height_ = height;
    // The worker's lambda holds its own reference to the job and never touches the texture, so the
    // texture may be destroyed while the decode runs.
    auto job = std::make_shared<DecodeJob>();
    job->bytes = std::move(bytes);
    decode_ = std::make_shared<Decode>();
    decode_->job = job;
    decode_->onFailed = std::move(onFailed);
    runOnPictureWorker([job] {
        PixelBuffer px;
        const bool ok = !job->abandoned && decodePicture(job->bytes.data(), job->bytes.size(), px);
        std::vector<uint8_t>().swap(job->bytes);
        std::lock_guard<std::mutex> lock(job->mutex);
        job->ok = ok;
        job->pixels = std::move(px);
        // Set even when the job was abandoned or the decode failed, since a waiting finishDecode
        // would otherwise sleep forever. The mutex also covers ok and pixels, so whoever sees done
        // sees them complete.
        job->done = true;
        job->finished.notify_all();
    });
    return true;
}

void Texture2D::upload(const uint8_t* rgba, int width, int height) {
    if (name_ == 0) {
        GLuint name = 0;
        glGenTextures(1, &name);
        if (name == 0) return;  // no GL context: a texture that only knows its size
        name_ = name;
    }
    glBindTexture(GL_TEXTURE_2D, name_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    gUploadedBytes += uint64_t(width) * uint64_t(height) * 4;
}

// With wait false, an unfinished job is left for a later call; with wait true, the caller blocks
// until the worker sets done. Once the result has been collected, further calls do nothing.
void Texture2D::finishDecode(bool wait) {
    if (!decode_) return;
    DecodeJob& job = *decode_->job;
    std::unique_lock<std::mutex> lock(job.mutex);
    if (!job.done && !wait) return;
    job.finished.wait(lock, [&job] { return job.done; });
    PixelBuffer px = std::move(job.pixels);
    // A decoded size that differs from the header's counts as failure, because callers may already
    // have used width_ and height_: 640x480 promised and 640x479 decoded draws the checker.
    const bool ok = job.ok && px.width == width_ && px.height == height_;
    // Unlock before decode_ is released: the local below may hold the job's last reference, and a
    // mutex must not be destroyed while locked.
    lock.unlock();
    // Emptying decode_ first makes a nested call from onFailed return at the top, and the local
    // keeps the callback alive while it runs.
    std::shared_ptr<Decode> decode = std::move(decode_);
    if (ok) {
        opaque_ = px.opaque;
        upload(px.rgba.data(), px.width, px.height);
        return;
    }
    // The checker, stretched over the size the header gave.
    opaque_ = true;
    const std::vector<uint8_t> checker = checkerPixels();
    upload(checker.data(), kPlaceholderSide, kPlaceholderSide);
    if (decode->onFailed) decode->onFailed();
}

uint32_t Texture2D::getName() {
    finishDecode();
    return name_;
}

bool Texture2D::isOpaque() {
    finishDecode();
    return opaque_;
}

Texture2D::~Texture2D() {
    if (decode_) decode_->job->abandoned = true;
    if (name_) {
        GLuint name = name_;
        glDeleteTextures(1, &name);
    }
}

Texture2D* Texture2D::createPlaceholder() {
    const std::vector<uint8_t> px = checkerPixels();
    return createWithData(px.data(), kPlaceholderSide, kPlaceholderSide);
}

Texture2D* Texture2D::createPlaceholder(int width, int height) {
    if (!saneSide(width, height)) return nullptr;
    Texture2D* texture = createPlaceholder();
    if (texture) {
        // Only the reported size changes; the GL image keeps kPlaceholderSide pixels a side.
        texture->width_ = width;
        texture->height_ = height;
    }
    return texture;
}

// --- TextureCache -----------------------------------------------------------------------------

namespace {

uint64_t hashBytes(const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// File systems keep modification times with a coarse clock (a tick of a few milliseconds, whole
// seconds on some): a file rewritten within the same tick with the same size looks unchanged.
constexpr auto kRacyWindow = std::chrono::seconds(2);

}  // namespace

TextureCache::TextureCache() : logged_(std::make_shared<std::unordered_set<std::string>>()) {}
TextureCache::~TextureCache() = default;

Texture2D* TextureCache::addImage(const std::string& path) {
    // A picture stored by the Image overload wins over a file of the same name and is not checked
    // against the disk.
    if (auto named = entries_.find(path); named != entries_.end() && !named->second.fromFile)
        return named->second.texture.get();
    std::string full = files::fullPathForAsset(path);
    if (full.empty()) full = path;

    std::error_code ec;
    bool exists = fs::is_regular_file(full, ec);
    uintmax_t size = exists ? fs::file_size(full, ec) : 0;
    if (ec) exists = false, size = 0;
    fs::file_time_type mtime = exists ? fs::last_write_time(full, ec) : fs::file_time_type{};
    if (ec) exists = false, size = 0, mtime = {};

    auto it = entries_.find(full);
    Entry* e = it == entries_.end() || !it->second.fromFile ? nullptr : &it->second;

    // A missing file has size 0 and an empty time, and matches only an entry also marked missing.
    bool sameStamp = e && e->fileSize == size && e->mtime == mtime && (exists || e->missing);
    // The stamp alone is enough once the last check came over 2 seconds after the modification:
    // changed at 10:00:00 and checked at 10:00:01 means reading again, checked at 10:00:03 does
    // not.
    if (sameStamp && (!exists || mtime + kRacyWindow < e->verifiedAt)) return e->texture.get();

    // Taken before the read, so a write that lands during it falls inside the racy window and the
    // file is hashed again next time.
    auto readAt = fs::file_time_type::clock::now();
    auto bytes = exists ? files::readAll(full) : decltype(files::readAll(full)){};
    uint64_t hash = hashBytes(bytes.data(), bytes.size());
    if (sameStamp && hash == e->contentHash) {
        e->verifiedAt = readAt;
        return e->texture.get();
    }

    Entry fresh;
    fresh.fromFile = true;
    fresh.fileSize = size;
    fresh.mtime = mtime;
    fresh.contentHash = hash;
    fresh.verifiedAt = readAt;
    int width = 0, height = 0;
    const bool header = readPictureSize(bytes.data(), bytes.size(), width, height);
    const bool empty = exists && bytes.empty();
    // Shares the logged set rather than the cache, because a failed decode may report after the
    // cache is gone. Each full path is warned about once.
    auto report = [logged = logged_, full, path, exists, empty](const std::string& drawn) {
        if (logged->insert(full).second)
            warn("Picture \"%s\" %s; drawing a placeholder%s", exists ? full.c_str() : path.c_str(),
                 !exists ? "is missing" : empty ? "is empty" : "is not a valid PNG or JPEG picture", drawn.c_str());
    };
    if (header) fresh.texture = Texture2D::createDecoding(std::move(bytes), width, height, [report] { report(""); });
    if (!fresh.texture) {
        // A copy the damaged one hides (the build's own art) still tells the picture's size.
        std::string drawn;
        for (const std::string& standIn : files::pathsForAsset(path)) {
            if (standIn == full) continue;
            const std::vector<uint8_t> other = files::readAll(standIn);
            if (!readPictureSize(other.data(), other.size(), width, height)) continue;
            fresh.texture = Texture2D::createPlaceholder(width, height);
            drawn = " at the size of the copy it hides (" + std::to_string(width) + "x" + std::to_string(height) + ")";
            break;
        }
        // Also set for a file that exists but has no readable header; its placeholder is kept
        // while stamp and hash stay the same.
        fresh.missing = true;
        if (!fresh.texture) fresh.texture = Texture2D::createPlaceholder();
        report(drawn);
    }
    Entry& slot = entries_[full];
    slot = std::move(fresh);
    return slot.texture.get();
}

Texture2D* TextureCache::addImage(Image* image, const std::string& key) {
    if (!image) return nullptr;
    Texture2D* texture = Texture2D::create(image);
    if (!texture) return nullptr;
    Entry& slot = entries_[key];
    slot = Entry{};
    slot.texture = texture;
    return texture;
}

void TextureCache::removeUnusedTextures() {
    // A count of 1 means the entry is the last holder; a texture still in use elsewhere stays
    // cached.
    std::erase_if(entries_, [](const auto& kv) { return kv.second.texture->referenceCount() == 1; });
}

void TextureCache::removeAllTextures() { entries_.clear(); }

void TextureCache::uploadDecoded(size_t budgetBytes) {
    // A new screen's pictures are decoded within the frame that builds it; uploading them all in
    // that frame would make it the longest of the screen (the GL driver fills fresh memory for
    // each), so they go a budget a frame, and those the next frame draws go then.
    const uint64_t budget = budgetBytes;
    for (auto& kv : entries_) {
        // Uploads caused by drawing since the last call count too: with a budget of 4 MB and 5 MB
        // already sent, nothing goes here. The second test lets one finished picture through even
        // when the budget is 0.
        if (gUploadedBytes - uploadedMark_ >= budget && gUploadedBytes != uploadedMark_) break;
        if (kv.second.texture->isDecoding()) kv.second.texture->finishDecode(false);
    }
    uploadedMark_ = gUploadedBytes;
}

}  // namespace engine
