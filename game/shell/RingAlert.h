// RingAlert.h: the web poster, a pop-up that drops a large picture of another of the maker's
// games over the dimmed screen, with a close button. A tap on the picture opens that game's
// store page through the Java side (AdmobHelper::showMoreApps).
//
// The mode is AlertIndex when create() is called; the creator adds the poster at z 102, tag 102:
//   201, the title, online only: asks the web service for the poster list (kBannerListPath, tag
//        "GET test1"), keeps the reply in "bannerFile.json", takes the slot of the current turn
//        ("getPosterTurnIndex", 1 to 5) and shows its picture, from the cache when the turn's
//        stored link ("webPosterGameLink%d") is unchanged and its cache flag
//        ("isWebPosterLoadedInCache%d") is set, else downloaded (and then cached once it has
//        come to rest). Closing it sets the turn's cache flag, stores the turn in "lastPosterWas"
//        and advances the turn (5 wraps to 1). isWebPosterLoaded: 1 while it shows, 2 once it
//        has closed.
//   202, the final screen: shows the cached picture of "lastPosterWas", or nothing.
//
// The cache: "webPoster%d.png" in the writable folder, the poster as drawn, at the screen's scale
// (designScaleMin), PNG with alpha. A cached poster is shown at the size it was cached at. A
// turn whose stored link changes has its cache flag cleared before the new picture is fetched,
// so an old picture never stands for a new game. A cached picture that cannot be read counts as
// not cached (the title fetches it again; the final screen shows nothing).
//
// Hand-back: RingIndex = 20 and AlertIndex = 0 when it closes or gives up. It gives up (and
// removes itself; nothing is shown) when the list request fails, the reply has fewer than 3
// bytes or is refused (WebReply.h); a failed or undecodable picture leaves it hidden and inert
// until its screen goes. A reply that arrives after the poster has gone is dropped: its
// requests are cancelled when it leaves the scene.
//
// Globals: webPosterURL and webPosterGameLink, the picture URL and store link of the current
// turn as last read from a reply (empty at launch). Engine thread only.
#pragma once

#include <engine/base.h>
#include <engine/http.h>
#include <engine/input.h>
#include <engine/node.h>
#include <engine/sprite.h>
#include <engine/widgets.h>

#include <string>
#include <vector>

extern std::string webPosterURL;
extern std::string webPosterGameLink;

class RingAlert : public engine::Layer {
public:
    // Never null but when the layer itself cannot be made.
    static RingAlert* create();

    RingAlert();
    ~RingAlert() override;
    bool init() override;
    void onExit() override;

    // Mode 201: a tap on the visible picture while no in-game pop-up is open (AlertIndexEx 0)
    // opens the turn's stored link. Moved and ended do nothing.
    void onTouchesBegan(const std::vector<engine::Touch*>& touches, engine::Event* event);
    void onTouchesMoved(const std::vector<engine::Touch*>& touches, engine::Event* event);
    void onTouchesEnded(const std::vector<engine::Touch*>& touches, engine::Event* event);

    // The close button.
    void onwebClose(engine::Ref* sender);
    // After the poster has gone away: the hand-back, then off the parent.
    void onwebCloseDelay();
    void TouchStatus(bool on);
    void writeFileFromRequest(const engine::HttpResponse& response, const std::string& fileName);
    void loadDataWithRapidJson(const engine::HttpResponse& response);
    void getProfilePictureFromServer(const std::string& url);
    // Saves the poster as drawn into the turn's cache file.
    void generatePosterImage();

    void onBannerListLoaded(const engine::HttpResponse& response);
    void onPosterPictureLoaded(const engine::HttpResponse& response);

    engine::Sprite* getPosterSprite() const { return posterSprite; }
    engine::ui::Button* getCloseButton() const { return posterCloseButton; }

private:
    void buildPoster();
    void registerTouch();
    // Gives the poster its picture; a cached one keeps the size at which it was cached.
    void showPicture(engine::Texture2D* texture, bool cached);
    // Dims the screen and brings the poster in; then caches it when asked.
    void runShowSequence(bool thenCache);
    // The cached picture of a turn, or null (logged) when it cannot be read.
    engine::Texture2D* cachedPicture(int turn) const;
    // AlertIndex = 0, RingIndex = 20, off the parent.
    void giveUp();
    void removeSelf();
    engine::Vec2 place(float landscapeX, float landscapeY, float portraitX, float portraitY) const;

    engine::Size visibleSize;
    engine::Vec2 origin;
    float designScaleX = 1, designScaleY = 1, designScaleMin = 1;
    int mode = 0;  // AlertIndex at creation
    int turn = 0;  // the poster turn this poster shows
    engine::RefPtr<engine::Sprite> posterSprite;
    engine::RefPtr<engine::ui::Button> posterCloseButton;
    // Held: it is registered only once there is something to touch.
    engine::RefPtr<engine::TouchAllAtOnceListener> touchListener;
    std::string bannerFilePath;
    engine::RefPtr<engine::HttpRequest> request;  // the one request in flight, if any
};
