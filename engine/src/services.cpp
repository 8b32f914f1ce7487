/*
 * Opens URLs and shows message boxes for the game, recording each request in one static object
 * until clearServiceRecords(), which leaves the opener and the headless switch alone.
 */
#include <engine/services.h>

#include <engine/director.h>
#include <engine/log.h>

#include "backend/message_box.h"

namespace engine {

namespace {
struct Services {
    UrlOpener opener;
    std::vector<std::string> urls;
    bool headless = true;
    std::vector<MessageBoxEntry> boxes;
};
Services& services() {
    static Services s;
    return s;
}
}  // namespace

bool openURL(const std::string& url) {
    Services& s = services();
    // Recorded before the opener runs, so a refused URL is in the list too. Without an opener the
    // URL is only logged and counts as opened.
    s.urls.push_back(url);
    if (s.opener) return s.opener(url);
    log("Open URL: %s", url.c_str());
    return true;
}

void setUrlOpener(UrlOpener opener) { services().opener = std::move(opener); }

const std::vector<std::string>& openedUrls() { return services().urls; }

void messageBox(const std::string& title, const std::string& text) {
    Services& s = services();
    // A box may come up while there is no director; it is then recorded with time 0.
    Director* d = Director::existingInstance();
    s.boxes.push_back({d ? d->getTotalTime() : 0, title, text});
    log("Message box \"%s\": %s", title.c_str(), text.c_str());
    if (!s.headless) showSystemMessageBox(title, text);
}

void setMessageBoxHeadless(bool headless) { services().headless = headless; }
bool isMessageBoxHeadless() { return services().headless; }

const std::vector<MessageBoxEntry>& messageBoxes() { return services().boxes; }

void endGame() { Director::getInstance()->end(); }

void clearServiceRecords() {
    services().urls.clear();
    services().boxes.clear();
}

}  // namespace engine
