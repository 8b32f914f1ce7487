/*
 * Turns the raw bytes of a web reply into lists of plain entries, all or nothing, and handles the
 * pictures those entries point to. The three readers follow one path: parse the body, find the
 * named array, then check element by element until one fails. The first failure leaves its reason
 * in a shared error string, which is logged once before the reader returns nullopt. The remaining
 * functions save a reply to disk, log a failed request, and carry a picture from request to
 * texture to sprite.
 */
#include "shell/WebReply.h"

#include <engine/files.h>
#include <engine/image.h>
#include <engine/json.h>
#include <engine/log.h>

#include <rapidjson/document.h>

#include <cstdint>

namespace {

using rapidjson::SizeType;

// The reply's root object, or null with the reason in error.
bool parseReply(const std::vector<char>& body, rapidjson::Document& doc, std::string& error) {
    // The size is tested before parsing, so an oversized body costs no parse; a body of exactly
    // 262144 bytes still passes.
    if (body.size() > kMaxReplyBytes) {
        error = "larger than " + std::to_string(kMaxReplyBytes) + " bytes";
        return false;
    }
    if (!engine::json::parse(body.data(), body.size(), kMaxReplyDepth, doc, error)) return false;
    // FindMember may be called only on an object, so arrayMember relies on this test having
    // passed.
    if (!doc.IsObject()) {
        error = "not a JSON object";
        return false;
    }
    return true;
}

// The array member `name` of the root, or null with the reason.
const rapidjson::Value* arrayMember(const rapidjson::Value& root, const char* name, std::string& error) {
    auto it = root.FindMember(name);
    if (it == root.MemberEnd()) {
        error = std::string("no \"") + name + "\"";
        return nullptr;
    }
    if (!it->value.IsArray()) {
        error = std::string("\"") + name + "\" is not an array";
        return nullptr;
    }
    // The pointer leads into the caller's document and is valid only as long as that document
    // lives.
    return &it->value;
}

// The string member `name` of element `index` of `array`, into out; false with the reason.
bool stringMember(const rapidjson::Value& element, const char* array, SizeType index, const char* name,
                  std::string& out, std::string& error) {
    const std::string where = std::string(array) + "[" + std::to_string(index) + "]";
    // An array may hold numbers or nulls as well, so this has to come before FindMember. The
    // reason names the element, as in "moregame[2] is not an object".
    if (!element.IsObject()) {
        error = where + " is not an object";
        return false;
    }
    auto it = element.FindMember(name);
    if (it == element.MemberEnd() || !it->value.IsString()) {
        error = where + " has no string \"" + name + "\"";
        return false;
    }
    // Copying by length keeps a NUL that the JSON escaped inside the string, so isWebUrl can still
    // see and refuse it; a copy from the bare pointer would end there unnoticed.
    out.assign(it->value.GetString(), it->value.GetStringLength());
    return true;
}

bool webUrlMember(const char* array, SizeType index, const char* name, const std::string& value,
                  std::string& error) {
    if (isWebUrl(value)) return true;
    error = std::string(array) + "[" + std::to_string(index) + "]." + name + " is not an http or https URL";
    return false;
}

void logRefused(const char* what, const std::string& why) {
    engine::log("web reply %s refused: %s", what, why.c_str());
}

}  // namespace

bool isWebUrl(const std::string& url) {
    // Code that reads the URL as a C string would stop at a NUL and use a shorter URL than the one
    // tested here.
    return url.find('\0') == std::string::npos && engine::HttpClient::isValidUrl(url);
}

std::optional<std::vector<PosterSlot>> readPosterList(const std::vector<char>& body, int turn, bool landscape) {
    // Turn 3 reads the member "banner3".
    const std::string member = "banner" + std::to_string(turn);
    rapidjson::Document doc;
    std::string error;
    const rapidjson::Value* array = nullptr;
    std::vector<PosterSlot> slots;
    // When parsing or the lookup fails, array may still be null; the loop tests ok before it
    // touches array. The document is declared outside the loop because the elements are read in
    // place from it.
    bool ok = parseReply(body, doc, error) && (array = arrayMember(doc, member.c_str(), error));
    for (SizeType i = 0; ok && i < array->Size(); ++i) {
        std::string landscapeUrl, portraitUrl, link;
        const rapidjson::Value& e = (*array)[i];
        // Both orientations must be present as strings, though only one of them is used.
        ok = stringMember(e, member.c_str(), i, "bannerlandscape", landscapeUrl, error) &&
             stringMember(e, member.c_str(), i, "bannerportrait", portraitUrl, error) &&
             stringMember(e, member.c_str(), i, "ituneslink", link, error);
        PosterSlot slot{landscape ? landscapeUrl : portraitUrl, link};
        const char* pictureMember = landscape ? "bannerlandscape" : "bannerportrait";
        // Only the picture chosen for this orientation has to be a web URL. Testing ok first keeps
        // the earlier reason in error when a member was missing and the slot holds empty strings.
        ok = ok && webUrlMember(member.c_str(), i, pictureMember, slot.picture, error) &&
             webUrlMember(member.c_str(), i, "ituneslink", slot.link, error);
        if (ok) slots.push_back(std::move(slot));
    }
    // Slots gathered before the bad element are dropped. An empty array is no failure: it gives an
    // empty list, which callers can tell from nullopt.
    if (!ok) {
        logRefused("bannerFile.json", error);
        return std::nullopt;
    }
    return slots;
}

std::optional<std::vector<MoreGameEntry>> readMoreGames(const std::vector<char>& body, size_t limit) {
    rapidjson::Document doc;
    std::string error;
    const rapidjson::Value* array = nullptr;
    std::vector<MoreGameEntry> games;
    bool ok = parseReply(body, doc, error) && (array = arrayMember(doc, "moregame", error));
    // Elements from limit onwards are not looked at, so a faulty one there does not refuse the
    // reply. With 10 elements and a limit of 4, indexes 0 to 3 are read.
    for (SizeType i = 0; ok && i < array->Size() && i < limit; ++i) {
        MoreGameEntry game;
        const rapidjson::Value& e = (*array)[i];
        // The strings are checked before the URLs, and the entry is moved into the list only when
        // the whole chain held. The name may be any string, even an empty one.
        ok = stringMember(e, "moregame", i, "icon", game.icon, error) &&
             stringMember(e, "moregame", i, "ituneslink", game.link, error) &&
             stringMember(e, "moregame", i, "appname", game.name, error) &&
             webUrlMember("moregame", i, "icon", game.icon, error) &&
             webUrlMember("moregame", i, "ituneslink", game.link, error);
        if (ok) games.push_back(std::move(game));
    }
    if (!ok) {
        logRefused("moregame.json", error);
        return std::nullopt;
    }
    return games;
}

std::optional<std::vector<SingleGameEntry>> readSingleGame(const std::vector<char>& body) {
    rapidjson::Document doc;
    std::string error;
    const rapidjson::Value* array = nullptr;
    std::vector<SingleGameEntry> games;
    bool ok = parseReply(body, doc, error) && (array = arrayMember(doc, "singlegame", error));
    // No limit applies here: one bad element anywhere in the array refuses the whole reply.
    for (SizeType i = 0; ok && i < array->Size(); ++i) {
        SingleGameEntry game;
        const rapidjson::Value& e = (*array)[i];
        ok = stringMember(e, "singlegame", i, "icon", game.icon, error) &&
             stringMember(e, "singlegame", i, "ituneslink", game.link, error) &&
             webUrlMember("singlegame", i, "icon", game.icon, error) &&
             webUrlMember("singlegame", i, "ituneslink", game.link, error);
        if (ok) games.push_back(std::move(game));
    }
    if (!ok) {
        logRefused("singlegame.json", error);
        return std::nullopt;
    }
    return games;
}

std::string writeReplyFile(const std::string& name, const engine::HttpResponse& response) {
    // The name is appended without a separator, so the writable path has to end in one.
    const std::string path = engine::files::getWritablePath() + name;
    engine::files::writeAtomic(path, response.data.data(), response.data.size());
    return path;
}

void logFailedRequest(const engine::HttpResponse& response) {
    engine::log("onHttpRequestCompleted - Response code: %lu", static_cast<unsigned long>(response.responseCode));
    engine::log("onHttpRequestCompleted - Response failed");
    engine::log("onHttpRequestCompleted - Error buffer: %s", response.errorBuffer.c_str());
}

engine::HttpRequest* requestPicture(const std::string& url, engine::HttpCompletion done) {
    return engine::HttpClient::getInstance()->getPicture(url, "", kMaxWebPictureSide, std::move(done));
}

engine::Texture2D* pictureTexture(const engine::HttpResponse& response) {
    // A request can count as succeeded and still carry no picture, so both are tested.
    if (!response.succeeded || !response.picture) return nullptr;
    engine::Texture2D* texture = engine::Texture2D::create(response.picture.get());
    if (!texture) engine::log("web picture %s: no texture for it", response.url.c_str());
    return texture;
}

void fitPicture(engine::Sprite* sprite, engine::Texture2D* texture) {
    // A null texture leaves the placeholder showing, so the result of pictureTexture can be passed
    // on untested.
    if (!sprite || !texture) return;
    // Read before the texture changes and set again afterwards, so the layout holds whatever the
    // new picture's dimensions are.
    const engine::Size size = sprite->getContentSize();
    sprite->setTexture(texture);
    sprite->setContentSize(size);
}
