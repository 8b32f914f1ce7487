// WebReply.h: the promotions web service's replies and pictures, read as the outside input they
// are. Used by the web poster, the more-games list and the new-game icon.
//
// Replies. A reply is parsed from the bytes received (the reply file that the pop-ups write is
// a copy, not what is parsed), with RapidJSON's iterative parser and UTF-8 checked. It is refused
// when it is larger than kMaxReplyBytes, nests deeper than kMaxReplyDepth, is not JSON, or when a
// member that is read is missing or of the wrong type; picture URLs and store links are taken
// only when they are http or https URLs (isWebUrl). Members that are not read are not checked.
// A refused reply is logged once, with the reason, and counts as a failed request: the caller
// gives up as it does then, and uses nothing of it. A reply of fewer than kMinReplyBytes bytes
// counts as no reply; the readers do not test that (the callers handle it first).
//
// Pictures. requestPicture() asks for a picture (PNG or JPEG) with the HTTP client's picture
// request: the body is decoded off the engine thread, and a body that is no picture, does not
// decode, or is larger than kMaxWebPictureSide pixels on either side (read from its header,
// before any pixel is decoded) ends as a failed request, logged once. No slot shows more: the
// poster, the largest, fills at most the screen. pictureTexture() makes the texture of a picture
// reply that succeeded (null for any other, which the callers treat as a failed request).
// fitPicture() shows a downloaded picture in a sprite's place: the whole picture, stretched to the
// sprite's size as it is (the size of the placeholder picture it was made with).
//
// Engine thread only.
#pragma once

#include <engine/http.h>
#include <engine/sprite.h>
#include <engine/texture.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

inline constexpr size_t kMaxReplyBytes = 256 * 1024;
inline constexpr int kMaxReplyDepth = 16;
inline constexpr size_t kMinReplyBytes = 3;
inline constexpr int kMaxWebPictureSide = 2048;

// One element of "banner<turn>": the picture for this device's orientation and the store link.
struct PosterSlot {
    std::string picture;  // "bannerlandscape" when landscape, else "bannerportrait"
    std::string link;     // "ituneslink"
};
// The elements of "banner<turn>" (turn 1 to 5), in reply order; each must carry the three string
// members "bannerlandscape", "bannerportrait" and "ituneslink".
std::optional<std::vector<PosterSlot>> readPosterList(const std::vector<char>& body, int turn, bool landscape);

// One element of "moregame".
struct MoreGameEntry {
    std::string icon;  // "icon"
    std::string link;  // "ituneslink"
    std::string name;  // "appname"
};
// The first `limit` elements of "moregame", in reply order (later ones are not read).
std::optional<std::vector<MoreGameEntry>> readMoreGames(const std::vector<char>& body, size_t limit);

// One element of "singlegame".
struct SingleGameEntry {
    std::string icon;  // "icon"
    std::string link;  // "ituneslink"
};
std::optional<std::vector<SingleGameEntry>> readSingleGame(const std::vector<char>& body);

// An http:// or https:// URL with a host (the HTTP client's own test).
bool isWebUrl(const std::string& url);

// Writes the body byte for byte to `name` in the writable folder, atomically (files::writeAtomic:
// what had the name, a link included, is replaced, never written through); returns the full
// path. A failed write is logged by the file layer and changes nothing else.
std::string writeReplyFile(const std::string& name, const engine::HttpResponse& response);

// The three debug lines of a failed request: its code, "Response failed", its error text.
void logFailedRequest(const engine::HttpResponse& response);

// A GET for a picture of at most kMaxWebPictureSide pixels a side, tag "" (above).
engine::HttpRequest* requestPicture(const std::string& url, engine::HttpCompletion done);

// The picture of a successful reply to requestPicture() as a new texture (autoreleased), or null.
engine::Texture2D* pictureTexture(const engine::HttpResponse& response);

// The sprite draws the whole texture at its present content size.
void fitPicture(engine::Sprite* sprite, engine::Texture2D* texture);
