// The plating screens, driven through ScreenManager at 768x1024 (design points are world points)
// with the real Java side: the 35 thumbnails and their locks, the video offer and the reward that
// opens a lock on both screens, the finish, eating (the hint, the photo, the bites and their
// voices, the camera), the bite targets of both classes, and the sound setting.
#include "screen_fixture.h"

#include "decoration/Decoration.h"
#include "decoration/Decoration1.h"
#include "decoration/Eating.h"
#include "shell/BuildConfig.h"
#include "shell/JavaNatives.h"
#include "shell/RingAlertExtra.h"

#include <engine/audio.h>
#include <engine/files.h>
#include <engine/image.h>
#include <engine/particles.h>
#include <engine/render_texture.h>
#include <engine/texture.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

using namespace screen_test;
using engine::Settings;
using engine::Vec2;

constexpr double kFrame = 1.0 / 60;

engine::Texture2D* picture(const std::string& file) {
    return engine::Director::getInstance()->getTextureCache().addImage(file);
}

std::string format(const char* pattern, int n) {
    char s[64];
    std::snprintf(s, sizeof s, pattern, n);
    return s;
}

engine::Color4B rgb(unsigned hex) { return {uint8_t(hex >> 16), uint8_t(hex >> 8), uint8_t(hex), 255}; }

::testing::AssertionResult looksLike(engine::Color4B got, engine::Color4B want, int tolerance = 16) {
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << int(got.r) << ", " << int(got.g) << ", " << int(got.b) << ") want ("
                                         << int(want.r) << ", " << int(want.g) << ", " << int(want.b) << ")";
}

engine::Color4B at(const engine::Image& image, int x, int y) {
    const uint8_t* p =
        image.getData() + (size_t(image.getHeight() - 1 - y) * size_t(image.getWidth()) + size_t(x)) * 4;
    return {p[0], p[1], p[2], p[3]};
}

int particlesIn(engine::Node* node) {
    int n = 0;
    for (engine::Node* child : node->getChildren())
        if (dynamic_cast<engine::ParticleSystem*>(child)) ++n;
    return n;
}

class PlatingTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        if (IsSkipped()) return;
        h().director().onSceneChanged = [this](engine::Scene* s) {
            engine::Node* screen = s && !s->getChildren().empty() ? s->getChildren().front() : nullptr;
            if (dynamic_cast<Decoration1*>(screen)) scenes.push_back("Decoration1");
            else if (dynamic_cast<Decoration*>(screen)) scenes.push_back("Decoration");
            else scenes.push_back(screenNameOf(s));
        };
    }

    // Opens the plating screen of the dish; it runs as the first scene.
    Plating* open(int food, int tempuraFood = 1) {
        FoodIndex = food;
        SelectedTempuraFood = tempuraFood;
        if (food == 1 || food == 4) ScreenManager::onDecoration();
        else ScreenManager::onDecoration1();
        Plating* s = runningScreen<Plating>();
        EXPECT_NE(s, nullptr);
        return s;
    }
    // Up to the dressing: the story board closes itself after 5 s, the buttons rise in 1 s.
    Plating* openDressed(int food, int tempuraFood = 1) {
        Plating* s = open(food, tempuraFood);
        if (!s) return nullptr;
        h().stepSeconds(6.1);
        EXPECT_TRUE(s->isTouchOn());
        return s;
    }
    // A category press; the first one waits for the panel to come down.
    void press(Plating* s, int category) {
        const bool first = s->getItemPanel()->getTag() == 0;
        tapOn(s->getCategoryButton(category));
        h().stepSeconds(first ? 1.05 : kFrame);
    }
    // Taps an item of the category showing now, bringing its end of the list into view (the
    // first three items and the last three are at the ends).
    void choose(Plating* s, int tag) {
        engine::ui::ScrollView* list = s->getItemList();
        engine::ui::Button* thumb = s->getThumbnail(tag);
        ASSERT_NE(thumb, nullptr) << tag;
        if (thumb->getPositionX() + 75 <= list->getContentSize().width) list->scrollToLeft(0, false);
        else list->scrollToRight(0, false);
        h().step();
        tapOn(thumb);
        h().step();
    }
    // One free choice in each category, then the finish: Next shows 3 s later.
    void dress(Plating* s, std::initializer_list<int> tags = {102, 202, 302, 402}) {
        int category = 0;
        for (int tag : tags) {
            if (tag / 100 != category) press(s, category = tag / 100);
            choose(s, tag);
        }
        h().stepSeconds(3.1);
        ASSERT_TRUE(s->getNextButton()->isVisible());
    }
    // Dressed (and, if asked, waited until the ribbons have gone), Next pressed; the photo is
    // written by the next frame.
    // The frame of the press and those until the photo's save has answered.
    static int photoSteps() { return 1 + engine::RenderTexture::saveFrames(768, 1024); }
    void startEating(Plating* s, bool ribbonsGone = false) {
        dress(s);
        if (ribbonsGone) h().stepSeconds(8);
        tapOn(s->getNextButton());
        h().step(photoSteps());
    }
    engine::Node* videoOffer(Plating* s) {
        for (engine::Node* child : s->getChildren())
            if (dynamic_cast<RingAlertExtra*>(child)) return child;
        return nullptr;
    }
    std::string photoPath() { return h().writablePath(decoration::kPhotoFile); }
    // Effects played since mark with their times.
    std::vector<std::pair<std::string, double>> effectsSince(size_t mark) {
        std::vector<std::pair<std::string, double>> out;
        const auto& all = engine::Audio::getInstance().recording().effects;
        for (size_t i = mark; i < all.size(); ++i) out.emplace_back(all[i].file, all[i].t);
        return out;
    }
    size_t effectMark() { return engine::Audio::getInstance().recording().effects.size(); }
};

// Every thumbnail: its tag, picture, place in the list and lock; the badges; what a press of each
// category shows.
TEST_F(PlatingTest, EveryThumbnailHasItsTagPictureAndLock) {
    struct Row {
        int category, count;
        const char *thumb, *item;
        float x0, dx, inner;
        Vec2 badge;
        std::vector<std::pair<int, int>> locks;  // tag, lock id
    };
    const Row rows[] = {
        {1, 8, "plate_thumb%d.png", "sushi6_plate%d.png", 90, 220, 1760, {75, 60}, {{101, 11}, {103, 12}, {105, 13}, {107, 14}}},
        {2, 10, "item_thumb%d.png", "tako_item%d.png", 90, 220, 2200, {75, 60},
         {{201, 15}, {203, 16}, {205, 17}, {207, 18}, {209, 19}}},
        {3, 9, "sauce_thumb%d.png", "sushi6_sauce%d.png", 90, 180, 1620, {75, 60}, {{301, 20}, {303, 21}, {305, 22}, {307, 23}}},
        {4, 8, "stick_thumb%d.png", "sushi_stick%d.png", 80, 180, 1440, {45, 30}, {{401, 24}, {403, 25}, {405, 26}, {407, 27}}},
    };
    Plating* s = openDressed(1);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->isCategoryBuilt(1));
    for (int c = 2; c <= 4; ++c) EXPECT_FALSE(s->isCategoryBuilt(c));
    EXPECT_EQ(s->getThumbnail(201), nullptr);

    int seen = 0, locks = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "category " << r.category);
        press(s, r.category);
        EXPECT_TRUE(s->isCategoryBuilt(r.category));
        EXPECT_EQ(s->getItemList()->getInnerContainerSize().width, r.inner);
        EXPECT_EQ(s->getCategoryButton(r.category)->getNormalPicture()->getTexture(),
                  picture(decoration::categoryByTag(r.category)->button));
        for (int n = 1; n <= r.count; ++n) {
            const int tag = 100 * r.category + n;
            SCOPED_TRACE(testing::Message() << "tag " << tag);
            engine::ui::Button* thumb = s->getThumbnail(tag);
            ASSERT_NE(thumb, nullptr);
            ++seen;
            EXPECT_EQ(thumb->getTag(), tag);
            EXPECT_EQ(thumb->getParent(), s->getItemList()->getInnerContainer());
            EXPECT_EQ(thumb->getLocalZOrder(), 10);
            EXPECT_EQ(thumb->getNormalPicture()->getTexture(), picture(format(r.thumb, n)));
            EXPECT_EQ(thumb->getPosition(), Vec2(r.x0 + r.dx * float(n - 1), 65));
            EXPECT_TRUE(thumb->isVisible() && thumb->isEnabled());
            EXPECT_LT(thumb->getContentSize().width, r.dx);
            EXPECT_EQ(decoration::itemByTag(tag)->picture, format(r.item, n));
            int lock = 0;
            for (auto [t, id] : r.locks)
                if (t == tag) lock = id;
            EXPECT_EQ(decoration::itemByTag(tag)->lockId, lock);
            if (!lock) continue;
            ++locks;
            engine::ui::Button* badge = s->getLockBadge(lock);
            ASSERT_NE(badge, nullptr);
            EXPECT_EQ(badge->getParent(), thumb);
            EXPECT_EQ(badge->getPosition(), r.badge);
            EXPECT_FALSE(badge->isTouchEnabled());
            EXPECT_TRUE(badge->isVisible());
        }
        // Only this category shows.
        for (int other = 1; other <= 4; ++other) {
            if (other == r.category || !s->isCategoryBuilt(other)) continue;
            EXPECT_FALSE(s->getThumbnail(100 * other + 1)->isVisible());
            EXPECT_FALSE(s->getThumbnail(100 * other + 1)->isEnabled());
        }
    }
    EXPECT_EQ(seen, 35);
    EXPECT_EQ(locks, 17);
    // The list's view is the panel less (70, 20).
    const engine::Size panel = s->getItemPanel()->getContentSize();
    EXPECT_EQ(s->getItemList()->getContentSize(), engine::Size(panel.width - 70, panel.height - 20));
}

// A locked item opens the offer and changes nothing else; the offer's YES plays the video on the
// Java side, whose reward opens the lock: the badge goes in the next frame, the item then applies,
// and it is open on the other plating screen too.
// The item panel and the category buttons share the menu's z, and the menu is drawn over them
// (the panel slides past Menu and More games on its way down and up).
TEST_F(PlatingTest, TheMenuIsDrawnOverThePanelAndTheCategoryButtons) {
    for (int food : {1, 2}) {
        SCOPED_TRACE(food);
        Plating* s = open(food);
        ASSERT_NE(s, nullptr);
        const auto& drawn = s->getChildren();  // in drawing order
        auto place = [&](engine::Node* n) { return std::find(drawn.begin(), drawn.end(), n) - drawn.begin(); };
        const auto menuAt = place(s->getMenu());
        ASSERT_LT(size_t(menuAt), drawn.size());
        EXPECT_EQ(s->getMenu()->getLocalZOrder(), s->getItemPanel()->getLocalZOrder());
        EXPECT_GT(menuAt, place(s->getItemPanel()));
        for (int c = 1; c <= 4; ++c) EXPECT_GT(menuAt, place(s->getCategoryButton(c))) << c;
    }
}

TEST_F(PlatingTest, ALockedItemOpensTheOfferAndTheRewardOpensItOnBothScreens) {
    testing_support::NativeRecorder natives;
    natives.record("myCppFunction", JavaNatives::myCppFunction);
    ASSERT_TRUE(popup_test::launchJava());
    Plating* s = openDressed(1);
    ASSERT_NE(s, nullptr);
    press(s, 4);
    engine::Texture2D* stickBefore = s->getChopstick(0)->getTexture();
    const size_t mark = effectMark();
    testing::internal::CaptureStderr();
    choose(s, 403);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Tag=403\n"), std::string::npos) << log;
    EXPECT_EQ(requestVideoItemIndex, 25);
    EXPECT_EQ(AlertIndexEx, 52);
    engine::Node* offer = videoOffer(s);
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->getLocalZOrder(), 101);
    EXPECT_FALSE(s->isTouchOn());
    EXPECT_FALSE(s->getItemList()->isEnabled());
    EXPECT_EQ(s->getChopstick(0)->getTexture(), stickBefore);
    EXPECT_FALSE(s->getChopstick(0)->isVisible());
    EXPECT_EQ(s->getChoiceCount(), 0);
    const auto played = effectsSince(mark);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].first, "button.mp3");

    h().stepSeconds(0.5);
    javaMethods();
    tapAt({270, 422});  // YES
    EXPECT_EQ(countOf(javaMethods(), std::string("FaceBook_Reward")), 1);
    engine::ui::Button* badge = s->getLockBadge(25);
    bool arrived = false;
    for (int frame = 0; frame < 600 && !arrived; ++frame) {
        ASSERT_TRUE(badge->isVisible()) << "before the reward, frame " << frame;
        h().step();
        arrived = countOf(natives.names(), std::string("myCppFunction")) == 1;
    }
    ASSERT_TRUE(arrived);
    EXPECT_FALSE(badge->isVisible());
    EXPECT_TRUE(Settings::getInstance().getBool("V4VC_PlayVideo25"));
    h().step();
    EXPECT_TRUE(s->isTouchOn());
    choose(s, 403);
    EXPECT_EQ(s->getChopstick(0)->getTexture(), picture("sushi_stick3.png"));
    EXPECT_EQ(s->getChoiceCount(), 1);
    engine::jni::stopJavaSide();
    natives.stop();
    JavaNatives::install();

    // The other plating screen: the same lock is open there.
    Plating* other = openDressed(2);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(runningScreen<Decoration1>(), other);
    press(other, 4);
    EXPECT_FALSE(other->getLockBadge(25)->isVisible());
    EXPECT_TRUE(other->getLockBadge(24)->isVisible());
    choose(other, 403);
    EXPECT_EQ(videoOffer(other), nullptr);
    EXPECT_EQ(other->getChopstick(1)->getTexture(), picture("sushi_stick3.png"));
}

// A reward arriving from another thread in the middle of a frame is applied on the engine thread
// at the start of the next one; a reward for a category not built yet touches nothing and its
// badge is hidden once the category is built.
TEST_F(PlatingTest, ARewardMidFrameOpensTheLockInTheNextFrameEvenBeforeItsCategoryIsBuilt) {
    Plating* s = openDressed(1);
    ASSERT_NE(s, nullptr);
    press(s, 1);
    bool keyDuringFrame = true;
    auto rewardFromJava = [&](int lock) {
        requestVideoItemIndex = lock;
        s->scheduleOnce(
            [&](float) {
                std::thread java([] { JavaNatives::myCppFunction(); });
                java.join();
                keyDuringFrame = Settings::getInstance().getBool(videoLockKey(requestVideoItemIndex));
            },
            0, "reward");
        h().step();  // the reward arrives in this frame's scheduler
    };
    rewardFromJava(13);
    EXPECT_FALSE(keyDuringFrame);  // handed over, not written from the Java thread
    EXPECT_TRUE(s->getLockBadge(13)->isVisible());
    h().step();
    EXPECT_TRUE(Settings::getInstance().getBool("V4VC_PlayVideo13"));
    EXPECT_FALSE(s->getLockBadge(13)->isVisible());

    rewardFromJava(20);  // a sauce, before the sauces are built
    h().step(3);
    EXPECT_EQ(s->getLockBadge(20), nullptr);
    press(s, 3);
    ASSERT_NE(s->getLockBadge(20), nullptr);
    EXPECT_FALSE(s->getLockBadge(20)->isVisible());
    EXPECT_TRUE(s->getLockBadge(21)->isVisible());
    choose(s, 301);
    EXPECT_EQ(videoOffer(s), nullptr);
    EXPECT_EQ(s->getSauce()->getTexture(), picture("sushi6_sauce1.png"));
    EXPECT_TRUE(s->getSauceBowl()->isVisible());
}

// Several plates count once; the fourth first choice finishes: touch off at once, Next enabled
// but hidden at 1.5 s, ribbons at 2 s, Next shown with a firework and touch back at 3 s; later
// choices never finish again.
TEST_F(PlatingTest, TheFinishFiresOnceAfterTheFourthFirstChoice) {
    Plating* s = openDressed(1);
    ASSERT_NE(s, nullptr);
    press(s, 1);
    choose(s, 102);
    choose(s, 108);
    EXPECT_EQ(s->getChoiceCount(), 1);
    EXPECT_EQ(s->getPlate()->getTexture(), picture("sushi6_plate8.png"));
    press(s, 2);
    choose(s, 202);
    EXPECT_TRUE(s->getSideItem()->isVisible());
    press(s, 3);
    choose(s, 302);
    press(s, 4);
    EXPECT_EQ(s->getChoiceCount(), 3);
    s->getItemList()->scrollToLeft(0, false);
    h().step();
    tapOn(s->getThumbnail(402));
    const double t0 = h().time();
    h().step();
    EXPECT_EQ(s->getChoiceCount(), 0);
    EXPECT_FALSE(s->isTouchOn());
    engine::MenuItemImage* next = s->getNextButton();
    h().stepSeconds(1.5 - kFrame);
    EXPECT_TRUE(next->isEnabled());
    EXPECT_FALSE(next->isVisible());
    EXPECT_EQ(particlesIn(s->getBackground()), 0);
    h().stepSeconds(0.55);
    ASSERT_EQ(particlesIn(s->getBackground()), 1);  // the ribbons
    for (engine::Node* child : s->getBackground()->getChildren()) {
        if (!dynamic_cast<engine::ParticleSystem*>(child)) continue;
        EXPECT_EQ(child->getPosition(), Vec2(368, 1024));
        EXPECT_EQ(child->getGlobalZOrder(), 1);
    }
    EXPECT_FALSE(next->isVisible());
    h().stepSeconds(1.0);
    EXPECT_TRUE(next->isVisible());
    EXPECT_TRUE(s->isTouchOn());
    EXPECT_EQ(particlesIn(next), 1);  // the firework
    EXPECT_NEAR(h().time() - t0, 3.05, 0.05);

    // Dressing goes on; nothing finishes again.
    choose(s, 406);
    press(s, 1);
    choose(s, 106);
    h().stepSeconds(4);
    EXPECT_EQ(particlesIn(s->getBackground()), 1);
    EXPECT_EQ(particlesIn(next), 0);
    EXPECT_EQ(s->getPlate()->getTexture(), picture("sushi6_plate6.png"));
}

// Next: the hint drops, shakes and hides over 4.75 s, during which taps do nothing; the photo
// shows the dressed dish and nothing else and is not changed by bites; the sixth bite brings the
// camera 0.5 s later, once; the camera opens the final screen once, showing the photo.
TEST_F(PlatingTest, EatingTakesThePhotoAndTheSixthBiteBringsTheCamera) {
    Plating* s = openDressed(1);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(engine::files::writeAll(photoPath(), std::string("an earlier dish")));
    dress(s, {102, 202, 302, 406});
    h().stepSeconds(8);
    const size_t mark = effectMark();
    tapOn(s->getNextButton());
    EXPECT_EQ(s->getNextButton()->getTag(), 2);
    EXPECT_FALSE(s->getNextButton()->isVisible());
    EXPECT_EQ(s->getNextButton()->getNormalImage()->getTexture(), picture("BT_Camera.png"));
    EXPECT_FALSE(s->isTouchOn());
    EXPECT_EQ(s->photo(), Plating::Photo::Pending);
    EXPECT_EQ(effectsSince(mark).front().first, "button.mp3");
    h().step(photoSteps() - 1);
    EXPECT_EQ(s->photo(), Plating::Photo::Pending);  // read back over a few frames
    h().step();
    EXPECT_EQ(s->photo(), Plating::Photo::Saved);
    engine::RefPtr<engine::Image> photo(engine::Image::createFromFile(photoPath()));
    ASSERT_TRUE(photo);
    ASSERT_EQ(photo->getWidth(), 768);
    ASSERT_EQ(photo->getHeight(), 1024);
    const std::vector<uint8_t> photoBytes = engine::files::readAll(photoPath());

    struct Spot {
        const char* what;
        int x, y;
        unsigned colour;
    };
    const Spot spots[] = {
        {"the sushi", 240, 226, 0xe4572e},      {"the chosen plate", 152, 169, 0xeaf2f8},
        {"the side dish", 305, 441, 0x3cb371}, {"the sauce", 560, 418, 0x7b241c},
        {"no menu", 68, 980, 0xf3e0c0},        {"no more games", 710, 985, 0xf3e0c0},
        {"no Next", 710, 880, 0xf3e0c0},       {"no panel", 415, 790, 0xf3e0c0},
        {"no category button", 120, 110, 0xb9825a}, {"no chopsticks", 30, 500, 0xb9825a},
    };
    for (const Spot& spot : spots) EXPECT_TRUE(looksLike(at(*photo, spot.x, spot.y), rgb(spot.colour))) << spot.what;

    // The hint: off the top edge, then over the plate, then gone; taps do nothing meanwhile.
    engine::Sprite* hint = s->getEatingHint();
    ASSERT_NE(hint, nullptr);
    EXPECT_GT(hint->getBoundingBox().minY(), 1024);
    h().stepSeconds(2.6);
    EXPECT_EQ(hint->getPositionX(), s->getPlate()->getPositionX());
    EXPECT_NEAR(hint->getPositionY(), s->getPlate()->getPositionY(), 30);
    tapAt({380, 300});
    h().step();
    EXPECT_EQ(s->getBiteCount(), 0);
    h().stepSeconds(2.2);
    EXPECT_FALSE(hint->isVisible());
    EXPECT_TRUE(s->isTouchOn());

    // Six bites, quick ones, all over the dish.
    const Vec2 bites[] = {{380, 300}, {300, 250}, {460, 350}, {380, 300}, {200, 200}, {560, 300}};
    double sixth = 0;
    for (Vec2 b : bites) {
        tapAt(b);
        sixth = h().time();
        h().step(5);
    }
    EXPECT_EQ(s->getBiteCount(), 6);
    EXPECT_EQ(s->getBiteMask()->getPosition(), Vec2(560, 300));
    EXPECT_FALSE(s->getNextButton()->isVisible());
    EXPECT_TRUE(s->isCameraShown());
    tapAt({710, 880});  // the camera is not there yet
    h().step();
    EXPECT_EQ(s->getNextButton()->getTag(), 2);
    h().stepSeconds(0.5 - (h().time() - sixth));
    EXPECT_TRUE(s->getNextButton()->isVisible());
    EXPECT_EQ(particlesIn(s->getNextButton()), 1);
    EXPECT_EQ(engine::files::readAll(photoPath()), photoBytes);  // bites leave the photo alone

    // A seventh bite (after the reveal's praise) cuts and sounds but brings no voice and no
    // second camera.
    h().stepSeconds(1.1);
    const size_t beforeSeventh = effectMark();
    tapAt({380, 320});
    h().stepSeconds(1.6);
    EXPECT_EQ(s->getBiteCount(), 7);
    std::vector<std::string> seventh;
    for (auto& [file, t] : effectsSince(beforeSeventh)) seventh.push_back(file);
    EXPECT_EQ(seventh, std::vector<std::string>{"eat_sound_effect.mp3"});  // no voice, no second reveal

    const size_t beforeCamera = effectMark();
    scenes.clear();
    tapOn(s->getNextButton());
    EXPECT_EQ(s->getNextButton()->getTag(), 3);
    EXPECT_FALSE(s->isTouchOn());
    h().stepSeconds(0.2);
    tapOn(s->getNextButton());
    h().stepSeconds(1.0);
    const auto camera = effectsSince(beforeCamera);
    ASSERT_FALSE(camera.empty());
    EXPECT_EQ(camera.front().first, "camera.mp3");
    EXPECT_EQ(countOf(scenes, std::string("LastScreen")), 1);
    LastScreen* last = runningScreen<LastScreen>();
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->hasPhoto());
}

// The camera pressed soon after it shows: the praise that follows its reveal 1 s later still
// plays, while the screen fades out to the final screen.
TEST_F(PlatingTest, TheCamerasPraisePlaysOnWhenTheCameraIsPressedEarly) {
    Plating* s = openDressed(1);
    ASSERT_NE(s, nullptr);
    startEating(s);
    h().stepSeconds(4.8);
    ASSERT_TRUE(s->isTouchOn());
    for (int i = 0; i < 6; ++i) {
        tapAt({380, 300});
        h().step(5);
    }
    for (int i = 0; i < 60 && !s->getNextButton()->isVisible(); ++i) h().step();
    ASSERT_TRUE(s->getNextButton()->isVisible());
    h().stepSeconds(0.3);
    const size_t mark = effectMark();
    tapOn(s->getNextButton());
    h().stepSeconds(0.5);
    EXPECT_TRUE(s->isLeaving());
    h().stepSeconds(0.3);
    std::vector<std::string> after;
    for (auto& [file, t] : effectsSince(mark)) after.push_back(file);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0], "camera.mp3");
    bool praise = false;
    for (uint32_t r = 0; r < 9; ++r) praise = praise || after[1] == LevelScreen::praiseClip(r);
    EXPECT_TRUE(praise) << after[1];
}

// The bite voice: a bite that finds the 1 s voice timer idle speaks 0.3 s later, by the count
// then.
TEST_F(PlatingTest, TheBiteVoiceSpeaksByTheCountWhenTheTimerIsIdle) {
    struct Case {
        std::vector<double> bites;
        std::vector<std::pair<std::string, double>> voices;
    };
    const Case cases[] = {
        {{0, 0.5, 1.2}, {{"yummy.mp3", 0.3}, {"my_favorite-02.mp3", 1.5}}},
        {{0, 0.2}, {{"tasty.mp3", 0.3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bites.size() << " bites");
        Plating* s = openDressed(1);
        ASSERT_NE(s, nullptr);
        startEating(s);
        h().stepSeconds(4.8);
        ASSERT_TRUE(s->isTouchOn());
        const size_t mark = effectMark();
        const double t0 = h().time();
        for (double t : c.bites) {
            h().stepSeconds(t - (h().time() - t0));
            tapAt({380, 300});
        }
        h().stepSeconds(2);
        std::vector<std::pair<std::string, double>> voices;
        for (auto& [file, t] : effectsSince(mark))
            if (file != "eat_sound_effect.mp3") voices.emplace_back(file, t - t0);
        ASSERT_EQ(voices.size(), c.voices.size());
        for (size_t i = 0; i < voices.size(); ++i) {
            EXPECT_EQ(voices[i].first, c.voices[i].first);
            EXPECT_NEAR(voices[i].second, c.voices[i].second, 1.5 * kFrame);
        }
    }
}

// What is a bite on each class: the plate, the side dish where it stands out of the plate
// (Decoration) or the side plate (Decoration1), the sauce; beside the dish nothing, and on a
// chopstick the wiggle.
TEST_F(PlatingTest, BiteTargetsOfBothClasses) {
    struct Case {
        int food;
        std::vector<Vec2> bites;
    };
    const Case cases[] = {
        {1, {{380, 300}, {368, 444}, {680, 480}}},
        {2, {{380, 300}, {460, 530}, {680, 480}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "FoodIndex " << c.food);
        Plating* s = openDressed(c.food);
        ASSERT_NE(s, nullptr);
        startEating(s);
        h().stepSeconds(4.8);
        int count = 0;
        for (Vec2 b : c.bites) {
            SCOPED_TRACE(testing::Message() << "at " << b.x << ", " << b.y);
            tapAt(b);
            h().step();
            EXPECT_EQ(s->getBiteCount(), ++count);
        }
        tapAt({700, 200});
        h().step();
        EXPECT_EQ(s->getBiteCount(), count);
        EXPECT_EQ(s->getChopstick(0)->getNumberOfRunningActions(), 0);
        tapAt({30, 500});
        h().step();
        EXPECT_EQ(s->getBiteCount(), count);
        EXPECT_GT(s->getChopstick(0)->getNumberOfRunningActions(), 0);
        EXPECT_GT(s->getChopstick(1)->getNumberOfRunningActions(), 0);
    }
}

// Each dish: its story card, its food on the plate, and the class's plate and bowl sizes; on
// Decoration1 the side plate slides in with the first side dish and then lies over the plate.
TEST_F(PlatingTest, EachDishHasItsStoryCardFoodAndPlateSizes) {
    struct Case {
        int food, tempuraFood, card;
        const char* picture;
        float plateScale, bowlScale;
    };
    const Case cases[] = {
        {1, 1, 5, "sushi6_plate_sushi.png", 1, 1},
        {4, 1, 4, "tako_decorate.png", 1, 1},
        {2, 1, 4, "oko4_oko1.png", 0.8f, 0.85f},
        {3, 6, 5, "tempura_6.png", 0.8f, 0.85f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "FoodIndex " << c.food);
        LevelNumber = 0;
        Plating* s = open(c.food, c.tempuraFood);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(indexScene, 1);
        EXPECT_EQ(LevelNumber, c.card);
        EXPECT_EQ(AlertIndexEx, 31);
        EXPECT_EQ(s->getFood()->getTexture(), picture(c.picture));
        EXPECT_EQ(s->getFood()->getParent(), s->getPlate());
        EXPECT_FLOAT_EQ(s->getPlate()->getScale(), c.plateScale);
        EXPECT_FLOAT_EQ(s->getSauceBowl()->getScale(), c.bowlScale);
        EXPECT_FALSE(s->isTouchOn());
        h().stepSeconds(6.1);
        if (c.food == 2) {
            engine::Sprite* side = s->getSidePlate();
            ASSERT_NE(side, nullptr);
            EXPECT_EQ(s->getSideItem()->getParent(), side);
            EXPECT_LT(side->getBoundingBox().maxX(), 0);
            press(s, 2);
            choose(s, 208);
            EXPECT_EQ(side->getLocalZOrder(), 0);
            h().stepSeconds(0.55);
            EXPECT_EQ(side->getPosition(), Vec2(378, 480));
            EXPECT_EQ(side->getLocalZOrder(), 1);
            EXPECT_EQ(s->getSideItem()->getTexture(), picture("tako_item8.png"));
        }
    }
}

// Muted, both screens pause the music and set the effects volume to 0.
TEST_F(PlatingTest, MutingSilencesTheEffects) {
    for (int food : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "FoodIndex " << food);
        Settings::getInstance().setBool("isSound", false);
        engine::Audio::getInstance().setEffectsVolume(1);
        Plating* s = open(food);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(engine::Audio::getInstance().getEffectsVolume(), 0);
        EXPECT_FALSE(engine::Audio::getInstance().isBackgroundMusicPlaying());
        h().step(31);
    }
}

// More games while offline: Decoration pulses and does nothing more, Decoration1 opens the
// developer page.
TEST_F(PlatingTest, MoreGamesOfflineByClass) {
    struct Case {
        int food;
        std::vector<std::string> links;
    };
    for (const Case& c : {Case{1, {}}, Case{2, {developerPageLink}}}) {
        SCOPED_TRACE(testing::Message() << "FoodIndex " << c.food);
        Plating* s = openDressed(c.food);
        ASSERT_NE(s, nullptr);
        javaMethods();
        const size_t mark = h().soundFiles().size();
        tapOn(s->getMoreAppsButton());
        h().stepSeconds(0.1);
        EXPECT_LT(s->getMoreAppsButton()->getScale(), 1.0f);  // the pulse
        EXPECT_EQ(soundsSince(mark), std::vector<std::string>{"button.mp3"});
        EXPECT_EQ(linksOpened(), c.links);
        EXPECT_TRUE(s->isTouchOn());
    }
}

// A photo that cannot be written leaves no photo of an earlier dish for the final screen.
TEST_F(PlatingTest, APhotoThatCannotBeWrittenLeavesTheFinalScreenWithoutOne) {
    ASSERT_TRUE(engine::files::writeAll(photoPath(), std::string("an earlier dish")));
    Plating* s = openDressed(4);
    ASSERT_NE(s, nullptr);
    {
        testing_support::FileSizeLimit limit(64);  // the photo's write fails midway
        startEating(s);
    }
    EXPECT_EQ(s->photo(), Plating::Photo::Failed);
    EXPECT_FALSE(engine::files::exists(photoPath()));
    h().stepSeconds(4.8);
    for (int i = 0; i < 6; ++i) {
        tapAt({380, 300});
        h().step(3);
    }
    h().stepSeconds(0.6);
    tapOn(s->getNextButton());
    h().stepSeconds(1.0);
    LastScreen* last = runningScreen<LastScreen>();
    ASSERT_NE(last, nullptr);
    EXPECT_FALSE(last->hasPhoto());
}

}  // namespace

// Each dish from its plating screen to the shared photo: one choice in each category, one of them
// a locked side dish opened by watching the video on the Java side; Next; six bites; the camera;
// the final screen shows the photo, which holds the dressed dish; Share hands it to the Java side,
// which copies it.
struct Dish {
    const char* name;
    int food, tempuraFood;
    const char* screen;
};
void PrintTo(const Dish& d, std::ostream* os) { *os << d.name; }

class PlatingRouteTest : public PlatingTest, public testing::WithParamInterface<Dish> {};

TEST_P(PlatingRouteTest, DressEatPhotographAndShare) {
    const Dish& dish = GetParam();
    const std::string shared = testing_support::makeTempDir("tamberlux-shared");
    ASSERT_TRUE(popup_test::launchJava({{"writable", h().writable().c_str()}, {"sharedPictures", shared.c_str()}}));
    Plating* s = openDressed(dish.food, dish.tempuraFood);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->variant().className, dish.screen);
    press(s, 1);
    choose(s, 102);
    press(s, 2);
    choose(s, 201);  // locked: the offer
    ASSERT_NE(videoOffer(s), nullptr);
    h().stepSeconds(0.5);
    tapAt({270, 422});  // YES: the video plays, the reward comes
    for (int frame = 0; frame < 600 && s->getLockBadge(15)->isVisible(); ++frame) h().step();
    ASSERT_FALSE(s->getLockBadge(15)->isVisible());
    h().step();
    choose(s, 201);
    EXPECT_EQ(s->getSideItem()->getTexture(), picture("tako_item1.png"));
    EXPECT_EQ(s->getChoiceCount(), 2);
    press(s, 3);
    choose(s, 302);
    press(s, 4);
    choose(s, 402);
    h().stepSeconds(3.1);
    ASSERT_TRUE(s->getNextButton()->isVisible());

    scenes.clear();
    tapOn(s->getNextButton());
    h().step(photoSteps());
    ASSERT_EQ(s->photo(), Plating::Photo::Saved);
    h().stepSeconds(4.8);
    for (int i = 0; i < 6; ++i) {
        tapAt({380 + 20.0f * float(i % 3), 300});
        h().step(3);
    }
    h().stepSeconds(0.6);
    ASSERT_TRUE(s->getNextButton()->isVisible());
    // The photo against the empty dish: where the food lies they differ.
    engine::RefPtr<engine::Image> photo(engine::Image::createFromFile(photoPath()));
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->getWidth(), 768);
    EXPECT_EQ(photo->getHeight(), 1024);
    engine::RefPtr<engine::Image> empty(s->getEmptyDishLayer()->newImage());
    const engine::Rect food = s->getFood()->getBoundingBox();
    const Vec2 lo = s->getPlate()->convertToWorldSpace(food.origin);
    const Vec2 hi = s->getPlate()->convertToWorldSpace({food.maxX(), food.maxY()});
    int differ = 0, all = 0;
    for (int y = int(lo.y) + 4; y < int(hi.y) - 4; y += 4) {
        for (int x = int(lo.x) + 4; x < int(hi.x) - 4; x += 4) {
            ++all;
            differ += !looksLike(at(*photo, x, y), at(*empty, x, y), 24);
        }
    }
    EXPECT_GT(differ, all / 2) << differ << " of " << all;

    tapOn(s->getNextButton());
    h().stepSeconds(1.0);
    EXPECT_EQ(scenes, (std::vector<std::string>{"LastScreen"}));
    LastScreen* last = runningScreen<LastScreen>();
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->hasPhoto());
    h().stepSeconds(1.0);  // the poster has nothing cached: touch back at the next check
    javaMethods();
    tapOn(last->getShareButton());
    h().step(photoSteps() + 1);  // the Java side copies it in the frame after the share
    EXPECT_EQ(countOf(javaMethods(), std::string("ShareImageJNI")), 1);
    EXPECT_EQ(engine::files::readAll(shared + decoration::kPhotoFile), engine::files::readAll(photoPath()));
    engine::jni::stopJavaSide();
    testing_support::removeTree(shared);
}

INSTANTIATE_TEST_SUITE_P(Dishes, PlatingRouteTest,
                         testing::Values(Dish{"sushi", 1, 1, "Decoration"}, Dish{"takoyaki", 4, 1, "Decoration"},
                                         Dish{"okonomiyaki", 2, 1, "Decoration1"},
                                         Dish{"tempura", 3, 4, "Decoration1"}),
                         [](const testing::TestParamInfo<Dish>& p) { return std::string(p.param.name); });
