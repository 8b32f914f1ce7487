/*
 * Front end for music and effects that records requests, tracks the music state and the live
 * effect ids, and forwards the work to a replaceable backend. It starts with a silent backend, so
 * calls work before a device is opened; useMixerBackend swaps in the mixer or falls back to
 * silence. Requests are recorded before files are looked up, so those for missing sounds appear in
 * the recording too.
 */
#include <engine/audio.h>

#include <engine/files.h>
#include <engine/log.h>

#include "backend/audio_backend.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Plays nothing; Audio itself keeps the states and the record. Its music never ends.
class RecordingBackend final : public AudioBackend {
public:
    bool playMusic(const std::string&, bool) override { return true; }
    void pauseMusic() override {}
    void resumeMusic() override {}
    void stopMusic() override {}
    bool musicSounding() override { return true; }
    void playEffect(unsigned, const std::string&, bool, float, float, float, float) override {}
    void stopEffect(unsigned) override {}
    // With this backend an id stays live until it is stopped or the ids are cleared.
    bool effectSounding(unsigned) override { return true; }
    void stopAllEffects() override {}
    void pauseAllEffects() override {}
    void resumeAllEffects() override {}
    void setEffectsVolume(float) override {}
};

}  // namespace

Audio& Audio::getInstance() {
    // Never destroyed: the device is closed by end(), not by static destruction after SDL_Quit.
    static Audio* instance = new Audio();
    return *instance;
}

Audio::Audio() : backend_(std::make_unique<RecordingBackend>()) {}
Audio::~Audio() = default;

// Clears the recording and all playback state but leaves nextId_ running, so an id from before the
// switch won't match a new effect.
void Audio::reset(std::unique_ptr<AudioBackend> backend, bool mixer) {
    backend_.reset();  // closes a mixer device before another opens
    backend_ = std::move(backend);
    mixer_ = mixer;
    recording_ = {};
    missingLogged_.clear();
    musicFile_.clear();
    music_ = MusicState::Stopped;
    live_.clear();
    volume_ = 1;
}

void Audio::useRecordingBackend() { reset(std::make_unique<RecordingBackend>(), false); }

bool Audio::useMixerBackend() {
    // backend_ is null from here until one of the reset calls below installs a replacement.
    backend_.reset();
    std::unique_ptr<AudioBackend> mixer = makeMixerAudioBackend();
    if (!mixer) {
        reset(std::make_unique<RecordingBackend>(), false);
        return false;
    }
    reset(std::move(mixer), true);
    return true;
}

AudioEvent& Audio::record(AudioEvent::Type type) {
    // Callers fill in the returned event in place and should be done with it before the next
    // record call, which may move the stored events.
    AudioEvent& e = recording_.calls.emplace_back();
    e.type = type;
    e.t = clock_ ? clock_() : 0.0;
    return e;
}

std::string Audio::resolve(const std::string& file) {
    std::string path = files::fullPathForAsset(file);
    if (files::exists(path)) return path;
    // insert reports true only for a new name, so each missing file is logged once until the next
    // reset.
    if (missingLogged_.insert(file).second) log("audio: sound \"%s\" not found", file.c_str());
    return {};
}

void Audio::refreshMusic() {
    // Music that ended by itself is noticed only when this runs. Paused music is not checked and
    // stays Paused.
    if (music_ == MusicState::Playing && !backend_->musicSounding()) music_ = MusicState::Stopped;
}

void Audio::playBackgroundMusic(const std::string& file, bool loop) {
    AudioEvent& e = record(AudioEvent::Type::PlayMusic);
    e.file = file;
    e.loop = loop;
    musicFile_ = file;
    // The old piece stops before the lookup, so a missing file leaves silence and the Stopped
    // state.
    backend_->stopMusic();
    std::string path = resolve(file);
    music_ = !path.empty() && backend_->playMusic(path, loop) ? MusicState::Playing
                                                               : MusicState::Stopped;
}

void Audio::pauseBackgroundMusic() {
    record(AudioEvent::Type::PauseMusic);
    // Without this, music that had already ended would be marked Paused, and a later resume would
    // report it as Playing.
    refreshMusic();
    if (music_ != MusicState::Playing) return;
    backend_->pauseMusic();
    music_ = MusicState::Paused;
}

void Audio::resumeBackgroundMusic() {
    record(AudioEvent::Type::ResumeMusic);
    if (music_ != MusicState::Paused) return;
    backend_->resumeMusic();
    music_ = MusicState::Playing;
}

void Audio::stopBackgroundMusic() {
    record(AudioEvent::Type::StopMusic);
    if (music_ == MusicState::Stopped) return;
    backend_->stopMusic();
    music_ = MusicState::Stopped;
}

bool Audio::isBackgroundMusicPlaying() {
    refreshMusic();
    return music_ == MusicState::Playing;
}

unsigned Audio::playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) {
    const unsigned id = nextId_++;
    AudioEvent& e = record(AudioEvent::Type::PlayEffect);
    e.file = file;
    e.loop = loop;
    e.id = id;
    e.pitch = pitch;
    e.pan = pan;
    e.gain = gain;
    recording_.effects.push_back(e);
    std::string path = resolve(file);
    // The caller still gets a unique id; it isn't in live_, so it reads as not playing and
    // stopping it does nothing in the backend.
    if (path.empty()) return id;
    // Effects that ended by themselves linger in live_ until this purge. 64 is the point where
    // purging begins, not a limit: if all are still sounding, the set keeps growing.
    if (live_.size() >= 64) std::erase_if(live_, [this](unsigned i) { return !backend_->effectSounding(i); });
    backend_->playEffect(id, path, loop, pitch, pan, gain, volume_);
    live_.insert(id);
    return id;
}

void Audio::stopEffect(unsigned id) {
    record(AudioEvent::Type::StopEffect).id = id;
    // The backend is called only for ids still in live_, so a second stop of the same id is just
    // recorded.
    if (live_.erase(id) > 0) backend_->stopEffect(id);
}

bool Audio::isEffectPlaying(unsigned id) const { return live_.count(id) > 0 && backend_->effectSounding(id); }

void Audio::stopAllEffects() {
    record(AudioEvent::Type::StopAllEffects);
    live_.clear();
    backend_->stopAllEffects();
}

void Audio::pauseAllEffects() {
    record(AudioEvent::Type::PauseAllEffects);
    backend_->pauseAllEffects();
}

void Audio::resumeAllEffects() {
    record(AudioEvent::Type::ResumeAllEffects);
    backend_->resumeAllEffects();
}

void Audio::setEffectsVolume(float volume) {
    // NaN is handled first because clamp would let it through. The clamped value is what gets
    // recorded, so a request for 1.7 shows as 1.
    volume_ = std::isnan(volume) ? 1.0f : std::clamp(volume, 0.0f, 1.0f);
    record(AudioEvent::Type::EffectsVolume).volume = volume_;
    backend_->setEffectsVolume(volume_);
}

void Audio::end() {
    record(AudioEvent::Type::End);
    backend_.reset();
    // A silent backend takes over so that later calls still have one to go to. Unlike reset, this
    // keeps the recording and the effects volume.
    backend_ = std::make_unique<RecordingBackend>();
    mixer_ = false;
    music_ = MusicState::Stopped;
    live_.clear();
}

}  // namespace engine
