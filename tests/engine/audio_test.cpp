/*
 * Checks the process-wide Audio object on its recording backend, which logs calls with their time,
 * and on the real mixer, which needs an audio device. Each test starts on the recording backend
 * with generated WAV files in a temporary folder and a clock it sets by hand. Two shared tables,
 * one for effect ids and one for music states, run on both backends so that they must answer
 * alike. Tests that need the mixer skip the rest when it cannot start.
 */
#include "support/harness.h"

#include <engine/audio.h>
#include <engine/files.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using engine::Audio;
using engine::AudioEvent;

namespace {

// A real, decodable sound: 16-bit mono PCM WAV, a quiet square wave.
std::vector<uint8_t> makeWav(double seconds) {
    // Two bytes per sample: 0.2 s gives 4410 samples and 8820 bytes of data.
    const uint32_t rate = 22050, samples = static_cast<uint32_t>(rate * seconds), data = samples * 2;
    std::vector<uint8_t> out;
    // WAV numbers are little-endian; shifting out the low byte first gives that order on any host.
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i))); };
    auto u16 = [&](uint16_t v) { out.push_back(uint8_t(v)); out.push_back(uint8_t(v >> 8)); };
    auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    // The RIFF size counts what follows it: 4 bytes for WAVE, 24 for the fmt chunk and 8 for the
    // data header make 36, plus the samples.
    tag("RIFF"); u32(36 + data); tag("WAVE");
    // The fields are chunk length 16, format 1 (PCM), one channel, sample rate, bytes per second,
    // bytes per sample frame and bits per sample. The rate and sizes must agree with the data
    // written below.
    tag("fmt "); u32(16); u16(1); u16(1); u32(rate); u32(rate * 2); u16(2); u16(16);
    tag("data"); u32(data);
    // The sign flips every 50 samples, a period of 100 or about 220 Hz. As signed 16-bit values
    // the levels are 512 and -512.
    for (uint32_t i = 0; i < samples; ++i) u16((i / 50) % 2 ? 0x0200 : 0xFE00);
    return out;
}

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument 0 keeps a driver already chosen in the environment. It has to be set
        // before the mixer opens its device.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        dir_ = testing_support::makeTempDir("audio-test");
        engine::files::setWritablePath(dir_);
        // Sounds are looked up in this folder, so the names written below are found and the others
        // count as missing. File names are appended directly, so dir_ must end in a separator.
        engine::files::setAssetPaths({dir_});
        ASSERT_TRUE(engine::files::writeAll(dir_ + "tap.wav", makeWav(0.2)));
        ASSERT_TRUE(engine::files::writeAll(dir_ + "music.wav", makeWav(2)));
        audio().useRecordingBackend();
        // The clock reads now_ through this, so TearDown must take it away before the fixture
        // dies: Audio lives on.
        audio().setClock([this] { return now_; });
    }
    void TearDown() override {
        // A test may end on the mixer; switching back comes before the sound files are deleted.
        audio().useRecordingBackend();
        audio().setClock(nullptr);
        engine::files::setAssetPaths({});
        testing_support::removeTree(dir_);
    }
    static Audio& audio() { return Audio::getInstance(); }

    std::string dir_;
    double now_ = 0;
};

TEST_F(AudioTest, EffectsGetRisingIdsAndAreRecordedWithTheirTime) {
    now_ = 0.5;
    // Ids run on across tests in one process, so the later ones are checked relative to this one.
    const unsigned first = audio().playEffect("tap.wav");  // 1 in a fresh process
    EXPECT_GE(first, 1u);
    now_ = 1.25;
    EXPECT_EQ(audio().playEffect("tap.wav", true, 1, 0, 1), first + 1);
    audio().stopEffect(first + 1);
    audio().stopEffect(99);  // unknown: nothing happens
    audio().stopEffect(0);
    EXPECT_EQ(audio().playEffect("particle.mp3"), first + 2);  // missing, still an id

    const auto& effects = audio().recording().effects;
    // Stops add nothing to this list, while the missing file does get an entry.
    ASSERT_EQ(effects.size(), 3u);
    EXPECT_DOUBLE_EQ(effects[0].t, 0.5);
    EXPECT_EQ(effects[0].file, "tap.wav");
    EXPECT_FALSE(effects[0].loop);
    EXPECT_DOUBLE_EQ(effects[1].t, 1.25);
    EXPECT_TRUE(effects[1].loop);
    EXPECT_EQ(effects[2].file, "particle.mp3");

    // A new start forgets the records, not the ids.
    audio().useRecordingBackend();
    EXPECT_TRUE(audio().recording().calls.empty());
    EXPECT_EQ(audio().playEffect("tap.wav"), first + 3);
}

// An id names its own effect for good: stopping 0 (nothing started), an id already stopped or
// one from before a backend switch leaves every other effect sounding. On both backends.
void runEffectIdTable() {
    Audio& a = Audio::getInstance();
    // Looped, so the effect cannot run out between a check and the next call.
    const unsigned loop = a.playEffect("music.wav", true);
    a.stopEffect(0);
    EXPECT_TRUE(a.isEffectPlaying(loop));
    a.stopEffect(loop);
    EXPECT_FALSE(a.isEffectPlaying(loop));
    const unsigned next = a.playEffect("music.wav", true);  // on the mixer: the channel just freed
    EXPECT_GT(next, loop);
    a.stopEffect(loop);  // stale: must not reach the new effect
    a.stopEffect(0);
    EXPECT_TRUE(a.isEffectPlaying(next));
    EXPECT_FALSE(a.isEffectPlaying(0));
    // A missing file still gets an id, but that id never counts as playing.
    EXPECT_FALSE(a.isEffectPlaying(a.playEffect("missing.mp3")));  // nothing to sound
    a.stopAllEffects();
    EXPECT_FALSE(a.isEffectPlaying(next));
}

TEST_F(AudioTest, StoppingAnIdNeverSilencesAnotherEffect) {
    runEffectIdTable();
    const unsigned before = audio().playEffect("tap.wav", true);
    // The skip leaves the test here, after the recording half has been checked.
    if (!audio().useMixerBackend()) GTEST_SKIP() << "no audio device";
    EXPECT_FALSE(audio().isEffectPlaying(before));
    EXPECT_GT(audio().playEffect("tap.wav"), before);  // ids go on across the switch
    runEffectIdTable();
    // A short effect that has run out no longer counts, and its id stops nothing later.
    const unsigned shortOne = audio().playEffect("tap.wav");
    // The mixer plays in real time, not by now_, so this polls for up to a second for a sound of
    // 0.2 s.
    for (int i = 0; i < 100 && audio().isEffectPlaying(shortOne); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(audio().isEffectPlaying(shortOne));
    const unsigned later = audio().playEffect("music.wav", true);
    audio().stopEffect(shortOne);
    EXPECT_TRUE(audio().isEffectPlaying(later));
}

TEST_F(AudioTest, EffectsVolumeIsClampedAndRecorded) {
    EXPECT_FLOAT_EQ(audio().getEffectsVolume(), 1);
    audio().setEffectsVolume(0);
    EXPECT_FLOAT_EQ(audio().getEffectsVolume(), 0);
    audio().setEffectsVolume(3);
    EXPECT_FLOAT_EQ(audio().getEffectsVolume(), 1);
    audio().setEffectsVolume(-1);
    EXPECT_FLOAT_EQ(audio().getEffectsVolume(), 0);
    const auto& calls = audio().recording().calls;
    // Only the three setters are recorded, not the reads between them, and each with the clamped
    // value: 3 is stored as 1.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].type, AudioEvent::Type::EffectsVolume);
    EXPECT_FLOAT_EQ(calls[1].volume, 1);
}

TEST_F(AudioTest, MissingSoundIsLoggedOncePerName) {
    // These two names are used by no other test here, so an earlier report cannot have used up
    // their one log line.
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) {
        audio().playEffect("nope.mp3");
        audio().playBackgroundMusic("gone.mp3", true);
    }
    audio().playEffect("tap.wav");
    std::string err = testing::internal::GetCapturedStderr();
    auto count = [&](const std::string& what) {
        int n = 0;
        for (size_t at = err.find(what); at != std::string::npos; at = err.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("nope.mp3"), 1) << err;
    EXPECT_EQ(count("gone.mp3"), 1) << err;
    // One line per missing name; the sound that exists must add none.
    EXPECT_EQ(count("\n"), 2) << err;
    EXPECT_FALSE(audio().isBackgroundMusicPlaying());
    // The name of the last request is kept even though nothing could be played.
    EXPECT_EQ(audio().getBackgroundMusicFile(), "gone.mp3");
}

// The music states, run on the recording backend and on the real mixer: both answer alike.
void runMusicTable() {
    enum Op { Play, PlayOther, PlayMissing, Pause, Resume, Stop };
    struct Step { Op op; bool playing; };
    // Each step acts on the state the one before left, so the order matters, and no music may be
    // playing at the start. Resume wakes only paused music: after a stop or a missing file it does
    // nothing. A missing file also ends the music that was playing.
    const Step steps[] = {
        {Resume, false}, {Pause, false}, {Stop, false},
        {Play, true}, {Pause, false}, {Pause, false}, {Resume, true}, {Resume, true},
        {Stop, false}, {Resume, false}, {Pause, false},
        {Play, true}, {Play, true}, {Pause, false}, {PlayOther, true},
        {PlayMissing, false}, {Resume, false}, {Play, true}, {Stop, false},
    };
    Audio& a = Audio::getInstance();
    int i = 0;
    for (const Step& s : steps) {
        switch (s.op) {
            case Play: a.playBackgroundMusic("music.wav", true); break;
            case PlayOther: a.playBackgroundMusic("tap.wav", true); break;
            case PlayMissing: a.playBackgroundMusic("missing.mp3", true); break;
            case Pause: a.pauseBackgroundMusic(); break;
            case Resume: a.resumeBackgroundMusic(); break;
            case Stop: a.stopBackgroundMusic(); break;
        }
        EXPECT_EQ(a.isBackgroundMusicPlaying(), s.playing) << "step " << i;
        ++i;
    }
}

TEST_F(AudioTest, PausedMusicDoesNotCountAsPlaying) {
    runMusicTable();
}

TEST_F(AudioTest, MixerBackendAgreesWithTheRecordingOne) {
    if (!audio().useMixerBackend()) GTEST_SKIP() << "no audio device";
    EXPECT_TRUE(audio().isMixerBackend());
    runMusicTable();

    const unsigned first = audio().playEffect("tap.wav", false, 1, -0.5f, 0.8f);
    const unsigned second = audio().playEffect("tap.wav", true);
    EXPECT_EQ(second, first + 1);
    // An effect started while all are paused must still get the next id.
    audio().pauseAllEffects();
    EXPECT_EQ(audio().playEffect("tap.wav"), first + 2);
    audio().setEffectsVolume(0.5f);
    audio().stopEffect(77);
    audio().stopEffect(second);
    audio().resumeAllEffects();
    audio().stopAllEffects();
    // The mixer keeps the same records, so the three effects are listed here too.
    EXPECT_EQ(audio().recording().effects.size(), 3u);

    audio().playBackgroundMusic("music.wav");
    // Ending returns to the recording backend but keeps the records, so the end itself is the last
    // call in the list.
    audio().end();
    EXPECT_FALSE(audio().isMixerBackend());
    EXPECT_FALSE(audio().isBackgroundMusicPlaying());
    EXPECT_EQ(audio().recording().calls.back().type, AudioEvent::Type::End);
}

}  // namespace
