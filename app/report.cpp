/*
 * Turns the state of a run into one JSON document and hands it to the engine's file writer. Scene
 * changes come from the list that the Report object gathered during the run. The rest is read at
 * the moment of the call, from the engine's singletons and from the hooks. Everything goes through
 * one streaming writer, so the order of the statements is the order of the output, and each start
 * of an object or array needs its matching end.
 */
#include "report.h"

#include <engine/audio.h>
#include <engine/director.h>
#include <engine/files.h>
#include <engine/node.h>
#include <engine/settings.h>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <cxxabi.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace app {

namespace {

// typeid on a reference to a polymorphic object gives its dynamic type, so a subclass is reported
// under its own name. If demangling fails, the raw name is used. The cut keeps what follows the
// last "::": in "game::Menu" it is found at 4, and substr(6) leaves "Menu".
std::string className(const engine::Node& node) {
    const char* raw = typeid(node).name();
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(raw, nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : raw;
    if (size_t colons = name.rfind("::"); colons != std::string::npos) name = name.substr(colons + 2);
    return name;
}

// The director adds up float frame times, which drifts by about 1e-9 s a frame; ten microseconds
// keep a long headless run's times on whole frames (10 s reads 10, not 10.000001).
double roundTime(double t) { return std::round(t * 1e5) / 1e5; }

using Writer = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

// Passing the length keeps text with embedded zero bytes whole. Inside an object the writer takes
// strings alternately as name and value, so this also writes keys known only at run time.
void writeString(Writer& w, const std::string& s) { w.String(s.data(), rapidjson::SizeType(s.size())); }

void writeValue(Writer& w, const ReportValue& v) {
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, bool>) w.Bool(x);
            else if constexpr (std::is_same_v<T, long long>) w.Int64(x);
            else if constexpr (std::is_same_v<T, double>) {
                // NaN also becomes null. RapidJSON's writer by default refuses such numbers and
                // writes no value, which would leave the JSON malformed.
                if (std::isfinite(x)) w.Double(x);
                else w.Null();  // JSON has no infinities
            } else writeString(w, x);
        },
        v);
}

}  // namespace

std::string screenName(engine::Node* scene) {
    if (!scene) return "";
    const auto& children = scene->getChildren();
    if (children.empty()) return className(*scene);
    engine::Node* first = children.front();
    return first->getName().empty() ? className(*first) : first->getName();
}

std::string Report::toJson(const ReportHooks& hooks) const {
    engine::Director* d = engine::Director::getInstance();
    engine::Audio& audio = engine::Audio::getInstance();

    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    w.SetIndent(' ', 2);
    w.StartObject();

    w.Key("screen");
    // Worked out afresh, so it can differ from the last entry of "scenes" if the scene's first
    // child or its name has changed since. With no running scene it is an empty string.
    writeString(w, screenName(d->getRunningScene()));
    w.Key("time");
    w.Double(roundTime(d->getTotalTime()));
    w.Key("frames");
    w.Uint64(d->getTotalFrames());

    w.Key("scenes");
    w.StartArray();
    for (const SceneChange& s : scenes_) {
        w.StartObject();
        w.Key("t");
        w.Double(roundTime(s.t));
        w.Key("screen");
        writeString(w, s.screen);
        w.EndObject();
    }
    w.EndArray();

    w.Key("sounds");
    w.StartArray();
    for (const engine::AudioEvent& e : audio.recording().effects) {
        w.StartObject();
        w.Key("t");
        w.Double(roundTime(e.t));
        w.Key("file");
        writeString(w, e.file);
        w.Key("loop");
        w.Bool(e.loop);
        w.EndObject();
    }
    w.EndArray();

    w.Key("music");
    w.StartObject();
    w.Key("file");
    writeString(w, audio.getBackgroundMusicFile());
    w.Key("playing");
    w.Bool(audio.isBackgroundMusicPlaying());
    w.EndObject();

    w.Key("java");
    w.StartArray();
    // Calling an empty std::function throws, so the test comes first; the array is opened and
    // closed outside it and stays valid JSON either way.
    if (hooks.java) {
        for (const JavaCall& c : hooks.java()) {
            w.StartObject();
            w.Key("t");
            w.Double(roundTime(c.t));
            w.Key("class");
            writeString(w, c.className);
            w.Key("method");
            writeString(w, c.method);
            w.Key("args");
            w.StartArray();
            for (const ReportValue& a : c.args) writeValue(w, a);
            w.EndArray();
            w.EndObject();
        }
    }
    w.EndArray();

    w.Key("state");
    w.StartObject();
    if (hooks.state) {
        for (const auto& [name, value] : hooks.state()) {
            writeString(w, name);
            writeValue(w, value);
        }
    }
    w.EndObject();

    w.Key("settings");
    w.StartObject();
    for (const auto& [key, value] : engine::Settings::getInstance().entries()) {
        writeString(w, key);
        // What is neither bool nor int must be a string: std::get throws on any other alternative,
        // so a new settings type needs its own branch here.
        if (const bool* b = std::get_if<bool>(&value)) w.Bool(*b);
        else if (const int* i = std::get_if<int>(&value)) w.Int(*i);
        else writeString(w, std::get<std::string>(value));
    }
    w.EndObject();

    w.Key("files");
    w.StartArray();
    for (const std::string& name : engine::files::listWritable()) writeString(w, name);
    w.EndArray();

    w.Key("messages");
    w.StartArray();
    if (hooks.messages) {
        for (const MessageBoxShown& m : hooks.messages()) {
            w.StartObject();
            w.Key("t");
            w.Double(roundTime(m.t));
            w.Key("title");
            writeString(w, m.title);
            w.Key("text");
            writeString(w, m.text);
            w.EndObject();
        }
    }
    w.EndArray();

    w.EndObject();
    std::string out(buffer.GetString(), buffer.GetSize());
    out += '\n';
    return out;
}

bool Report::write(const std::string& path, const ReportHooks& hooks) const {
    return engine::files::writeAtomic(path, toJson(hooks));
}

}  // namespace app
