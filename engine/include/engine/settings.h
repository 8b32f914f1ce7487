// settings.h: the persistent key-value store (bool, int and string values by key).
//
// The store lives in one JSON file, "settings.json", in the writable folder. It is read on first
// use from the writable folder of that moment; reload() forgets what is in memory, unsaved
// changes included, so the next use reads the file again (tests that change the writable folder).
//
// Writes are batched: a set only changes memory and marks the store dirty (setting the value a key
// already holds changes nothing). flushIfDirty() writes the whole store in one atomic file write
// (files::writeAtomic: a kill at any moment leaves the old file or the new one). The director
// calls it at the end of every frame and the host on background and exit, so any number of sets
// in one frame costs one write. A failed write is logged and not retried until the next change.
//
// Values keep their type. A getter answers the stored value only when the key holds that type,
// and the default otherwise (getInt on a key stored as bool gives the default). A set of another
// type replaces the value and its type.
//
// A file that is not a JSON object of bool, 32-bit int and string members is damaged: it is
// logged once and read as empty, and left on disk until the next change is written over it.
// The file is outside input: parseSettings() reads it without recursion (json.h) and refuses any
// nesting at all (kMaxSettingsDepth), so no file, however deep, can crash a launch. A
// "settings.json" that is not a regular file (a folder, a pipe) reads as missing (files.h).
//
// Engine thread only: other threads post their writes to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

class Settings {
public:
    using Value = std::variant<bool, int, std::string>;
    static constexpr const char* kFileName = "settings.json";

    static Settings& getInstance();

    bool getBool(const std::string& key, bool defaultValue = false);
    int getInt(const std::string& key, int defaultValue = 0);
    std::string getString(const std::string& key, const std::string& defaultValue = "");

    void setBool(const std::string& key, bool value) { set(key, Value(value)); }
    void setInt(const std::string& key, int value) { set(key, Value(value)); }
    void setString(const std::string& key, const std::string& value) { set(key, Value(value)); }

    // Every stored key with its value, sorted by key (the host's report).
    std::vector<std::pair<std::string, Value>> entries();

    // Writes unsaved changes now; true when there was nothing to write or the write succeeded.
    bool flush();
    // The same, for the frame end: costs nothing when nothing changed.
    void flushIfDirty() {
        if (dirty_) flush();
    }
    bool isDirty() const { return dirty_; }
    void reload();

    // The file the store reads and writes (known once loaded).
    std::string filePath();
    // Number of times the file has been written in this process (tests, reports).
    uint64_t writeCount() const { return writes_; }

private:
    Settings() = default;
    void ensureLoaded() {
        if (!loaded_) load();
    }
    void load();
    void set(const std::string& key, Value value);
    const Value* find(const std::string& key);

    std::map<std::string, Value> values_;
    std::string path_;
    bool loaded_ = false;
    bool dirty_ = false;
    uint64_t writes_ = 0;
};

// The store held in size bytes of a settings file (any bytes at all), or nullopt when they are
// damaged, with the reason in *problem. What Settings reads at its first use; any thread.
inline constexpr int kMaxSettingsDepth = 1;
std::optional<std::map<std::string, Settings::Value>> parseSettings(const char* data, size_t size,
                                                                     std::string* problem = nullptr);

}  // namespace engine
