// The SDL2_mixer backend: music through Mix_Music, effects on mixer channels.
#include "backend/audio_backend.h"

#include <engine/log.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace engine {
namespace {

constexpr int kChannels = 32;

// Holds one piece of music and a cache of loaded effects that is kept until destruction. The mixer
// reuses its channels, so callers name an effect by id, and ids_ tells which channel it was
// started on.
class MixerBackend final : public AudioBackend {
public:
    // Each failing step undoes the ones before it. An object is made only once the device is open,
    // so the destructor can close everything without asking.
    static std::unique_ptr<AudioBackend> open() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            log("audio: no audio (%s)", SDL_GetError());
            return nullptr;
        }
        // A missing decoder doesn't stop the audio: files of that kind fail when loaded and are
        // logged there.
        Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
        if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
            log("audio: can't open the audio device (%s)", Mix_GetError());
            Mix_Quit();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return nullptr;
        }
        Mix_AllocateChannels(kChannels);
        return std::unique_ptr<AudioBackend>(new MixerBackend());
    }

    // Sound is halted before the data it plays from is freed, and the device closes after that.
    // Null entries in chunks_ are loads that failed.
    ~MixerBackend() override {
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        if (music_) Mix_FreeMusic(music_);
        for (auto& [path, chunk] : chunks_) {
            if (chunk) Mix_FreeChunk(chunk);
        }
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool playMusic(const std::string& path, bool loop) override {
        stopMusic();
        music_ = Mix_LoadMUS(path.c_str());
        if (!music_) {
            logOnce(path, Mix_GetError());
            return false;
        }
        // For music, 1 means play once. Mix_PlayChannel below counts extra repeats instead, so
        // there once is 0; -1 is endless in both.
        if (Mix_PlayMusic(music_, loop ? -1 : 1) != 0) {
            logOnce(path, Mix_GetError());
            return false;
        }
        Mix_ResumeMusic();  // a pause of the piece before must not carry over
        return true;
    }
    void pauseMusic() override { Mix_PauseMusic(); }
    void resumeMusic() override { Mix_ResumeMusic(); }
    void stopMusic() override {
        Mix_HaltMusic();
        if (music_) Mix_FreeMusic(music_);
        music_ = nullptr;
    }
    // A paused piece still counts as sounding, since Mix_PlayingMusic doesn't look at the pause.
    bool musicSounding() override { return music_ && Mix_PlayingMusic(); }

    void playEffect(unsigned id, const std::string& path, bool loop, float /*pitch*/, float pan,
                    float gain, float volume) override {
        Mix_Chunk* chunk = load(path);
        if (!chunk) return;
        int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        if (channel < 0 || channel >= kChannels) return;  // every channel busy: dropped
        ids_[channel] = id;
        gains_[channel] = std::clamp(gain, 0.0f, 1.0f);
        // The gain is stored apart from the overall volume so that setEffectsVolume can work it
        // out anew. Gain 0.5 at volume 0.5 gives 0.25 * 128 = 32.
        Mix_Volume(channel, toMixVolume(gains_[channel] * volume));
        float p = std::clamp(pan, -1.0f, 1.0f);
        // Only the side away from the sound gets quieter: a pan of 0.5 gives left 127 and right
        // 255, and 0 leaves both at 255, which also removes the panning of the channel's previous
        // effect.
        auto left = static_cast<Uint8>(255 * (p > 0 ? 1 - p : 1));
        auto right = static_cast<Uint8>(255 * (p < 0 ? 1 + p : 1));
        Mix_SetPanning(channel, left, right);
    }
    void stopEffect(unsigned id) override {
        for (int c = 0; c < kChannels; ++c) {
            if (ids_[c] == id && Mix_Playing(c)) Mix_HaltChannel(c);
        }
    }
    // An entry in ids_ outlives its sound, so the id counts only while the channel plays. A paused
    // effect still does.
    bool effectSounding(unsigned id) override {
        for (int c = 0; c < kChannels; ++c)
            if (ids_[c] == id && Mix_Playing(c)) return true;
        return false;
    }
    void stopAllEffects() override { Mix_HaltChannel(-1); }
    void pauseAllEffects() override { Mix_Pause(-1); }
    void resumeAllEffects() override { Mix_Resume(-1); }
    // Worked out from each stored gain, not from the present channel volume, so repeated changes
    // don't add up and a volume of 0 can be undone.
    void setEffectsVolume(float volume) override {
        for (int c = 0; c < kChannels; ++c) Mix_Volume(c, toMixVolume(gains_[c] * volume));
    }

private:
    MixerBackend() {
        ids_.assign(kChannels, 0);
        gains_.assign(kChannels, 1.0f);
    }

    // Adding 0.5 rounds to the nearest step; the clamp keeps the result within 0 to
    // MIX_MAX_VOLUME.
    static int toMixVolume(float v) {
        return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f);
    }

    Mix_Chunk* load(const std::string& path) {
        auto it = chunks_.find(path);
        if (it != chunks_.end()) return it->second;
        Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
        if (!chunk) logOnce(path, Mix_GetError());
        chunks_[path] = chunk;  // a failure is remembered too
        return chunk;
    }

    // Music and effects share failed_, so a path is logged once even if it later fails for another
    // reason.
    void logOnce(const std::string& path, const char* why) {
        if (failed_.insert(path).second) log("audio: can't play %s (%s)", path.c_str(), why);
    }

    Mix_Music* music_ = nullptr;
    std::map<std::string, Mix_Chunk*> chunks_;
    std::set<std::string> failed_;
    std::vector<unsigned> ids_;  // effect id last started on each channel
    // Clamped to 0..1, without the overall volume.
    std::vector<float> gains_;
};

}  // namespace

std::unique_ptr<AudioBackend> makeMixerAudioBackend() { return MixerBackend::open(); }

}  // namespace engine
