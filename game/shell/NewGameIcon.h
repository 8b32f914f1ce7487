// NewGameIcon.h: the title's new-game icon, a pulsing frame in the lower left corner with the
// picture of one more of the maker's games over turning rays; a tap on it opens that game's
// store page through the Java side (AdmobHelper::showMoreApps).
//
// The node belongs to the title (Splash), which makes it in its creation, after adding the web
// poster, and adds it at z 14 (under the loading overlay at z 15); the node stands at the title's
// origin, so its space is the title's:
//
//     // Splash::requestNewGameIconWeb()
//     newGameIconNode = NewGameIcon::create(newGameFramePosition, designScaleMin);
//     if (newGameIconNode) addChild(newGameIconNode, 14);
//
//     // Splash's touch began, after the Play test, with the first touch's world point:
//     if (newGameIconNode) newGameIconNode->onTitleTouch(touchLocation, playEnabled);
//
// newGameFramePosition is (89, 95) × (designScaleX, designScaleY). getFrame() and getIcon() are
// the title's newGameFrame and newGameIcon.
//
// Creation builds the frame hidden. With the picture of this run in memory
// (isNewGameTextureLoaded) it shows it at once and asks nothing, online or not; else, online,
// it asks the web service which game to promote (kSingleGamePath, no tag), keeps the reply in
// "singlegame.json", takes its last game and fetches that picture. The picture is kept for the
// run, and the frame shown, only if it arrives while the title is up (isSplash); otherwise the
// next title asks again. A failed request, a reply of fewer than 3 bytes or a refused one
// (WebReply.h) and a picture that cannot be decoded leave the frame hidden. Replies for a title
// that has gone are dropped: the node's requests are cancelled when it leaves the scene.
//
// Globals, kept for the run: isNewGameTextureLoaded, webNewGameTexture (the picture, held),
// webIconLink_Stable (the store link a tap opens), webStrIconURL1 (the picture URL). Engine
// thread only.
#pragma once

#include <engine/base.h>
#include <engine/http.h>
#include <engine/node.h>
#include <engine/sprite.h>
#include <engine/texture.h>

#include <string>

extern bool isNewGameTextureLoaded;
extern engine::Texture2D* webNewGameTexture;
extern std::string webIconLink_Stable;
extern std::string webStrIconURL1;

class NewGameIcon : public engine::Node {
public:
    // framePosition in the title's space; the title's designScaleMin. Null when the node cannot
    // be made.
    static NewGameIcon* create(engine::Vec2 framePosition, float designScaleMin) {
        return engine::makeObject<NewGameIcon>(framePosition, designScaleMin);
    }
    bool init(engine::Vec2 framePosition, float designScaleMin);
    using Node::init;
    ~NewGameIcon() override;
    void onExit() override;

    // The title's tap test: with the picture in memory, Play enabled and the frame visible, a
    // point inside the frame plays "button.mp3" and opens webIconLink_Stable. True when it did.
    bool onTitleTouch(engine::Vec2 world, bool playEnabled);

    // Builds the frame and, when needed and online, asks for the promoted game.
    void requestNewGameIconWeb();
    void writeFileFromRequest(const engine::HttpResponse& response, const std::string& fileName);
    void loadDataWithRapidJson(const engine::HttpResponse& response);
    void getProfilePictureFromServer(const std::string& url);

    void onNewGameListLoaded(const engine::HttpResponse& response);
    void onNewGameIconLoaded(const engine::HttpResponse& response);

    engine::Sprite* getFrame() const { return newGameFrame; }
    engine::Sprite* getIcon() const { return newGameIcon; }

    NewGameIcon() = default;

private:
    engine::Vec2 framePosition;
    float designScaleMin = 1;
    engine::RefPtr<engine::Sprite> newGameFrame;
    engine::RefPtr<engine::Sprite> newGameIcon;
    std::string singleGameFilePath;
    engine::RefPtr<engine::HttpRequest> request;  // the one request in flight, if any
};
