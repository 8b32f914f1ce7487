#include <engine/render_texture.h>

#include <engine/director.h>
#include <engine/files.h>
#include <engine/glview.h>
#include <engine/image.h>
#include <engine/log.h>
#include <engine/renderer.h>
#include <engine/sprite.h>
#include <engine/texture.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace engine {

namespace {

// Swaps the rows of an RGBA picture in place (GL reads back the bottom row first).
void flipRows(std::vector<uint8_t>& px, int width, int height) {
    const size_t row = size_t(width) * 4;
    std::vector<uint8_t> line(row);
    // The two indices meet in the middle, so the centre row of an odd height stays where it is.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = &px[size_t(top) * row];
        uint8_t* b = &px[size_t(bottom) * row];
        std::memcpy(line.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, line.data(), row);
    }
}

// One save: pixels read back on the engine thread, encoded and written on the worker.
struct SaveJob {
    std::vector<uint8_t> bottomUp;  // RGBA rows, bottom row first
    int width = 0, height = 0;
    RenderTexture::Format format = RenderTexture::Format::PNG;
    std::string path;

    // Guards done and ok only. The fields above are filled before the job is pushed and from then
    // on are used by the worker alone.
    std::mutex mutex;
    std::condition_variable doneCv;
    bool done = false;
    bool ok = false;

    void run() {
        flipRows(bottomUp, width, height);  // rows top first, as Image keeps them
        Image image;  // not through makeObject: the autorelease pool belongs to the engine thread
        std::vector<uint8_t> bytes;
        // The pixels are moved out, so a job can run only once. If init fails, bytes stays empty
        // and the failure is logged as an encoding error.
        if (image.init(width, height, std::move(bottomUp)))
            bytes = format == RenderTexture::Format::JPEG ? image.encodeJPEG(90) : image.encodePNG();
        bool written = false;
        if (bytes.empty())
            log("RenderTexture: can't encode %s", path.c_str());
        else
            written = files::writeAtomic(path, bytes);  // logs its own failure
        std::lock_guard<std::mutex> lock(mutex);
        // ok is set before done under the same lock, so whoever sees done also sees the final
        // result.
        ok = written;
        done = true;
        doneCv.notify_all();
    }
    bool isDone() {
        std::lock_guard<std::mutex> lock(mutex);
        return done;
    }
    bool wait() {
        std::unique_lock<std::mutex> lock(mutex);
        doneCv.wait(lock, [this] { return done; });
        return ok;
    }
};

// The thread that encodes and writes saves, one at a time in the order they were asked, so two
// saves of one file land in that order. It finishes its queue before the program ends.
class SaveWorker {
public:
    ~SaveWorker() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Set under the mutex so that the loop cannot miss it between testing its condition
            // and going to sleep.
            stopping_ = true;
        }
        wake_.notify_all();
        // loop() leaves only when the queue is empty, so this join waits for the remaining saves.
        // Destroying a thread that is still joinable would end the program.
        if (thread_.joinable()) thread_.join();
    }
    void push(std::shared_ptr<SaveJob> job) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(std::move(job));
            // The thread starts with the first save. Doing this under the mutex keeps two callers
            // from each starting one, and the new loop waits for the lock until push releases it.
            if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
        }
        wake_.notify_all();
    }
    void waitIdle() {
        std::unique_lock<std::mutex> lock(mutex_);
        // An empty queue is not enough: the last job has already left it while it is still being
        // written, and busy_ covers that time.
        idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
    }

private:
    void loop() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;  // stopping, and nothing left
            std::shared_ptr<SaveJob> job = std::move(queue_.front());
            queue_.pop_front();
            busy_ = true;
            // Encoding and writing run without the lock, so push() does not have to wait for a
            // file to finish.
            lock.unlock();
            job->run();
            lock.lock();
            busy_ = false;
            if (queue_.empty()) idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<std::shared_ptr<SaveJob>> queue_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

SaveWorker& saveWorker() {
    static SaveWorker worker;
    return worker;
}

Renderer& renderer() { return Director::getInstance()->getRenderer(); }

// Rows read back at a time: a picture larger than this strip is read over several frames.
constexpr size_t kStripPixels = 768 * 256;

int stripRows(int width) { return std::max(1, int(kStripPixels / size_t(std::max(width, 1)))); }

// Frames between the last strip and the callback of a large save: time for the worker to
// encode, so that headless the frame that waits for it seldom has to.
constexpr int kEncodeFrames = 6;

// fn at the start of the frames-th frame from now.
void inFrames(int frames, std::function<void()> fn) {
    if (frames <= 1) {
        Director::getInstance()->post(std::move(fn));
        return;
    }
    Director::getInstance()->post([frames, fn = std::move(fn)]() mutable { inFrames(frames - 1, std::move(fn)); });
}

// Runs at the start of a frame after the pixels were handed to the worker. Headless, where a
// run must repeat exactly, the first such frame waits for the file; in a window no frame waits:
// the callback runs in the first frame that finds the save done.
void finishSave(const std::shared_ptr<SaveJob>& job, const RenderTexture::SaveCallback& callback,
                const std::string& path) {
    Director* director = Director::getInstance();
    const GLView* view = director->getGLView();
    // Without a view the code waits, just as it does headless. In a window an unfinished job posts
    // this same check again.
    if (view && !view->isHeadless() && !job->isDone()) {
        director->post([job, callback, path] { finishSave(job, callback, path); });
        return;
    }
    // Returns at once when the job is already done, which is always so in a window.
    const bool ok = job->wait();
    if (callback) callback(ok, path);
}

}  // namespace

// A save whose pixels are being read back, strip by strip; engine thread only.
struct RenderTexture::SaveRead {
    RefPtr<RenderTexture> texture;
    std::shared_ptr<SaveJob> job;
    int nextRow = 0;  // GL rows [0, nextRow) have been read
    bool handedOver = false;

    // Reads the next strip (or all that is left) and hands the pixels to the worker once complete.
    void read(bool all) {
        RenderTexture& t = *texture;
        const int left = t.height_ - nextRow;
        const int rows = all ? left : std::min(stripRows(t.width_), left);
        if (rows > 0) {
            t.readRows(job->bottomUp, nextRow, rows);
            nextRow += rows;
        }
        if (nextRow < t.height_ || handedOver) return;
        handedOver = true;
        saveWorker().push(job);
        auto& reading = RenderTexture::reading();
        reading.erase(std::remove(reading.begin(), reading.end(), this), reading.end());
    }
};

std::vector<RenderTexture::SaveRead*>& RenderTexture::reading() {
    static std::vector<SaveRead*> saves;
    return saves;
}

void RenderTexture::finishReads(const RenderTexture* texture) {
    std::vector<SaveRead*> saves = reading();
    for (SaveRead* r : saves)
        if (!texture || r->texture.get() == texture) r->read(true);
}

bool RenderTexture::init(int widthPx, int heightPx) {
    if (widthPx <= 0 || heightPx <= 0 || widthPx > kMaxImageSide || heightPx > kMaxImageSide) {
        log("RenderTexture: bad size %d x %d", widthPx, heightPx);
        return false;
    }
    width_ = widthPx;
    height_ = heightPx;
    texture_ = Texture2D::createWithData(nullptr, widthPx, heightPx);
    if (!texture_) return false;
    // Without a GL texture name framebuffer_ stays 0, but init can still succeed. readBack() then
    // gives no pixels and saveToFile() refuses.
    if (texture_->getName()) {
        GLint previous = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        GLuint fb = 0;
        glGenFramebuffers(1, &fb);
        glBindFramebuffer(GL_FRAMEBUFFER, fb);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_->getName(), 0);
        const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        if (status == GL_FRAMEBUFFER_COMPLETE) {
            GLboolean mask[4] = {};
            glGetBooleanv(GL_COLOR_WRITEMASK, mask);
            // glClear obeys the colour mask, so a channel masked off by earlier drawing would keep
            // its old content. The caller's mask is put back afterwards.
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
            glColorMask(mask[0], mask[1], mask[2], mask[3]);
        }
        // The earlier binding is restored before the status is acted on, so a failed init also
        // leaves the caller drawing to its own target.
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            log("RenderTexture: %d x %d framebuffer is not usable (status 0x%x)", widthPx, heightPx, unsigned(status));
            glDeleteFramebuffers(1, &fb);
            return false;
        }
        framebuffer_ = fb;
    }
    sprite_ = Sprite::createWithTexture(texture_.get());
    if (!sprite_) return false;
    sprite_->setFlippedY(true);  // GL keeps the bottom row first
    sprite_->setPosition(float(widthPx) / 2, float(heightPx) / 2);
    anchor_ = {0.5f, 0.5f};
    contentSize_ = {float(widthPx), float(heightPx)};
    return true;
}

RenderTexture::~RenderTexture() {
    if (passes_ > 0) log("RenderTexture: destroyed between begin and end");
    if (framebuffer_) {
        GLuint fb = framebuffer_;
        glDeleteFramebuffers(1, &fb);
    }
}

void RenderTexture::begin() {
    if (passes_ == 0) finishReads(this);  // a save in progress keeps the picture it was asked for
    ++passes_;
    renderer().pushTarget(framebuffer_, width_, height_, {float(width_), float(height_)});
}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
    begin();
    renderer().clear({r, g, b, a});
}

void RenderTexture::end() {
    // Without this check an unpaired end would pop a target that someone else had pushed.
    if (passes_ == 0) {
        log("RenderTexture: end without begin");
        return;
    }
    --passes_;
    renderer().popTarget();
}

void RenderTexture::clear(float r, float g, float b, float a) {
    if (passes_ > 0) {
        renderer().clear({r, g, b, a});
        return;
    }
    // Outside a pass, a short one is opened just for the clear, so the current target is not the
    // one wiped.
    beginWithClear(r, g, b, a);
    end();
}

void RenderTexture::visitNode(Node* node) {
    if (!node) return;
    Node* parent = node->getParent();
    // The parent's world transform is passed on, so a node in the scene keeps its world position
    // in the texture. A node without a parent starts from the identity.
    node->visit(renderer(), parent ? parent->getNodeToWorldTransform() : Affine::identity());
}

void RenderTexture::stampAlpha(Node* stamp) {
    if (!stamp) return;
    begin();
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    visitNode(stamp);  // drawn at the end of the visit, under the mask
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    end();
}

void RenderTexture::draw(Renderer& r, const Affine& nodeToWorld) {
    if (sprite_) sprite_->visit(r, nodeToWorld);
}

void RenderTexture::readRows(std::vector<uint8_t>& px, int firstRow, int rows) const {
    if (!framebuffer_) return;
    if (passes_ > 0) renderer().flush();  // what this pass queued so far
    px.resize(size_t(width_) * height_ * 4);
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, firstRow, width_, rows, GL_RGBA, GL_UNSIGNED_BYTE, &px[size_t(firstRow) * width_ * 4]);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
}

std::vector<uint8_t> RenderTexture::readBack() const {
    std::vector<uint8_t> px;
    readRows(px, 0, height_);
    return px;
}

int RenderTexture::saveFrames(int widthPx, int heightPx) {
    const int strips = (heightPx + stripRows(widthPx) - 1) / stripRows(widthPx);
    return strips <= 1 ? 1 : strips + kEncodeFrames;
}

Image* RenderTexture::newImage() {
    std::vector<uint8_t> px = readBack();
    if (px.empty()) return nullptr;
    flipRows(px, width_, height_);
    return makeObject<Image>(width_, height_, std::move(px));
}

bool RenderTexture::saveToFile(const std::string& name, Format format, SaveCallback callback) {
    Director* director = Director::getInstance();
    const std::string path = files::getWritablePath() + name;
    if (name.empty() || !framebuffer_) {
        log("RenderTexture: can't save \"%s\": %s", name.c_str(), name.empty() ? "no file name" : "no GL texture");
        if (callback) director->post([callback, path] { callback(false, path); });
        return false;
    }
    RefPtr<RenderTexture> self(this);
    director->atFrameEnd([self, path, format, callback = std::move(callback)] {
        auto job = std::make_shared<SaveJob>();
        job->width = self->width_;
        job->height = self->height_;
        job->format = format;
        job->path = path;
        auto save = std::make_shared<SaveRead>();
        save->texture = self;
        save->job = job;
        const int frames = saveFrames(self->width_, self->height_);
        if (frames == 1) {
            save->read(true);
            Director::getInstance()->post([job, callback, path] { finishSave(job, callback, path); });
            return;
        }
        // From the next frame's end on, one strip a frame; the flush has the GL draw the picture
        // meanwhile. The callback comes a few frames after the last, when the worker is done.
        glFlush();
        reading().push_back(save.get());
        auto strip = std::make_shared<std::function<void(int)>>();
        *strip = [save, strip, job, callback, path](int left) {
            Director* d = Director::getInstance();
            d->atFrameEnd([save, strip, job, callback, path, left] {
                save->read(false);
                if (left > 1) {
                    (*strip)(left - 1);
                    return;
                }
                *strip = nullptr;  // the chain's last link lets go of itself
                inFrames(kEncodeFrames, [job, callback, path] { finishSave(job, callback, path); });
            });
        };
        (*strip)(frames - kEncodeFrames);  // one link a strip
    });
    return true;
}

void RenderTexture::waitForSaves() {
    finishReads(nullptr);
    saveWorker().waitIdle();
}

}  // namespace engine
