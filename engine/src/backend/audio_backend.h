// audio_backend.h: what Audio asks of a backend. Paths are resolved and known to exist; Audio
// keeps the music state, the ids and the recording.
#pragma once

#include <memory>
#include <string>

namespace engine {

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // False when the piece could not start (logged by the backend).
    virtual bool playMusic(const std::string& path, bool loop) = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    virtual void stopMusic() = 0;
    // False once started music has ended by itself.
    virtual bool musicSounding() = 0;
    virtual void playEffect(unsigned id, const std::string& path, bool loop, float pitch, float pan,
                            float gain, float volume) = 0;
    virtual void stopEffect(unsigned id) = 0;
    // False once the effect of this id has ended by itself (or never got a channel).
    virtual bool effectSounding(unsigned id) = 0;
    virtual void stopAllEffects() = 0;
    virtual void pauseAllEffects() = 0;
    virtual void resumeAllEffects() = 0;
    virtual void setEffectsVolume(float volume) = 0;
};

// Null when the device can't be opened (logged).
std::unique_ptr<AudioBackend> makeMixerAudioBackend();

}  // namespace engine
