// RingAlert_MoreGame.h: the more-games list, a pop-up board over the dimmed screen with a
// scrolling grid of CallCount game boxes (picture and name); a tap on a box opens that game's
// store page through the Java side (AdmobHelper::showMoreApps), the close button takes the board
// away.
//
// The creator turns its own touch off, stores AlertIndex_MoreGame = 200 and adds the list at
// z 101, tag 1001. Created with any other AlertIndex_MoreGame it builds nothing. At creation:
//  - all pictures in memory (isLoadedAllImageFromServer 1): the shown list, built from memory,
//    pops in; no request;
//  - else online: fetching mode, which only the title's hidden preloader meets. It asks the web
//    service for the list (kMoreGamesPath, tag "GET test1"), keeps the reply in "moregame.json",
//    stores the first 100 games in the globals below, builds a hidden copy of the board and then
//    fetches the pictures one at a time, in order, the next only once the last has arrived.
//    After the CallCount-th, isLoadedAllImageFromServer = 1. A failed or undecodable picture
//    stops the chain; so does a picture that arrives after Play was pressed (isSplash false,
//    then also AlertIndex_MoreGame = 0 and RingIndex = 20);
//  - else (offline): the message box "Please check your internet connection and try again",
//    titled "No connection to store", and the hand-back at once.
//
// Hand-back: RingIndex = 20, AlertIndex_MoreGame = 0 and isWebPosterLoaded = 2 when it closes,
// when it is offline and when the list request fails or the reply is refused (WebReply.h; the
// empty layer then stays with its screen); a reply of fewer than 3 bytes stores RingIndex 20 and
// AlertIndex_MoreGame 0 and removes the list. A reply for a list that has gone is dropped: its
// request is cancelled when it leaves the scene.
//
// Globals of the list, kept for the whole run: CallCount (16, the number of boxes); the games
// in reply order, up to kMoreGameSlots: webStrIconURL (picture URL), webStrMoregameURL (store
// link), webStrName (name); webTexture, their pictures, each held (retained) for the run. A reply
// describes the whole list: slots after its last game are emptied. Engine thread only.
#pragma once

#include <engine/base.h>
#include <engine/http.h>
#include <engine/input.h>
#include <engine/node.h>
#include <engine/sprite.h>
#include <engine/texture.h>
#include <engine/widgets.h>

#include <string>
#include <vector>

inline constexpr int kMoreGameSlots = 100;
extern int CallCount;
extern std::string webStrIconURL[kMoreGameSlots];
extern std::string webStrMoregameURL[kMoreGameSlots];
extern std::string webStrName[kMoreGameSlots];
extern engine::Texture2D* webTexture[kMoreGameSlots];

class RingAlert_MoreGame : public engine::Layer {
public:
    // Never null but when the layer itself cannot be made.
    static RingAlert_MoreGame* create();

    RingAlert_MoreGame();
    ~RingAlert_MoreGame() override;
    bool init() override;
    void onExit() override;

    // The list's own touch handlers do nothing: its buttons take their taps.
    void onTouchesBegan(const std::vector<engine::Touch*>& touches, engine::Event* event);
    void onTouchesMoved(const std::vector<engine::Touch*>& touches, engine::Event* event);
    void onTouchesEnded(const std::vector<engine::Touch*>& touches, engine::Event* event);

    // A box: opens webStrMoregameURL of the box's tag.
    void onwebMoreApp(engine::Ref* sender);
    // The close button: the board shrinks away, then onwebCloseDelay.
    void onwebClose(engine::Ref* sender);
    void onwebCloseDelay();
    void TouchStatus(bool on);
    void writeFileFromRequest(const engine::HttpResponse& response, const std::string& fileName);
    void loadDataWithRapidJson(const engine::HttpResponse& response);
    void getProfilePictureFromServer(const std::string& url);

    void onGameListLoaded(const engine::HttpResponse& response);
    void onGameIconLoaded(const engine::HttpResponse& response);

    engine::Sprite* getListBoard() const { return listBoard; }
    engine::ui::Button* getGameBox(int i) const { return i >= 0 && i < int(gameBoxes.size()) ? gameBoxes[i] : nullptr; }
    engine::Sprite* getBoxPicture(int i) const {
        return i >= 0 && i < int(boxPictures.size()) ? boxPictures[i] : nullptr;
    }
    engine::ui::Button* getCloseButton() const { return closeButton; }
    engine::Node* getConnectingLayer() const { return connectingLayer; }
    int getIconCounter() const { return iconCounter; }

private:
    void buildShownList();
    // Board, scroll view, boxes with their pictures (from webTexture when withPictures), top
    // decoration and close button; the board starts at scale 0.
    void buildBoard(bool withPictures);
    void addNameLabels();
    void startFetching();
    void growBoard();
    void registerTouch();
    void removeConnectingLayer();
    // The failed list: overlay off, hand-back; the empty layer stays.
    void failList();
    void removeSelf();
    engine::Vec2 place(float landscapeX, float landscapeY, float portraitX, float portraitY) const;

    engine::Size visibleSize;
    engine::Vec2 origin;
    float designScaleX = 1, designScaleY = 1, designScaleMin = 1;
    engine::RefPtr<engine::Sprite> dimSprite;
    engine::RefPtr<engine::Sprite> listBoard;
    engine::RefPtr<engine::ui::ScrollView> scrollView;
    std::vector<engine::RefPtr<engine::ui::Button>> gameBoxes;
    std::vector<engine::RefPtr<engine::Sprite>> boxPictures;
    engine::RefPtr<engine::ui::Button> closeButton;
    engine::RefPtr<engine::ui::Button> topDecoration;
    // Held: it is registered only once there is something to touch.
    engine::RefPtr<engine::TouchAllAtOnceListener> touchListener;
    bool touchRegistered = false;
    engine::RefPtr<engine::Layer> connectingLayer;
    int iconCounter = 0;
    std::string moreGameFilePath;
    engine::RefPtr<engine::HttpRequest> request;  // the one request in flight, if any
};
