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
// What the file holds is outside input and is never lost:
// - A file that can't be read (no permission, a folder under the name, a failed read) is left
//   alone: the store starts with no settings, this run's changes stay in memory, and nothing is
//   written over the file. The log says why; stderr says once that nothing will be saved.
// - A file that does not read whole (parseSettings: a member of another type, a byte-order mark,
//   UTF-16, junk after the object, a cut-off end, a NUL) gives every member that read well; the
//   others take their defaults. Before the store first writes over such a file it keeps it as it
//   was beside it, as "settings.json.damaged" (one: the latest), and says so once on stderr; if
//   that copy can't be made, the file is not written over.
// The file is read without recursion (json.h) and with no nesting at all (kMaxSettingsDepth),
// so no file, however deep, can crash a launch.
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
    static constexpr const char* kDamagedSuffix = ".damaged";

    static Settings& getInstance();

    bool getBool(const std::string& key, bool defaultValue = false);
    int getInt(const std::string& key, int defaultValue = 0);
    std::string getString(const std::string& key, const std::string& defaultValue = "");

    void setBool(const std::string& key, bool value) { set(key, Value(value)); }
    void setInt(const std::string& key, int value) { set(key, Value(value)); }
    void setString(const std::string& key, const std::string& value) { set(key, Value(value)); }

    // Every stored key with its value, sorted by key (the host's report).
    std::vector<std::pair<std::string, Value>> entries();

    // Writes unsaved changes now; true when there was nothing to write or the write succeeded
    // (false when the file could not be read, so is not written over).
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

    bool keepDamagedCopy();

    std::map<std::string, Value> values_;
    std::string path_;
    bool loaded_ = false;
    bool dirty_ = false;
    uint64_t writes_ = 0;
    std::string unreadable_;          // why the file could not be read; never written over then
    std::vector<uint8_t> damaged_;    // the file as read, when it did not read whole
    std::string damageReason_;
    bool damagedPending_ = false;     // damaged_ still to be kept beside before the first write
};

// What size bytes of a settings file (any bytes at all) hold: every member that read well, and
// whole false (with the first reason in problem) when anything was left out or mended. The
// reader takes a bool, a 32-bit int or a string (stored as the bytes it holds); it skips a UTF-8
// byte-order mark and reads UTF-16 (by its mark, or by the zeros of its first two characters);
// a member of another type (a float, null, a larger number, an array or object) is left out;
// what follows the object is ignored. Where the text stops being JSON (a cut-off end, a NUL, a
// broken member), what came before is kept, a number only when its end was seen; after it, the
// members that stand on lines of their own, indented as the file's first member is (the store
// writes one member a line), are read one by one, each only when it ends with a comma or the
// object's closing line follows. What Settings reads at its first use; any thread.
inline constexpr int kMaxSettingsDepth = 1;
struct SettingsRead {
    std::map<std::string, Settings::Value> values;
    bool whole = true;
    std::string problem;
};
SettingsRead parseSettings(const char* data, size_t size);

}  // namespace engine
