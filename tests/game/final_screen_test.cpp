// The final screen over a photo placed in the writable folder: Share renders the screen without
// its menu into "RenderedImage.jpg" and hands it to the Java side only once written; Rate tapped
// twice within its pulse opens the store page once; a missing or unreadable photo shows the frame
// empty, and Share then renders and shares the screen as it shows; Back does nothing.
#include "screen_fixture.h"

#include "shell/BuildConfig.h"

#include <engine/files.h>
#include <engine/image.h>
#include <engine/render_texture.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

using namespace screen_test;

constexpr engine::Color4B kPhoto{30, 90, 200, 255};
constexpr engine::Color4B kWhite{255, 255, 255, 255};
constexpr engine::Color4B kBackground{0xf4, 0xc3, 0x7a, 255};  // splash_bg.png

bool near(engine::Color4B a, engine::Color4B b, int tolerance = 14) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string describe(engine::Color4B c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

class FinalScreenTest : public ScreenTest {
protected:
    std::string photoPath() { return h().writablePath("RenderedImage.jpg"); }
    // The frame of the tap and those until the screen's save has answered.
    static int shareSteps() { return 1 + engine::RenderTexture::saveFrames(768, 1024); }
    void writePhoto(engine::Color4B c) {
        std::vector<uint8_t> px(768u * 1024u * 4u);
        for (size_t i = 0; i < px.size(); i += 4) {
            px[i] = c.r;
            px[i + 1] = c.g;
            px[i + 2] = c.b;
            px[i + 3] = 255;
        }
        engine::RefPtr<engine::Image> image = engine::Image::createFromPixels(768, 1024, px.data());
        ASSERT_TRUE(engine::files::writeAll(photoPath(), image->encodeJPEG()));
    }
    // Opens the final screen and waits until the frame has spun in and touch is back (the poster
    // has nothing cached, so it hands back at once; the check every 0.5 s takes it at 1 s).
    LastScreen* openFinalScreen() {
        ScreenManager::onLastScreen();
        LastScreen* last = runningScreen<LastScreen>();
        EXPECT_NE(last, nullptr);
        if (!last) return nullptr;
        EXPECT_EQ(indexScene, 1);
        h().stepSeconds(1.05);
        EXPECT_TRUE(last->isTouchOn());
        EXPECT_EQ(AlertIndex, 0);
        return last;
    }
    static engine::Color4B at(const engine::Image& image, int x, int y) {
        const uint8_t* p = image.getData() + (size_t(image.getHeight() - 1 - y) * size_t(image.getWidth()) + size_t(x)) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
};

TEST_F(FinalScreenTest, SharePhotographsTheScreenWithoutItsMenuAndSharesItOnceWritten) {
    writePhoto(kPhoto);
    LastScreen* last = openFinalScreen();
    ASSERT_NE(last, nullptr);
    ASSERT_TRUE(last->hasPhoto());
    const std::vector<uint8_t> before = engine::files::readAll(photoPath());
    javaMethods();

    tapOn(last->getShareButton());
    h().step(shareSteps() - 1);  // the render is read back over a few frames and written
    EXPECT_EQ(countOf(javaMethods(), std::string("ShareImageJNI")), 0);
    h().step();  // the save's completion: the file is in place
    EXPECT_EQ(countOf(javaMethods(), std::string("ShareImageJNI")), 1);
    ASSERT_NE(engine::files::readAll(photoPath()), before);

    engine::RefPtr<engine::Image> saved = engine::Image::createFromFile(photoPath());
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->getWidth(), 768);
    ASSERT_EQ(saved->getHeight(), 1024);
    EXPECT_TRUE(near(at(*saved, 384, 400), kPhoto)) << describe(at(*saved, 384, 400));
    // Where each button stands: in the picture the photo and the frame, on the screen the button.
    for (engine::MenuItemImage* button :
         {last->getMoreAppsButton(), last->getHomeButton(), last->getShareButton(), last->getRateButton()}) {
        const int x = int(button->getPositionX());
        SCOPED_TRACE(testing::Message() << "button at x " << x);
        EXPECT_TRUE(near(at(*saved, x + 40, 100), kPhoto)) << describe(at(*saved, x + 40, 100));
        EXPECT_TRUE(near(at(*saved, x - 40, 40), kWhite)) << describe(at(*saved, x - 40, 40));
        EXPECT_FALSE(near(h().pixel(x + 40, 100), kPhoto, 40)) << describe(h().pixel(x + 40, 100));
        EXPECT_FALSE(near(h().pixel(x - 40, 40), kWhite, 40)) << describe(h().pixel(x - 40, 40));
    }

    // Each Share renders and shares again.
    h().stepSeconds(0.5);
    tapOn(last->getShareButton());
    h().step(shareSteps());
    EXPECT_EQ(countOf(javaMethods(), std::string("ShareImageJNI")), 1);
}

TEST_F(FinalScreenTest, RateTwiceWithinItsPulseOpensTheStorePageOnceAndBackDoesNothing) {
    writePhoto(kPhoto);
    LastScreen* last = openFinalScreen();
    ASSERT_NE(last, nullptr);
    javaMethods();
    tapOn(last->getRateButton());
    h().stepSeconds(0.2);
    tapOn(last->getRateButton());
    EXPECT_TRUE(linksOpened().empty());  // the store page opens once the pulse is over
    h().stepSeconds(0.25);
    EXPECT_EQ(linksOpened(), std::vector<std::string>{gameStorePageLink});
    h().stepSeconds(0.3);
    EXPECT_TRUE(linksOpened().empty());
    tapOn(last->getRateButton());
    h().stepSeconds(0.45);
    EXPECT_EQ(linksOpened(), std::vector<std::string>{gameStorePageLink});
    EXPECT_EQ(countOf(h().soundFiles(), std::string("button.mp3")), 3);

    const size_t mark = h().soundFiles().size();
    h().keyBack();
    h().step(40);
    EXPECT_TRUE(soundsSince(mark).empty());
    EXPECT_EQ(runningScreen<LastScreen>(), last);
    EXPECT_TRUE(linksOpened().empty());
}

TEST_F(FinalScreenTest, WithoutAReadablePhotoTheFrameShowsEmptyAndShareSharesTheScreenAsItShows) {
    struct Case {
        const char* name;
        std::optional<std::string> bytes;  // none: no file
    };
    writePhoto(kPhoto);
    const std::string whole = engine::files::readText(photoPath());
    const Case cases[] = {{"missing", std::nullopt},
                          {"not a picture", std::string("\xff\xd8\xff garbage")},
                          {"cut off after its header", whole.substr(0, whole.size() / 2)}};
    int width = 0, height = 0;  // the last one's header reads: only its decode, in the background, fails
    ASSERT_TRUE(engine::readPictureSize(reinterpret_cast<const uint8_t*>(cases[2].bytes->data()), cases[2].bytes->size(),
                                        width, height));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::files::removeFile(photoPath());
        if (c.bytes) engine::files::writeAll(photoPath(), *c.bytes);
        LastScreen* last = openFinalScreen();
        ASSERT_NE(last, nullptr);
        EXPECT_FALSE(last->hasPhoto());
        EXPECT_EQ(last->getPhotoSprite()->getOpacity(), 0);
        EXPECT_TRUE(last->getPhotoFrame()->isVisible());
        EXPECT_FLOAT_EQ(last->getPhotoFrame()->getScaleX(), 0.95f);
        // Through the frame's window, beside the title: the background, not a photo.
        EXPECT_TRUE(near(h().pixel(120, 880), kBackground)) << describe(h().pixel(120, 880));

        javaMethods();
        const size_t mark = h().soundFiles().size();
        tapOn(last->getShareButton());
        h().step(shareSteps() + 1);
        EXPECT_EQ(soundsSince(mark), std::vector<std::string>{"button.mp3"});
        EXPECT_EQ(countOf(javaMethods(), std::string("ShareImageJNI")), 1);
        // The render was written before the share: the screen's size, the empty frame in it.
        engine::RefPtr<engine::Image> shared(engine::Image::createFromFile(photoPath()));
        ASSERT_TRUE(shared);
        EXPECT_EQ(shared->getWidth(), 768);
        EXPECT_EQ(shared->getHeight(), 1024);
        if (c.bytes) {
            EXPECT_NE(engine::files::readText(photoPath()), *c.bytes);
        }
    }
}

}  // namespace
