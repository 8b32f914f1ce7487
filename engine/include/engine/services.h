// services.h: what the game asks of the app around it: open a link, show a message box, end.
//
// openURL(url) hands the link to the opener. On a phone that is the app's; here it is pluggable:
// the default one logs "Open URL: <url>" and answers true, and whoever knows the desktop (the
// Java side's helper, in window mode) may install one that opens http and https links with the
// desktop's opener. Every call is recorded, opener or not, for the host's report and the tests.
//
// messageBox(title, text) shows an SDL message box in window mode (the frame waits until it is
// closed) and only writes a log line headless; either way it is recorded with the game time of
// that moment. Headless is the default; the window host switches it off.
//
// endGame() ends the director: the host's loop stops after the frame.
//
// Engine thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

using UrlOpener = std::function<bool(const std::string& url)>;

// True when the opener took the link.
bool openURL(const std::string& url);
// Null restores the logging opener.
void setUrlOpener(UrlOpener opener);
const std::vector<std::string>& openedUrls();

struct MessageBoxEntry {
    double t = 0;  // the director's game time when it was shown
    std::string title;
    std::string text;
};

void messageBox(const std::string& title, const std::string& text);
void setMessageBoxHeadless(bool headless);
bool isMessageBoxHeadless();
const std::vector<MessageBoxEntry>& messageBoxes();

void endGame();

// Forgets the recorded links and message boxes (a new run in the same process: tests).
void clearServiceRecords();

}  // namespace engine
