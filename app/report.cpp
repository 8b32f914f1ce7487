/*
 * Builds a run's JSON in two steps: events become small JSON objects as they happen and are
 * spooled, then the spools are joined with the state at exit into one document. sceneChanged() and
 * collect() make entries with entry() and add them to their list's Spool. write() calls collect()
 * once more, then streams the document through FdStream, copying the spooled entries in as raw
 * JSON. A Spool's file is one stream both appended to and read back, so forEach() ends by moving
 * its position to the end again.
 */
#include "report.h"

#include <engine/audio.h>
#include <engine/director.h>
#include <engine/files.h>
#include <engine/node.h>
#include <engine/log.h>
#include <engine/settings.h>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cxxabi.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace app {

namespace {

// typeid of a reference to a polymorphic object gives the object's own type, so a subclass is
// named rather than Node. Only what follows the last "::" is kept: game::Menu becomes Menu.
std::string className(const engine::Node& node) {
    const char* raw = typeid(node).name();
    int status = 0;
    // __cxa_demangle returns memory from malloc, hence std::free as the deleter. If it fails, the
    // raw type name is used.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(raw, nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : raw;
    if (size_t colons = name.rfind("::"); colons != std::string::npos) name = name.substr(colons + 2);
    return name;
}

// The director adds up float frame times, which drifts by about 1e-9 s a frame; ten microseconds
// keep a long headless run's times on whole frames (10 s reads 10, not 10.000001).
double roundTime(double t) { return std::round(t * 1e5) / 1e5; }

// Writes what rapidjson writes to a descriptor, through a buffer of its own.
class FdStream {
public:
    using Ch = char;
    // The descriptor is borrowed and not closed here. No destructor flushes, so the last bytes
    // reach it only through a final Flush().
    explicit FdStream(int fd) : fd_(fd) {}
    void Put(char c) {
        // A full buffer is emptied before the store, which keeps the index below the buffer's
        // size.
        if (used_ == sizeof buffer_) Flush();
        buffer_[used_++] = c;
    }
    void Flush() {
        // After one failed write ok_ stays false and && skips the later ones. used_ is reset
        // either way, so Put() still has room and the writer can run to its end.
        ok_ = ok_ && engine::files::writeFd(fd_, buffer_, used_);
        used_ = 0;
    }
    bool ok() const { return ok_; }

private:
    int fd_;
    bool ok_ = true;
    size_t used_ = 0;
    char buffer_[64 * 1024];
};

using Writer = rapidjson::PrettyWriter<FdStream>;
using EntryWriter = rapidjson::Writer<rapidjson::StringBuffer>;

template <class W>
void writeString(W& w, std::string_view s) {
    // The length is passed explicitly, so a NUL inside the string does not cut it short.
    const std::string valid = validUtf8(s);
    w.String(valid.data(), rapidjson::SizeType(valid.size()));
}

template <class W>
void writeValue(W& w, const ReportValue& v) {
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, bool>) w.Bool(x);
            else if constexpr (std::is_same_v<T, long long>) w.Int64(x);
            else if constexpr (std::is_same_v<T, double>) {
                // By default rapidjson refuses NaN and infinities and writes no number, which
                // would leave a key without its value.
                if (std::isfinite(x)) w.Double(x);
                else w.Null();  // JSON has no infinities
            } else writeString(w, x);
        },
        v);
}

// One entry of a list as compact JSON: {"t": t, ...fields}.
template <class Fields>
std::string entry(double t, Fields&& fields) {
    // The compact writer adds no line breaks and escapes those inside strings, so an entry is
    // always a single line. Spool relies on this, as it separates entries by '\n'.
    rapidjson::StringBuffer buffer;
    EntryWriter w(buffer);
    w.StartObject();
    w.Key("t");
    w.Double(roundTime(t));
    fields(w);
    w.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace

std::string validUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    const auto* b = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    // The bounds are narrowed for the second byte after some lead bytes: E0 and F0 to shut out
    // overlong forms, F4 to stop at U+10FFFF. The i < n test comes first, so a sequence cut off by
    // the end of the text counts as malformed.
    auto cont = [&](size_t i, unsigned lo = 0x80, unsigned hi = 0xBF) { return i < n && b[i] >= lo && b[i] <= hi; };
    for (size_t i = 0; i < n;) {
        const unsigned c = b[i];
        size_t len = 0;
        if (c < 0x80) len = 1;
        else if (c >= 0xC2 && c <= 0xDF) len = cont(i + 1) ? 2 : 0;
        else if (c == 0xE0) len = cont(i + 1, 0xA0) && cont(i + 2) ? 3 : 0;
        else if (c == 0xED) len = cont(i + 1, 0x80, 0x9F) && cont(i + 2) ? 3 : 0;  // no surrogates
        else if (c >= 0xE1 && c <= 0xEF) len = cont(i + 1) && cont(i + 2) ? 3 : 0;
        else if (c == 0xF0) len = cont(i + 1, 0x90) && cont(i + 2) && cont(i + 3) ? 4 : 0;
        else if (c >= 0xF1 && c <= 0xF3) len = cont(i + 1) && cont(i + 2) && cont(i + 3) ? 4 : 0;
        else if (c == 0xF4) len = cont(i + 1, 0x80, 0x8F) && cont(i + 2) && cont(i + 3) ? 4 : 0;
        // Only one byte is skipped, so the next may start a valid character. E2 82 41 gives U+FFFD
        // for E2, U+FFFD for 82, then "A".
        if (len == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(s.data() + i, len);
            i += len;
        }
    }
    return out;
}

std::string screenName(engine::Node* scene) {
    if (!scene) return "";
    const auto& children = scene->getChildren();
    if (children.empty()) return className(*scene);
    engine::Node* first = children.front();
    return first->getName().empty() ? className(*first) : first->getName();
}

// A file from tmpfile() is removed by the system once closed, so the destructor's fclose is all
// the cleanup needed.
Report::Spool::Spool() : file_(std::tmpfile()) {
    if (!file_) engine::log("report: no temporary file (%s); the report's lists are kept in memory", std::strerror(errno));
}

Report::Spool::~Spool() {
    if (file_) std::fclose(file_);
}

void Report::Spool::add(const std::string& json) {
    if (file_ && std::fwrite(json.data(), 1, json.size(), file_) == json.size() && std::fputc('\n', file_) != EOF) return;
    memory_ += json;
    memory_ += '\n';
}

// Calls each(line) for every entry in order; false when the temporary file can't be read back.
template <class Each>
bool Report::Spool::forEach(Each&& each) {
    auto lines = [&](std::string_view text) {
        for (size_t at = 0; at < text.size();) {
            // add() ends every entry in memory_ with '\n', so find() always succeeds here.
            const size_t end = text.find('\n', at);
            each(text.substr(at, end - at));
            at = end + 1;
        }
    };
    if (file_) {
        // C requires a flush or a reposition between writing and reading the same stream.
        if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0) return false;
        std::string line;
        char chunk[64 * 1024];
        for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file_)) > 0;) {
            std::string_view part(chunk, got);
            for (size_t nl; (nl = part.find('\n')) != std::string_view::npos;) {
                line.append(part.substr(0, nl));
                each(std::string_view(line));
                line.clear();
                part.remove_prefix(nl + 1);
            }
            // Keeps an entry that the chunk's end cuts in two. If 40 of its 100 bytes end this
            // chunk, the next pass appends the other 60 before calling each.
            line.append(part);
        }
        const bool ok = !std::ferror(file_);
        std::fseek(file_, 0, SEEK_END);  // later entries go on at the end
        if (!ok) return false;
    }
    lines(memory_);
    return true;
}

Report::Report() = default;
Report::~Report() = default;

void Report::sceneChanged(double t, engine::Node* scene) {
    // The name is taken now and stored as text, so the scene need not outlive this call.
    const std::string screen = screenName(scene);
    scenes_.add(entry(t, [&](EntryWriter& w) {
        w.Key("screen");
        writeString(w, screen);
    }));
}

void Report::collect(const ReportHooks& hooks) {
    engine::Audio& audio = engine::Audio::getInstance();
    // Calls are not reported, but they count here so that a frame with calls and no effects still
    // reaches clearRecording().
    if (!audio.recording().effects.empty() || !audio.recording().calls.empty()) {
        for (const engine::AudioEvent& e : audio.recording().effects) {
            sounds_.add(entry(e.t, [&](EntryWriter& w) {
                w.Key("file");
                writeString(w, e.file);
                w.Key("loop");
                w.Bool(e.loop);
            }));
        }
        // Must follow the loop: the effects are read from the recording itself, and without the
        // clearing the next collect() would add them again.
        audio.clearRecording();
    }
    // Calling an empty std::function throws, so each hook is tested before use.
    if (hooks.java) {
        for (const JavaCall& c : hooks.java()) {
            java_.add(entry(c.t, [&](EntryWriter& w) {
                w.Key("class");
                writeString(w, c.className);
                w.Key("method");
                writeString(w, c.method);
                w.Key("args");
                w.StartArray();
                for (const ReportValue& a : c.args) writeValue(w, a);
                w.EndArray();
            }));
        }
    }
    if (hooks.messages) {
        for (const MessageBoxShown& m : hooks.messages()) {
            messages_.add(entry(m.t, [&](EntryWriter& w) {
                w.Key("title");
                writeString(w, m.title);
                w.Key("text");
                writeString(w, m.text);
            }));
        }
    }
}

bool Report::write(const std::string& path, const ReportHooks& hooks) {
    // Picks up whatever came after the last frame's collect(), before the lists are read.
    collect(hooks);
    engine::Director* d = engine::Director::getInstance();
    engine::Audio& audio = engine::Audio::getInstance();
    return engine::files::writeAtomic(path, [&](int fd) {
        FdStream out(fd);
        Writer w(out);
        w.SetIndent(' ', 2);
        bool ok = true;
        auto list = [&](const char* name, Spool& spool) {
            w.Key(name);
            w.StartArray();
            // forEach() stands left of && so that later lists are still written after one has
            // failed, while ok stays false.
            ok = spool.forEach([&](std::string_view json) { w.RawValue(json.data(), json.size(), rapidjson::kObjectType); }) && ok;
            w.EndArray();
        };
        w.StartObject();

        w.Key("screen");
        writeString(w, screenName(d->getRunningScene()));
        w.Key("time");
        w.Double(roundTime(d->getTotalTime()));
        w.Key("frames");
        w.Uint64(d->getTotalFrames());

        list("scenes", scenes_);
        list("sounds", sounds_);

        w.Key("music");
        w.StartObject();
        w.Key("file");
        writeString(w, audio.getBackgroundMusicFile());
        w.Key("playing");
        w.Bool(audio.isBackgroundMusicPlaying());
        w.EndObject();

        list("java", java_);

        w.Key("state");
        w.StartObject();
        if (hooks.state) {
            for (const auto& [name, value] : hooks.state()) {
                // Inside an object rapidjson takes strings alternately as key and value, so
                // writeString() can write the key and still repair its bytes.
                writeString(w, name);
                writeValue(w, value);
            }
        }
        w.EndObject();

        w.Key("settings");
        w.StartObject();
        for (const auto& [key, value] : engine::Settings::getInstance().entries()) {
            writeString(w, key);
            // What is neither bool nor int has to be a string, since std::get throws for another
            // type.
            if (const bool* b = std::get_if<bool>(&value)) w.Bool(*b);
            else if (const int* i = std::get_if<int>(&value)) w.Int(*i);
            else writeString(w, std::get<std::string>(value));
        }
        w.EndObject();

        w.Key("files");
        w.StartArray();
        for (const std::string& name : engine::files::listWritable()) writeString(w, name);
        w.EndArray();

        list("messages", messages_);

        w.EndObject();
        // The newline lies outside the JSON document, so it goes straight to the stream and needs
        // the Flush() after it.
        out.Put('\n');
        out.Flush();
        if (!ok) engine::log("report: a list could not be read back from its temporary file");
        // Success needs both: every list read back and every write to the descriptor done.
        return ok && out.ok();
    });
}

}  // namespace app
