// The stand-in asset tables (assets/art.tsv, assets/sounds.tsv) against the game: every picture
// and sound the game's sources name is in a table or is a real file of the asset folder, every
// table line was made by the build, and every made sound decodes through the SDL_mixer calls
// of the engine's mixer backend (Mix_LoadWAV for effects, Mix_LoadMUS for music) and is heard.
// Also make_sounds.sh's own cases: silent stand-ins, a real sound kept, a malformed line.
#include "support/harness.h"

#include <engine/files.h>
#include <engine/image.h>

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kSource = TAMBERLUX_TEST_FIXTURES "/..";
const std::string kAssets = TAMBERLUX_TEST_ASSETS;

struct Line {
    std::string file;
    std::vector<std::string> fields;  // the columns after the file
};

std::vector<Line> table(const std::string& path) {
    std::vector<Line> lines;
    std::istringstream in(engine::files::readText(path));
    std::string text;
    while (std::getline(in, text)) {
        if (text.empty() || text[0] == '#') continue;
        std::istringstream cols(text);
        Line l;
        std::getline(cols, l.file, '\t');
        for (std::string f; std::getline(cols, f, '\t');) l.fields.push_back(f);
        lines.push_back(l);
    }
    return lines;
}

// The asset names in the game's string literals; a name with a printf number in it (%d, %u)
// ("tempura_%d.png") as a pattern.
std::set<std::string> namedInTheGame() {
    std::set<std::string> names;
    const std::regex literal(R"re("([A-Za-z0-9_][^"\n]*\.(png|mp3))")re");
    for (const auto& e : fs::recursive_directory_iterator(kSource + "/game")) {
        if (!e.is_regular_file()) continue;
        const std::string text = engine::files::readText(e.path().string());
        for (std::sregex_iterator it(text.begin(), text.end(), literal), end; it != end; ++it) names.insert((*it)[1]);
    }
    return names;
}

bool run(const std::string& cmd) {
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The audio device opened as the engine's mixer backend opens it (SDL's dummy driver in tests).
struct Mixer {
    bool ok = false;
    Mixer() {
        ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
        ok = ok && Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0;
    }
    ~Mixer() {
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    // The loudest sample of the file decoded as an effect (16-bit device format), -1 when it
    // does not decode; and whether it also opens as music.
    int peak(const std::string& path, bool& asMusic) {
        asMusic = false;
        Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
        if (!chunk) return -1;
        int loudest = 0;
        const auto* s = reinterpret_cast<const int16_t*>(chunk->abuf);
        for (Uint32 i = 0; i < chunk->alen / 2; ++i) loudest = std::max(loudest, std::abs(int(s[i])));
        Mix_FreeChunk(chunk);
        if (Mix_Music* music = Mix_LoadMUS(path.c_str())) {
            asMusic = true;
            Mix_FreeMusic(music);
        }
        return loudest;
    }
};

TEST(AssetTables, EveryPictureAndSoundTheGameNamesIsInATable) {
    std::set<std::string> listed;
    for (const char* t : {"/assets/art.tsv", "/assets/sounds.tsv"})
        for (const Line& l : table(kSource + t)) listed.insert(l.file);
    for (const auto& e : fs::recursive_directory_iterator(kSource + "/assets"))
        if (e.is_regular_file()) listed.insert(fs::relative(e.path(), kSource + "/assets").string());  // real files
    // Written by the game into its writable folder, not assets.
    const std::set<std::string> written{"webPoster%d.png"};
    for (const std::string& name : namedInTheGame()) {
        if (written.count(name)) continue;
        if (name.find('%') == std::string::npos) {
            EXPECT_TRUE(listed.count(name)) << name << " is named by the game but in no table";
            continue;
        }
        const std::regex pattern(std::regex_replace(std::regex_replace(name, std::regex(R"(\.)"), R"(\.)"),
                                                    std::regex("%[0-9]*[du]"), "[0-9]+"));
        bool any = false;
        for (const std::string& l : listed) any |= std::regex_match(l, pattern);
        EXPECT_TRUE(any) << name << " is named by the game but no table line matches it";
    }
}

TEST(AssetTables, EveryLineIsMadeAtItsSize) {
    for (const Line& l : table(kSource + "/assets/art.tsv")) {
        ASSERT_EQ(l.fields.size(), 4u) << l.file;
        engine::RefPtr<engine::Image> img(engine::Image::createFromFile(kAssets + "/" + l.file));
        engine::drainAutoreleasePool();
        ASSERT_TRUE(img) << l.file;
        EXPECT_EQ(img->getWidth(), std::stoi(l.fields[0])) << l.file;
        EXPECT_EQ(img->getHeight(), std::stoi(l.fields[1])) << l.file;
    }
    for (const Line& l : table(kSource + "/assets/sounds.tsv")) EXPECT_TRUE(fs::exists(kAssets + "/" + l.file)) << l.file;
}

TEST(StandInSounds, EveryMadeSoundDecodesThroughTheMixerAndIsHeard) {
    Mixer mixer;
    ASSERT_TRUE(mixer.ok) << Mix_GetError();
    const bool tools = run("command -v espeak-ng >/dev/null && command -v sox >/dev/null && command -v lame >/dev/null");
    uintmax_t bytes = 0;
    for (const Line& l : table(kSource + "/assets/sounds.tsv")) {
        const std::string path = kAssets + "/" + l.file;
        bool asMusic = false;
        const int peak = mixer.peak(path, asMusic);
        EXPECT_GE(peak, 0) << l.file << ": " << Mix_GetError();
        EXPECT_TRUE(asMusic) << l.file << ": " << Mix_GetError();
        if (tools) {
            EXPECT_GT(peak, 2000) << l.file << " is silent";
        }
        bytes += fs::file_size(path);
    }
    EXPECT_LT(bytes, 2u << 20);  // the whole set stays small
}

TEST(StandInSounds, SilentStandInsRealSoundsAndMalformedLines) {
    const std::string dir = testing_support::makeTempDir("tamberlux-sounds");
    const std::string script = "bash " + kSource + "/tools/make_sounds.sh ";
    Mixer mixer;
    ASSERT_TRUE(mixer.ok) << Mix_GetError();

    // Without the tools (as --silent does): every sound is a silent MP3 the mixer decodes.
    ASSERT_TRUE(run(script + "--silent " + kSource + "/assets/sounds.tsv " + dir + "silent " + dir + "cache > " + dir + "out"));
    EXPECT_NE(engine::files::readText(dir + "out").find("silent stand-in"), std::string::npos);
    for (const Line& l : table(kSource + "/assets/sounds.tsv")) {
        bool asMusic = false;
        EXPECT_EQ(mixer.peak(dir + "silent/" + l.file, asMusic), 0) << l.file;
        EXPECT_TRUE(asMusic) << l.file;
    }

    // A real sound beside the table is left alone; a malformed line fails with its number.
    fs::create_directories(dir + "src");
    std::ofstream(dir + "src/t.tsv") << "# a table\nbutton.mp3\teffect\tsynth 0.1 sine 440\n";
    std::ofstream(dir + "src/button.mp3") << "real";
    ASSERT_TRUE(run(script + dir + "src/t.tsv " + dir + "made " + dir + "cache > " + dir + "out"));
    EXPECT_FALSE(fs::exists(dir + "made/button.mp3"));
    EXPECT_NE(engine::files::readText(dir + "out").find("1 real sounds kept"), std::string::npos);
    std::ofstream(dir + "src/bad.tsv") << "ok.mp3\teffect\tsynth 0.1 sine 440\nbad.wav\tvoice\tHello\n";
    EXPECT_FALSE(run(script + dir + "src/bad.tsv " + dir + "made " + dir + "cache 2> " + dir + "err"));
    EXPECT_NE(engine::files::readText(dir + "err").find("bad.tsv:2:"), std::string::npos);
    testing_support::removeTree(dir);
}

}  // namespace
