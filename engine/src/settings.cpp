/*
 * Keeps named bools, ints and strings in memory and stores them as one JSON object. The readers
 * and set() go through ensureLoaded() before touching values_; set() only marks the store dirty,
 * and nothing reaches the disk until flush(). parseSettings() judges a file as a whole, so load()
 * takes all of it or starts empty.
 */
#include <engine/settings.h>

#include <engine/files.h>
#include <engine/json.h>
#include <engine/log.h>

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

namespace engine {

Settings& Settings::getInstance() {
    static Settings instance;
    return instance;
}

// Returns nullopt on failure, with the reason in problem if the caller passed one. A key that
// occurs twice keeps its last value.
std::optional<std::map<std::string, Settings::Value>> parseSettings(const char* data, size_t size,
                                                                     std::string* problem) {
    rapidjson::Document doc;
    std::string error;
    std::map<std::string, Settings::Value> values;
    // Strings are stored as the bytes they were set with, valid UTF-8 or not.
    if (json::parse(data, size, kMaxSettingsDepth, doc, error, json::Utf8::asIs) && !doc.IsObject()) {
        error = "not an object";
    }
    if (error.empty()) {
        for (const auto& member : doc.GetObject()) {
            std::string key(member.name.GetString(), member.name.GetStringLength());
            const rapidjson::Value& v = member.value;
            if (v.IsBool()) {
                values[key] = v.GetBool();
            } else if (v.IsInt()) {
                values[key] = v.GetInt();
            } else if (v.IsString()) {
                values[key] = std::string(v.GetString(), v.GetStringLength());
            } else {
                // Reached for null, arrays, objects and numbers such as 1.5 or 3000000000 that are
                // no int. One such value rejects the whole file.
                error = "a value is not a bool, int or string";
                break;
            }
        }
    }
    if (error.empty()) return values;
    if (problem) *problem = std::move(error);
    return std::nullopt;
}

void Settings::load() {
    // Set before the file is looked at, so a missing or damaged one counts as loaded, with no
    // values.
    loaded_ = true;
    dirty_ = false;
    values_.clear();
    // Needed even when there is no file yet, because flush() writes to it.
    path_ = files::getWritablePath() + kFileName;
    if (!files::exists(path_)) return;

    const std::vector<uint8_t> bytes = files::readAll(path_);
    std::string problem;
    auto loaded = parseSettings(reinterpret_cast<const char*>(bytes.data()), bytes.size(), &problem);
    if (!loaded) {
        log("settings: %s is damaged (%s); starting with no settings", path_.c_str(), problem.c_str());
        return;
    }
    values_ = std::move(*loaded);
}

// Drops changes that were not flushed. path_ may be empty afterwards, since flush() does nothing
// until set() makes the store dirty again.
void Settings::reload() {
    loaded_ = false;
    dirty_ = false;
    values_.clear();
    path_.clear();
}

const Settings::Value* Settings::find(const std::string& key) {
    ensureLoaded();
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

// There is no conversion between types: a stored int 1 read as a bool gives the default.
bool Settings::getBool(const std::string& key, bool defaultValue) {
    const Value* v = find(key);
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
    // value is copied here, not moved, because the comparison below still needs it. Equal values
    // leave the store as it is, while a change of type alone, as from true to 1, counts as a
    // change.
    auto [it, inserted] = values_.try_emplace(key, value);
    if (!inserted) {
        if (it->second == value) return;
        it->second = std::move(value);
    }
    dirty_ = true;
}

std::vector<std::pair<std::string, Settings::Value>> Settings::entries() {
    ensureLoaded();
    return {values_.begin(), values_.end()};
}

std::string Settings::filePath() {
    ensureLoaded();
    return path_;
}

bool Settings::flush() {
    if (!dirty_) return true;
    dirty_ = false;

    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writer.SetIndent(' ', 1);
    writer.StartObject();
    // The map is sorted by key, so equal settings give the same bytes. Lengths are passed so that
    // strings with zero bytes survive.
    for (const auto& [key, value] : values_) {
        writer.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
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
