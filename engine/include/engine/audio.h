// audio.h: background music and sound effects.
//
// One player, Audio::getInstance(), in front of a backend:
// - the mixer backend (useMixerBackend(), the window host) plays through SDL2_mixer;
// - the recording backend (useRecordingBackend(), the default, tests and the headless host)
//   plays nothing.
// Whatever the backend, every call is recorded with the game time of the clock (setClock(); the
// host passes the director's total time; 0 until set) in recording(): the report and the tests
// read it. Switching backend starts over: everything stops, the recording is cleared, the effects
// volume is 1 and the missing-sound log is forgotten; effect ids go on counting.
//
// Sound names are asset names, resolved through files::fullPathForAsset(). A sound that is not
// there is logged once per name and plays nothing; playEffect() still returns an id for it.
// A file the mixer can't decode is also logged once.
//
// Music: one piece at a time, as on the phone's media player. playBackgroundMusic() starts a piece
// from the beginning (stopping the one before); pause, resume and stop act on it.
// isBackgroundMusicPlaying() is true only while it plays: paused or stopped music, music that
// could not start and a piece played once that has ended do not count. The recording backend keeps
// the same states; its music has no length, so it plays until paused or stopped.
//
// Effects: playEffect() returns ids from 1 up, never the same one twice in a run (also across a
// switch of backend), so a kept id names that one effect for good: stopEffect() of an id that is
// unknown, 0 (none started) or already over does nothing, and never reaches an effect started
// later. isEffectPlaying() tells whether the effect of an id still sounds: started (its sound
// found) and neither stopped nor, on the mixer, run out; recorded effects have no length, so on
// the recording backend an effect sounds until it is stopped. pauseAllEffects() pauses what plays now; effects started after it play
// normally. The effects volume (0 to 1) scales every effect's gain, playing ones included, and
// does not touch the music. The mixer backend ignores pitch. Recorded effects have no length.
//
// Engine thread only.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace engine {

struct AudioEvent {
    enum class Type {
        PlayMusic, PauseMusic, ResumeMusic, StopMusic,
        PlayEffect, StopEffect, StopAllEffects, PauseAllEffects, ResumeAllEffects,
        EffectsVolume, End,
    };
    Type type;
    double t = 0;                        // game time of the call
    std::string file;                    // PlayMusic, PlayEffect
    bool loop = false;                   // PlayMusic, PlayEffect
    unsigned id = 0;                     // PlayEffect, StopEffect
    float pitch = 1, pan = 0, gain = 1;  // PlayEffect
    float volume = 1;                    // EffectsVolume (after clamping)
};

// What the player was asked to do, in order.
struct AudioRecording {
    std::vector<AudioEvent> effects;  // every effect played (the PlayEffect calls)
    std::vector<AudioEvent> calls;    // every call, effects included
};

class AudioBackend;

class Audio {
public:
    static Audio& getInstance();

    // --- backend and clock -----------------------------------------------------------------------
    void useRecordingBackend();
    // Opens the audio device; on failure logs, keeps the recording backend and returns false.
    bool useMixerBackend();
    bool isMixerBackend() const { return mixer_; }
    void setClock(std::function<double()> clock) { clock_ = std::move(clock); }

    // --- music -----------------------------------------------------------------------------------
    void playBackgroundMusic(const std::string& file, bool loop = true);
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void stopBackgroundMusic();
    bool isBackgroundMusicPlaying();
    // The piece last asked for (kept after it stops; empty before any).
    const std::string& getBackgroundMusicFile() const { return musicFile_; }

    // --- effects ---------------------------------------------------------------------------------
    unsigned playEffect(const std::string& file, bool loop = false, float pitch = 1, float pan = 0,
                        float gain = 1);
    void stopEffect(unsigned id);
    bool isEffectPlaying(unsigned id) const;
    void stopAllEffects();
    void pauseAllEffects();
    void resumeAllEffects();
    void setEffectsVolume(float volume);
    float getEffectsVolume() const { return volume_; }

    // Shuts the device down (at exit). Everything stops; the recording is kept and later calls
    // go to the recording backend.
    void end();

    // --- record ----------------------------------------------------------------------------------
    const AudioRecording& recording() const { return recording_; }
    void clearRecording() { recording_ = {}; }

private:
    Audio();
    ~Audio();
    enum class MusicState { Stopped, Playing, Paused };
    void reset(std::unique_ptr<AudioBackend> backend, bool mixer);
    AudioEvent& record(AudioEvent::Type type);
    // The path of a sound, or empty (logged once) when it is missing.
    std::string resolve(const std::string& file);
    void refreshMusic();

    std::unique_ptr<AudioBackend> backend_;
    bool mixer_ = false;
    std::function<double()> clock_;
    AudioRecording recording_;
    std::set<std::string> missingLogged_;
    std::string musicFile_;
    MusicState music_ = MusicState::Stopped;
    unsigned nextId_ = 1;
    std::set<unsigned> live_;  // ids started and not stopped (the backend knows which ran out)
    float volume_ = 1;
};

}  // namespace engine
