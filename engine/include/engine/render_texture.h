// render_texture.h: drawing into a texture, showing it as a node, saving it as a picture.
//
// A RenderTexture is an offscreen picture of a given size in pixels (one point per pixel, origin
// lower left). It starts transparent black.
//
// Drawing: begin() (or beginWithClear) switches the renderer to the texture; every node visited
// until end() is drawn into it, at its world placement (visitNode(n) visits n in its parent's
// node-to-world transform; hidden nodes are skipped). The renderer flushes at the end of each
// top-level visit, so each visit's blend functions apply in the order the visits were made.
// end() draws what is still queued and restores the previous target (framebuffer, viewport,
// projection). Passes nest, and begin() may be called in the middle of drawing a frame.
//
// Alpha stamp: stampAlpha(stamp) is a pass of its own that draws stamp with only the alpha
// channel open for writing. With BlendFunc::erase() on the stamp's sprites it cuts the
// texture's alpha by the stamp's coverage (alpha x (1 - stamp alpha)) and keeps its colours: an
// eraser rubbing a layer away, a bite taken out of a dish. Later passes write all four channels.
//
// Node: a RenderTexture shows its texture upright, as a sprite of its size (anchor at its
// centre, so at the centre of the visible size it covers the screen exactly). It draws with
// the renderer's straight-alpha blend by default: a pixel whose alpha is 0 shows what lies
// under it. getSprite() gives the sprite for another blend function or a tint.
//
// Saving: saveToFile(name, format) writes the texture into the writable folder as PNG (with
// alpha) or JPEG (the colour channels only, quality 90). The picture is the texture as it is at
// the end of the frame in which the save was asked, so whatever is drawn into it in that frame
// is in it. A small texture is read back at that frame's end (Director::atFrameEnd); a larger one
// (over 768x256 pixels) in strips of that size, one at the end of each following frame, so no
// frame pays the whole read-back; drawing into it again (begin, clear) first reads the rest at
// once, so the picture stays the one asked for. The pixels are encoded and written on a worker
// thread, one save after the other in the order asked, and the file is replaced in one step
// (files::writeAtomic), so a reader sees the old file or the new one, never a part. The callback
// (if any) runs once on the engine thread at the start of a later frame. Headless, where a run
// must repeat exactly, that is the saveFrames()-th frame after the asking one (the next for a
// small texture, six after the last strip for a large one, time for the encode), which waits for the worker, so the
// file is in place before anything in it runs. In a window no frame waits: the callback runs in
// the first such frame that finds the save done; code that hands the file to someone else at
// once calls waitForSaves() first. A failed save (no GL, a folder that cannot be written) logs
// one line, leaves the old file as it was and reports false.
#pragma once

#include <engine/node.h>
#include <engine/sprite.h>
#include <engine/texture.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

class Image;

class RenderTexture : public Node {
public:
    enum class Format { PNG, JPEG };
    using SaveCallback = std::function<void(bool ok, const std::string& path)>;

    // Null unless 0 < width, height <= kMaxImageSide. Without GL it is made but draws nothing.
    static RenderTexture* create(int widthPx, int heightPx) { return makeObject<RenderTexture>(widthPx, heightPx); }
    bool init(int widthPx, int heightPx);

    void begin();
    void beginWithClear(float r, float g, float b, float a);
    void end();
    // Clears the whole texture; between begin and end, or on its own.
    void clear(float r, float g, float b, float a);
    // Visits node (and its subtree) at its world placement: in its parent's node-to-world transform.
    void visitNode(Node* node);
    // One pass (begin, visit, end) that writes the alpha channel only: see the alpha stamp above.
    void stampAlpha(Node* stamp);

    // name is a file name inside the writable folder. Returns false when the save cannot even be
    // queued (an empty name, no GL texture); the callback then hears false at the next frame.
    bool saveToFile(const std::string& name, Format format, SaveCallback callback = {});
    // The pixels as they are now, top row first (reads back from GL at once).
    Image* newImage();

    Texture2D* getTexture() const { return texture_.get(); }
    Sprite* getSprite() const { return sprite_.get(); }
    int getPixelsWide() const { return width_; }
    int getPixelsHigh() const { return height_; }

    void draw(Renderer& renderer, const Affine& nodeToWorld) override;

    // Blocks until every save handed to the worker, or being read back, has been written (tests,
    // shutdown, and code that hands a saved file to someone else within the same frame). Their
    // callbacks still come in their frames.
    static void waitForSaves();
    // Headless: the callback of a save of a texture of this size runs in this many frames after
    // the one in which it was asked (1 for a texture read back at once).
    static int saveFrames(int widthPx, int heightPx);

    ~RenderTexture() override;

private:
    struct SaveRead;
    static std::vector<SaveRead*>& reading();           // saves being read back
    static void finishReads(const RenderTexture* texture);  // null: all of them
    // RGBA rows as glReadPixels gives them: bottom row first. Empty without GL.
    std::vector<uint8_t> readBack() const;
    // GL rows [firstRow, firstRow + rows) into px (sized to the whole picture, bottom row first).
    void readRows(std::vector<uint8_t>& px, int firstRow, int rows) const;

    int width_ = 0, height_ = 0;
    uint32_t framebuffer_ = 0;
    RefPtr<Texture2D> texture_;
    RefPtr<Sprite> sprite_;
    int passes_ = 0;  // begin() calls not yet ended
};

}  // namespace engine
