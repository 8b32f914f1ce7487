/*
 * Keeps a flat set of named bool, int and string values in memory and in one JSON file. load turns
 * the file's bytes into values through parseSettings: asUtf8 settles the encoding, readObject
 * fills the map member by member, and after a fault readLinesAfter picks up later members line by
 * line. The getters and set work on the map in memory after ensureLoaded; flush writes the whole
 * map, and only when dirty_ is set. What load found decides what flush may do: a file it couldn't
 * read is not written over, and a damaged one is first copied aside by keepDamagedCopy.
 */
#include <engine/settings.h>

#include <engine/files.h>
#include <engine/log.h>

#include <rapidjson/memorystream.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace engine {

Settings& Settings::getInstance() {
    static Settings instance;
    return instance;
}

namespace {

using Values = std::map<std::string, Settings::Value>;

// Reads the members of one flat object as they come. A bool or a string is kept as soon as it is
// read (its end is its own); a number only once a comma or the object's end follows it, so a
// number cut short is never taken. Anything nested stops the read.
struct MemberReader {
    Values& values;
    SettingsRead& out;
    // 0 outside the root object, 1 inside it. It goes no higher, because a nested object or array
    // ends the read.
    int depth = 0;
    bool rootSeen = false;
    bool done = false;  // the object's closing brace was read
    std::string key;
    std::optional<Settings::Value> pendingNumber;

    // The first reason is the one reported; later ones only leave whole at false. The read goes on
    // unless the caller returns false.
    void leaveOut(const char* why) {
        if (out.whole) out.problem = "\"" + key + "\" " + why;
        out.whole = false;
    }
    void keep(Settings::Value v) {
        if (values.count(key)) leaveOut("is there twice; the last one is kept");
        values[key] = std::move(v);
    }
    void commitNumber() {
        // Files the number under key, so Key must call this before it takes the next name. In
        // {"a": 12 with the rest cut off, neither a comma nor a brace comes, and the 12 (perhaps
        // once 120) is dropped.
        if (pendingNumber) keep(std::move(*pendingNumber));
        pendingNumber.reset();
    }
    // Values are read only as the members of the root object.
    bool Null() {
        // Returning false makes RapidJSON stop with an error. At depth 0 the whole document is a
        // bare value, so there is no member to name.
        if (depth != 1) return false;
        leaveOut("is null");
        return true;
    }
    bool Bool(bool b) {
        if (depth != 1) return false;
        keep(b);
        return true;
    }
    bool Int(int i) {
        if (depth != 1) return false;
        pendingNumber = i;
        return true;
    }
    bool Uint(unsigned u) {
        // RapidJSON hands non-negative whole numbers here and negative ones to Int. 2147483647 is
        // kept; 2147483648 goes to Int64 and is left out. The 0 passed on is ignored.
        if (u > unsigned(INT32_MAX)) return Int64(0);
        return Int(int(u));
    }
    bool Int64(int64_t) {
        if (depth != 1) return false;
        leaveOut("is beyond a 32-bit number");
        return true;
    }
    bool Uint64(uint64_t) { return Int64(0); }
    // Also takes numbers such as 1.0 and 1e3: the way it is written counts, not the value. The
    // member is left out and the read goes on.
    bool Double(double) {
        if (depth != 1) return false;
        leaveOut("is not a whole number");
        return true;
    }
    // RapidJSON calls this only when told to pass numbers as strings, which readObject doesn't do.
    bool RawNumber(const char*, rapidjson::SizeType, bool) { return Double(0); }
    bool String(const char* s, rapidjson::SizeType n, bool) {
        if (depth != 1) return false;
        keep(std::string(s, n));
        return true;
    }
    bool Key(const char* s, rapidjson::SizeType n, bool) {
        commitNumber();
        key.assign(s, n);
        return true;
    }
    bool StartObject() {
        if (depth == 0 && !rootSeen) {
            rootSeen = true;
            depth = 1;
            return true;
        }
        // Both outcomes are needed: the reason names the member, and false ends the read here, so
        // that inner members are not taken for settings of the root.
        leaveOut("holds an object");
        return false;
    }
    bool EndObject(rapidjson::SizeType) {
        // The last member has no following Key, so its number is filed here.
        commitNumber();
        depth = 0;
        done = true;
        return true;
    }
    bool StartArray() {
        if (depth == 0) return false;
        leaveOut("holds an array");
        return false;
    }
    bool EndArray(rapidjson::SizeType) { return false; }
};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Reads text as one object; false at the first fault. *offset: where the read stopped.
bool readObject(const std::string& text, Values& values, SettingsRead& out, size_t* offset, bool* closed) {
    // values is filled as the read goes, so on failure it still holds the members completed before
    // the fault.
    MemberReader handler{values, out, 0, false, false, {}, {}};
    rapidjson::MemoryStream stream(text.data(), text.size());
    rapidjson::Reader reader;
    // Stopping when done leaves text after the closing brace unread and is no error; callers
    // compare the offset with the text's length or look at what follows.
    constexpr unsigned kFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseStopWhenDoneFlag;
    const rapidjson::ParseResult result = reader.Parse<kFlags>(stream, handler);
    if (closed) *closed = handler.done;
    if (result.IsError()) {
        if (offset) *offset = result.Offset();
        return false;
    }
    if (offset) *offset = stream.Tell();
    return true;
}

// UTF-16 (little or big end) to UTF-8; a lone surrogate becomes U+FFFD.
std::string fromUtf16(const unsigned char* p, size_t size, bool little) {
    std::string out;
    auto unit = [&](size_t i) -> char32_t { return little ? p[i] | (p[i + 1] << 8) : (p[i] << 8) | p[i + 1]; };
    // The bound needs a whole unit, so an odd last byte is dropped.
    for (size_t i = 0; i + 1 < size; i += 2) {
        char32_t c = unit(i);
        if (c >= 0xD800 && c <= 0xDBFF && i + 3 < size && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
            // written below as F0 9F 98 80. The extra step in i skips the second half.
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The file's text as UTF-8; what was mended on the way goes into out.
std::string asUtf8(const char* data, size_t size, SettingsRead& out) {
    const auto* b = reinterpret_cast<const unsigned char*>(data);
    // Even text that converts perfectly counts as not whole, so load treats the file as damaged
    // and its original bytes are kept before flush replaces them with plain UTF-8.
    auto mended = [&](const char* why) {
        if (out.whole) out.problem = why;
        out.whole = false;
    };
    if (size >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        mended("it starts with a byte-order mark");
        return std::string(data + 3, size - 3);
    }
    if (size >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
        mended("it is UTF-16");
        return fromUtf16(b + 2, size - 2, b[0] == 0xFF);
    }
    // No mark: the first two characters are ASCII, so every other byte of them is zero.
    if (size >= 4 && b[0] && !b[1] && b[2] && !b[3]) {
        mended("it is UTF-16");
        return fromUtf16(b, size, true);
    }
    if (size >= 4 && !b[0] && b[1] && !b[2] && b[3]) {
        mended("it is UTF-16");
        return fromUtf16(b, size, false);
    }
    return std::string(data, size);
}

// After a fault at offset: the members standing on lines of their own further on, in the
// indentation of the file's first member.
void readLinesAfter(const std::string& text, size_t offset, Values& values) {
    std::vector<std::string_view> lines;
    // The <= gives text ending in a newline one last empty line. Each line drops exactly its '\n',
    // which the lineStart sums below rely on; a '\r' stays in the line.
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.emplace_back(text.data() + at, end - at);
        at = end + 1;
    }
    auto indentOf = [](std::string_view line) {
        size_t n = 0;
        while (n < line.size() && (line[n] == ' ' || line[n] == '\t')) ++n;
        return n;
    };
    // The layout: "{" alone on the first line, members one a line.
    size_t first = 0;
    while (first < lines.size() && lines[first].find_first_not_of(" \t\r") == std::string_view::npos) ++first;
    // Needs a line after the opening brace, since that one sets the indentation. In any other
    // layout nothing is picked up.
    if (first + 1 >= lines.size()) return;
    std::string_view open = lines[first];
    if (open.substr(indentOf(open)).substr(0, 1) != "{" ||
        open.substr(indentOf(open) + 1).find_first_not_of(" \t\r") != std::string_view::npos)
        return;
    const std::string_view firstMember = lines[first + 1];
    const size_t indent = indentOf(firstMember);
    if (firstMember.substr(indent, 1) != "\"") return;

    size_t lineStart = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const size_t lineEnd = lineStart + lines[i].size();
        // The line the fault lies in is skipped, even when the fault is at its first byte. With
        // the fault at byte 20 in a line starting at 15, picking up begins with the next line.
        const bool after = lineStart > offset;
        lineStart = lineEnd + 1;
        if (!after) continue;
        std::string_view line = lines[i];
        while (!line.empty() && isSpace(line.back())) line.remove_suffix(1);
        // Deeper lines belong to something nested and must not become settings of the root.
        if (indentOf(line) != indent || line.substr(indent, 1) != "\"") continue;
        // A member counts as complete only with a comma at its end or a lone closing brace on the
        // next line. A last line cut from "size": 120 to "size": 12 has neither and is passed
        // over.
        bool ended = false;
        if (!line.empty() && line.back() == ',') {
            line.remove_suffix(1);
            ended = true;
        } else if (i + 1 < lines.size()) {
            std::string_view next = lines[i + 1];
            while (!next.empty() && isSpace(next.back())) next.remove_suffix(1);
            ended = next.substr(indentOf(next)) == "}";
        }
        if (!ended) continue;
        Values one;
        // Reasons found in single lines are dropped; the fault that led here has already marked
        // the file.
        SettingsRead scratch;
        size_t stop = 0;
        // The line is read as an object of its own: "volume": 7 becomes {"volume": 7}, 13 bytes,
        // and stop must be 13. Less means the line held a closing brace of its own. The size check
        // refuses a line with two different names, or one whose value was left out.
        const std::string member = "{" + std::string(line.substr(indent)) + "}";
        if (!readObject(member, one, scratch, &stop, nullptr) || stop != member.size() || one.size() != 1) continue;
        // Replaces a value read before the fault, so the last one wins here as it does in keep.
        for (auto& [key, value] : one) values[key] = std::move(value);
    }
}

}  // namespace

SettingsRead parseSettings(const char* data, size_t size) {
    SettingsRead out;
    const std::string text = asUtf8(data, size, out);
    size_t offset = 0;
    bool closed = false;
    Values values;
    SettingsRead first;  // the reasons of the read itself, after the encoding's
    const bool read = readObject(text, values, first, &offset, &closed);
    // A reason about the encoding goes before one from the read, and both go before those given to
    // fault below.
    if (out.whole && !first.whole) out.problem = first.problem;
    out.whole = out.whole && first.whole;
    auto fault = [&](std::string why) {
        if (out.whole) out.problem = std::move(why);
        out.whole = false;
    };
    if (!read) {
        if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
            fault("the document is empty");
        } else if (!closed && text.find_first_not_of(" \t\r\n") != std::string::npos &&
                   text[text.find_first_not_of(" \t\r\n")] != '{') {
            fault("it is not a JSON object");
        } else if (first.whole) {
            // Only when the reader gave no reason itself, such as a nested object. {"a": 12 gives
            // "it stops at byte 8". A zero byte counts as the end too. Offsets count in the
            // converted text.
            fault(offset >= text.size() || text[offset] == '\0' ? "it stops at byte " + std::to_string(offset)
                                                                : "it is not JSON at byte " + std::to_string(offset));
        }
        readLinesAfter(text, offset, values);
    } else {
        // The values stay, but the file is no longer whole: {"a": 1} x reports byte 9.
        const size_t rest = text.find_first_not_of(" \t\r\n", offset);
        if (rest != std::string::npos) fault("something follows the object at byte " + std::to_string(rest));
    }
    out.values = std::move(values);
    return out;
}

void Settings::load() {
    // Set before the read, so that the early returns below count as loaded too.
    loaded_ = true;
    dirty_ = false;
    values_.clear();
    unreadable_.clear();
    damaged_.clear();
    damageReason_.clear();
    damagedPending_ = false;
    path_ = files::getWritablePath() + kFileName;

    std::vector<uint8_t> bytes;
    int error = 0;
    switch (files::read(path_, bytes, &error)) {
        // No file is no fault: the map is empty, and a later flush may create the file.
        case files::ReadResult::missing: return;
        case files::ReadResult::unreadable:
            // Must not end up empty: flush knows only by this text that it may not write.
            unreadable_ = error == EISDIR ? "it is a folder"
                          : error == ENXIO ? "it is not a regular file"
                                           : std::strerror(error);
            log("settings: %s can't be read (%s); starting with no settings and leaving it as it is",
                path_.c_str(), unreadable_.c_str());
            warn("the settings file %s can't be read (%s): the game starts with its default settings and "
                 "saves none of this run's changes",
                 path_.c_str(), unreadable_.c_str());
            return;
        case files::ReadResult::ok: break;
    }
    SettingsRead read = parseSettings(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    values_ = std::move(read.values);
    if (read.whole) return;
    log("settings: %s is damaged (%s); %zu settings read, the rest start from their defaults", path_.c_str(),
        read.problem.c_str(), values_.size());
    // Only held in memory for now. A run that changes no setting leaves the damaged file untouched
    // and makes no copy.
    damaged_ = std::move(bytes);
    damageReason_ = std::move(read.problem);
    damagedPending_ = true;
}

// The damaged file, as it was, goes beside it before the first write over it.
bool Settings::keepDamagedCopy() {
    const std::string copy = path_ + kDamagedSuffix;
    // On failure everything stays pending, so flush gives up and a later one can try the copy
    // again.
    if (!files::writeAtomic(copy, damaged_.data(), damaged_.size())) return false;
    warn("the settings file %s did not read whole (%s): the settings that read well are kept, the others "
         "are back to their defaults, and the file as it was is kept as %s",
         path_.c_str(), damageReason_.c_str(), copy.c_str());
    damagedPending_ = false;
    damaged_.clear();
    damaged_.shrink_to_fit();
    return true;
}

// Unsaved changes are dropped, and nothing is read yet. dirty_ has to go along with path_, because
// flush doesn't load and would otherwise write to an empty path.
void Settings::reload() {
    loaded_ = false;
    dirty_ = false;
    values_.clear();
    path_.clear();
    unreadable_.clear();
    damaged_.clear();
    damageReason_.clear();
    damagedPending_ = false;
}

// Null when the key is absent. The pointer leads into values_, so don't hold it across load or
// reload, which clear the map.
const Settings::Value* Settings::find(const std::string& key) {
    ensureLoaded();
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

bool Settings::getBool(const std::string& key, bool defaultValue) {
    const Value* v = find(key);
    // No conversion between types: a stored 1 or "true" gives the default. getInt and getString
    // hold to the same rule.
    const bool* b = v ? std::get_if<bool>(v) : nullptr;
    return b ? *b : defaultValue;
}

int Settings::getInt(const std::string& key, int defaultValue) {
    const Value* v = find(key);
    const int* i = v ? std::get_if<int>(v) : nullptr;
    return i ? *i : defaultValue;
}

std::string Settings::getString(const std::string& key, const std::string& defaultValue) {
    const Value* v = find(key);
    const std::string* s = v ? std::get_if<std::string>(v) : nullptr;
    return s ? *s : defaultValue;
}

void Settings::set(const std::string& key, Value value) {
    ensureLoaded();
    // value is copied here, not moved, because the comparison below still needs it.
    auto [it, inserted] = values_.try_emplace(key, value);
    if (!inserted) {
        // Setting the same value again causes no write. The type counts too: 1 over true is a
        // change.
        if (it->second == value) return;
        it->second = std::move(value);
    }
    dirty_ = true;
}

std::vector<std::pair<std::string, Settings::Value>> Settings::entries() {
    ensureLoaded();
    // A copy, so later calls to set don't show in it.
    return {values_.begin(), values_.end()};
}

std::string Settings::filePath() {
    // path_ is empty until load has built it.
    ensureLoaded();
    return path_;
}

bool Settings::flush() {
    if (!dirty_) return true;
    // Cleared before the attempt: after a failed save, further calls do nothing and return true
    // until set changes a value again.
    dirty_ = false;
    if (!unreadable_.empty()) {
        log("settings: changes not saved: %s can't be read (%s), so it is not written over", path_.c_str(),
            unreadable_.c_str());
        return false;
    }
    // The copy must succeed before the write below, which replaces the only other record of the
    // damaged bytes.
    if (damagedPending_ && !keepDamagedCopy()) {
        log("settings: changes not saved: the damaged %s could not be kept aside, so it is not written over",
            path_.c_str());
        return false;
    }

    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    // This layout, a lone "{" and then one member a line, is what readLinesAfter needs to pick up
    // members after a fault. Compact output would leave it nothing to find.
    writer.SetIndent(' ', 1);
    writer.StartObject();
    for (const auto& [key, value] : values_) {
        writer.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
        // The last branch takes whatever is neither bool nor int for a string; a further type in
        // Value needs its own branch here, or std::get throws.
        if (const bool* b = std::get_if<bool>(&value)) {
            writer.Bool(*b);
        } else if (const int* i = std::get_if<int>(&value)) {
            writer.Int(*i);
        } else {
            const std::string& s = std::get<std::string>(value);
            writer.String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
        }
    }
    writer.EndObject();
    buffer.Put('\n');

    if (!files::writeAtomic(path_, buffer.GetString(), buffer.GetSize())) {
        log("settings: changes not saved");
        return false;
    }
    ++writes_;
    return true;
}

}  // namespace engine
