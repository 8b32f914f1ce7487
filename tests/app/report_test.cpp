/*
 * Feeds malformed UTF-8 to the report code at two levels: first the byte-cleaning function alone,
 * against a table of inputs and exact outputs, then a whole report. The second test plants bad
 * bytes in settings, a file name, a node name, sounds and hook results, collects over three
 * frames, writes the JSON and parses it back from disk. The lambdas share one frame counter with
 * the loop, so the expected counts depend on its value at each call.
 */
#include "report.h"
#include "support/harness.h"

#include <engine/audio.h>
#include <engine/files.h>
#include <engine/node.h>
#include <engine/settings.h>

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// One of these stands for each rejected byte, not for each broken sequence: the two bytes e2 82
// cut short give two.
const std::string kBad = "\xef\xbf\xbd";  // U+FFFD

// The string member of obj under key (any bytes), or "<none>".
std::string member(const rapidjson::Value& obj, const std::string& key) {
    // Compares by length because a key may hold a NUL: a C-string lookup of the five-byte ctl key
    // would stop after four bytes.
    for (const auto& m : obj.GetObject()) {
        if (std::string(m.name.GetString(), m.name.GetStringLength()) == key && m.value.IsString())
            return std::string(m.value.GetString(), m.value.GetStringLength());
    }
    return "<none>";
}

TEST(ReportText, BytesThatAreNotUtf8BecomeReplacementCharacters) {
    // The split literal in the second case keeps b out of the hex escape, which would otherwise
    // take it as a further digit.
    const std::pair<std::string, std::string> cases[] = {
        {"plain \xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "plain \xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
        {"a\xff" "b", "a" + kBad + "b"},
        {"\xc0\xaf", kBad + kBad},                          // an overlong slash
        {"\xed\xa0\x80", kBad + kBad + kBad},               // a surrogate
        {"\xe2\x82", kBad + kBad},                          // cut short at the end
        {"\xe2\x82" "x", kBad + kBad + "x"},                // cut short in the middle
        {"\xf4\x90\x80\x80", kBad + kBad + kBad + kBad},    // beyond U+10FFFF
        {"\x80\xbf", kBad + kBad},                          // continuation bytes alone
        {std::string("nul\0end", 7), std::string("nul\0end", 7)},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(app::validUtf8(in), out) << testing::PrintToString(in);
}

// Every string of the report, whatever bytes it holds, comes out as UTF-8 a strict reader takes,
// and the lists hold every entry in order though each frame's are handed over and let go.
TEST(ReportWriter, IsStrictUtf8JsonAndKeepsEveryEntryOfEveryFrame) {
    testing_support::Harness h(64, 64, false);
    engine::Settings& settings = engine::Settings::getInstance();
    settings.setString("key\xff", "value\xc0\xaf");
    settings.setString(std::string("ctl\x01\0", 5), "\xed\xa0\x80");
    ASSERT_TRUE(engine::files::writeAll(h.writablePath("picture\xfe.png"), "x"));

    app::Report report;
    engine::Node* scene = engine::Node::create();
    engine::Node* screen = engine::Node::create();
    screen->setName("screen\xe2\x82");
    scene->addChild(screen);
    report.sceneChanged(0, scene);

    // Captured by reference, so the hooks see the loop's current value; the loop must advance this
    // variable and not declare its own.
    int frame = 0;
    app::ReportHooks hooks;
    hooks.java = [&frame] {
        return std::vector<app::JavaCall>{{frame * 1.0, "Helper\x80", "call", {std::string("arg\xf8"), 1LL, 0.5}}};
    };
    hooks.messages = [&frame] {
        if (frame != 1) return std::vector<app::MessageBoxShown>{};
        return std::vector<app::MessageBoxShown>{{1.0, "title\xff", "text"}};
    };
    hooks.state = [] { return std::vector<std::pair<std::string, app::ReportValue>>{{"name\xff", std::string("\xff")}}; };
    engine::Audio& audio = engine::Audio::getInstance();
    for (frame = 0; frame < 3; ++frame) {
        audio.playEffect("sound" + std::to_string(frame) + "\xff.wav");
        report.collect(hooks);
        EXPECT_TRUE(audio.recording().effects.empty()) << "the frame's sounds are handed over";
    }
    const std::string path = h.writablePath("report.json");
    // The counter has reached 3 here, so the hooks add a Java call with t = 3 (3 + 1 = 4 in all)
    // but no message, which comes only at 1; no sound was played since the last collect, so those
    // stay at 3.
    ASSERT_TRUE(report.write(path, hooks));  // frame 3's call too

    const std::string text = engine::files::readText(path);
    rapidjson::Document r;
    // Without this flag the parser would let malformed UTF-8 in strings through, and the test
    // would prove only the JSON syntax.
    r.Parse<rapidjson::kParseValidateEncodingFlag>(text.data(), text.size());
    ASSERT_FALSE(r.HasParseError()) << rapidjson::GetParseError_En(r.GetParseError()) << " at " << r.GetErrorOffset();

    EXPECT_EQ(member(r["settings"], "key" + kBad), "value" + kBad + kBad);
    EXPECT_EQ(member(r["settings"], std::string("ctl\x01\0", 5)), kBad + kBad + kBad);
    EXPECT_EQ(member(r["state"], "name" + kBad), kBad);
    bool listed = false;
    for (const auto& name : r["files"].GetArray()) listed = listed || name.GetString() == "picture" + kBad + ".png";
    EXPECT_TRUE(listed);
    // The name comes from the child node; the scene itself was given none.
    EXPECT_EQ(std::string(r["scenes"][0]["screen"].GetString()), "screen" + kBad + kBad);

    const auto& sounds = r["sounds"];
    ASSERT_EQ(sounds.Size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(std::string(sounds[i]["file"].GetString()), "sound" + std::to_string(i) + kBad + ".wav");
    const auto& java = r["java"];
    ASSERT_EQ(java.Size(), 4u);
    for (int i = 0; i < 4; ++i) {
        // The time equals the index, so this also checks order and that no frame was lost or
        // doubled.
        EXPECT_EQ(java[i]["t"].GetDouble(), i);
        EXPECT_EQ(std::string(java[i]["class"].GetString()), "Helper" + kBad);
        EXPECT_EQ(std::string(java[i]["args"][0].GetString()), "arg" + kBad);
        EXPECT_EQ(java[i]["args"][2].GetDouble(), 0.5);
    }
    ASSERT_EQ(r["messages"].Size(), 1u);
    EXPECT_EQ(std::string(r["messages"][0]["title"].GetString()), "title" + kBad);
    settings.reload();
    engine::drainAutoreleasePool();
}

}  // namespace
