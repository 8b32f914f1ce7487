// Plating.h: the plating screen, the last screen of every dish: the finished dish is dressed,
// eaten bite by bite and photographed. Decoration (sushi, takoyaki) and Decoration1
// (okonomiyaki, tempura) are this one body; what sets them apart is their PlatingVariant
// (DecorationItems.h) and their row of the level table.
//
// Dressing. The item panel waits above the top edge and the four category buttons below the
// bottom edge; when the story board closes the buttons rise (1 s) and touch comes on. The first
// category press brings the panel down (1 s, touch off meanwhile); each press shows that
// category's thumbnails in the panel's scrolling list (side dishes, sauces and chopsticks are
// built at their first press). A free item, or a locked one whose video lock is open, is applied
// with a sparkle and the praise voice; a locked item opens the video offer (AlertIndexEx 52) and
// changes nothing else. The reward arrives through the Java side's natives, which store the
// lock's key on the engine thread; the badge goes in the next frame's check (a lock of a category
// not built yet is read once that category is built). When every category has had its first
// choice, the finish reveals Next with ribbons and a firework; the choices stay open.
//
// Eating. Next turns the screen to eating: the panel and the buttons leave, a hint drops in and
// shakes over the plate (touch off for 4.75 s), Next becomes the camera (hidden), the dish is
// drawn into the two dish layers and the photo "RenderedImage.jpg" is taken (Eating.h). Each tap
// on the plate, the side dish (the side plate on Decoration1) or the sauce is a bite: a hole in
// the full dish, a sound, a crumb burst, and for the first bites a voice. After the sixth bite
// the camera shows; pressing it opens the final screen once.
//
// Muted ("isSound" false): music paused and effects volume 0, as on the other level screens.
// Engine thread only.
#pragma once

#include "courses/level/LevelScreen.h"
#include "decoration/DecorationItems.h"

#include <engine/render_texture.h>
#include <engine/sprite.h>
#include <engine/widgets.h>

#include <span>

class Plating : public LevelScreen {
public:
    // Where the photo stands: not taken yet, asked for, written, could not be written.
    enum class Photo { None, Pending, Saved, Failed };

    // Category buttons (tag = category).
    void btnAction(engine::Ref* sender);
    // Thumbnail clicks, by category.
    void PlateChange(engine::Ref* sender);
    void FoodChange(engine::Ref* sender);
    void SouceChange(engine::Ref* sender);
    void ChopStickChange(engine::Ref* sender);
    // The fourth first choice.
    void DoneAction();
    // 1 story board, 2 side plate over the plate, 5 bite voice, 15 finish.
    void DelayTask(int code) override;
    // 1 sparkle, 2 firework, 4 ribbon fall.
    void DelayParticle(int kind, engine::Node* node, engine::Vec2 point) override;
    void checkSchedule() override;
    // Next (tag 1): eating starts; camera (tag 2): to the final screen; tag 3: nothing.
    void onNextLevel(engine::Ref* sender);
    // Fills the two dish layers.
    void GeneratingRenderTexture();
    // Takes the photo.
    void GeneratingRenderTexture2();
    // Stamps the bite mask into the full dish at its place.
    void drawTextureRendering();
    void WaitToSaveFile();

    // --- for tests and tools -----------------------------------------------------------------
    const decoration::PlatingVariant& variant() const { return *variant_; }
    engine::Sprite* getItemPanel() const { return itemPanel; }
    engine::ui::Button* getCategoryButton(int category) const;
    engine::ui::ScrollView* getItemList() const { return itemList; }
    // The thumbnail of an item tag; null while its category is not built.
    engine::ui::Button* getThumbnail(int tag) const;
    engine::ui::Button* getLockBadge(int lockId) const;
    bool isCategoryBuilt(int category) const;
    int getChoiceCount() const { return choiceCount; }
    // The category (1 to 4) has had its first choice.
    bool isCategoryChosen(int category) const {
        return category >= 1 && category <= decoration::kCategoryCount && categoryChosen[category] != 0;
    }
    engine::Sprite* getPlate() const { return plate; }
    engine::Sprite* getFood() const { return food; }
    engine::Sprite* getSideItem() const { return sideItem; }
    engine::Sprite* getSidePlate() const { return sidePlate; }
    engine::Sprite* getSauceBowl() const { return sauceBowl; }
    engine::Sprite* getSauce() const { return sauce; }
    engine::Sprite* getChopstick(int i) const { return i == 0 || i == 1 ? chopsticks[i] : nullptr; }
    engine::Sprite* getEatingHint() const { return eatingHint; }
    engine::Sprite* getBiteMask() const { return biteMask; }
    engine::RenderTexture* getFullDishLayer() const { return fullDishLayer; }
    engine::RenderTexture* getEmptyDishLayer() const { return emptyDishLayer; }
    int getBiteCount() const { return biteCount; }
    bool isCameraShown() const { return cameraShown; }
    Photo photo() const { return photoState; }

protected:
    Plating(const char* name, const decoration::PlatingVariant& variant);

    void addSprites() override;
    void touchBegan() override;
    void touchMoved() override;
    void touchEnded() override {}
    void otherNextWait(int code) override;
    void switchOwnWidgets(bool on) override;

private:
    // Creation: the panel, the buttons, the list with the plate thumbnails, the eating members.
    void addDecorationWidgets();
    void addDish();
    void addFood();
    // Builds one category's thumbnails and their lock badges.
    void buildCategory(int category);
    std::span<const engine::RefPtr<engine::ui::Button>> thumbsOf(int category) const;
    std::span<engine::RefPtr<engine::ui::Button>> thumbsOf(int category);
    // Common frame of the four item callbacks: false when the item is locked (offer opened).
    bool chooseItem(engine::Ref* sender, int category);
    void countChoice(int category);
    // DelayParticle(1, node, its centre) together with the praise voice, run by `runner`.
    void sparkleAndPraise(engine::Node* runner, engine::Node* on, float delay = 0);
    void wiggleChopsticks();
    void startEating();
    void pressCamera();
    bool isBite() const;
    void takeBite();

    const decoration::PlatingVariant* variant_ = nullptr;
    float tableOffsetY = 0;
    engine::RefPtr<engine::Sprite> itemPanel;
    engine::RefPtr<engine::ui::Button> categoryButtons[decoration::kCategoryCount];
    engine::RefPtr<engine::ui::ScrollView> itemList;
    engine::RefPtr<engine::ui::Button> plateThumbs[8];
    engine::RefPtr<engine::ui::Button> sideDishThumbs[10];
    engine::RefPtr<engine::ui::Button> sauceThumbs[9];
    engine::RefPtr<engine::ui::Button> stickThumbs[8];
    engine::RefPtr<engine::ui::Button> lockBadges[decoration::kLastLockId + 1];
    bool categoryBuilt[decoration::kCategoryCount + 1]{};
    int categoryChosen[decoration::kCategoryCount + 1]{};
    int choiceCount = 0;
    engine::RefPtr<engine::Sprite> plate;
    engine::RefPtr<engine::Sprite> food;
    engine::RefPtr<engine::Sprite> sideItem;
    engine::RefPtr<engine::Sprite> sidePlate;
    engine::RefPtr<engine::Sprite> sauceBowl;
    engine::RefPtr<engine::Sprite> sauce;
    engine::RefPtr<engine::Sprite> bowlFront;
    engine::RefPtr<engine::Sprite> chopsticks[2];
    engine::RefPtr<engine::Sprite> eatingHint;
    engine::RefPtr<engine::RenderTexture> fullDishLayer;
    engine::RefPtr<engine::RenderTexture> emptyDishLayer;
    engine::RefPtr<engine::Sprite> biteMask;
    int biteCount = 0;
    bool cameraShown = false;
    Photo photoState{};
};
