// The SDL2_mixer backend: music through Mix_Music, effects on mixer channels.
#include "backend/audio_backend.h"
#include "backend/shared_library.h"

#include <engine/log.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace engine {
namespace {

// Plays one piece of music and up to 32 effects at once. open() binds the library, starts SDL
// audio and opens the device before it constructs the backend; the destructor silences, frees and
// closes in turn. Music is loaded afresh for each playMusic(), while effect chunks are cached by
// path until the backend goes. Effects are known to the caller by id and to the mixer by channel:
// playEffect() records the id in ids_, and the later calls search that table.
constexpr int kChannels = 32;

// SDL2_mixer's functions, from the library opened when the first window asks for sound
// (shared_library.h).
struct MixerApi {
    decltype(&::Mix_Init) Init = nullptr;
    decltype(&::Mix_Quit) Quit = nullptr;
    decltype(&::Mix_OpenAudio) OpenAudio = nullptr;
    decltype(&::Mix_CloseAudio) CloseAudio = nullptr;
    decltype(&::Mix_AllocateChannels) AllocateChannels = nullptr;
    decltype(&::Mix_LoadMUS) LoadMUS = nullptr;
    decltype(&::Mix_FreeMusic) FreeMusic = nullptr;
    decltype(&::Mix_PlayMusic) PlayMusic = nullptr;
    decltype(&::Mix_PauseMusic) PauseMusic = nullptr;
    decltype(&::Mix_ResumeMusic) ResumeMusic = nullptr;
    decltype(&::Mix_HaltMusic) HaltMusic = nullptr;
    decltype(&::Mix_PlayingMusic) PlayingMusic = nullptr;
    decltype(&::Mix_LoadWAV_RW) LoadWAV_RW = nullptr;
    decltype(&::Mix_FreeChunk) FreeChunk = nullptr;
    decltype(&::Mix_PlayChannelTimed) PlayChannelTimed = nullptr;
    decltype(&::Mix_Volume) Volume = nullptr;
    decltype(&::Mix_SetPanning) SetPanning = nullptr;
    decltype(&::Mix_HaltChannel) HaltChannel = nullptr;
    decltype(&::Mix_Playing) Playing = nullptr;
    decltype(&::Mix_Pause) Pause = nullptr;
    decltype(&::Mix_Resume) Resume = nullptr;
};

// Null when the library or one of these functions is missing (said once on stderr).
const MixerApi* mixerApi() {
    static const MixerApi* const api = []() -> const MixerApi* {
        void* lib = openSharedLibrary({"libSDL2_mixer-2.0.so.0"}, "SDL2_mixer");
        if (!lib) return nullptr;
        static MixerApi bound;
        const bool ok =
            bindSymbol(lib, "Mix_Init", bound.Init) && bindSymbol(lib, "Mix_Quit", bound.Quit) &&
            bindSymbol(lib, "Mix_OpenAudio", bound.OpenAudio) && bindSymbol(lib, "Mix_CloseAudio", bound.CloseAudio) &&
            bindSymbol(lib, "Mix_AllocateChannels", bound.AllocateChannels) &&
            bindSymbol(lib, "Mix_LoadMUS", bound.LoadMUS) && bindSymbol(lib, "Mix_FreeMusic", bound.FreeMusic) &&
            bindSymbol(lib, "Mix_PlayMusic", bound.PlayMusic) && bindSymbol(lib, "Mix_PauseMusic", bound.PauseMusic) &&
            bindSymbol(lib, "Mix_ResumeMusic", bound.ResumeMusic) && bindSymbol(lib, "Mix_HaltMusic", bound.HaltMusic) &&
            bindSymbol(lib, "Mix_PlayingMusic", bound.PlayingMusic) &&
            bindSymbol(lib, "Mix_LoadWAV_RW", bound.LoadWAV_RW) && bindSymbol(lib, "Mix_FreeChunk", bound.FreeChunk) &&
            bindSymbol(lib, "Mix_PlayChannelTimed", bound.PlayChannelTimed) &&
            bindSymbol(lib, "Mix_Volume", bound.Volume) && bindSymbol(lib, "Mix_SetPanning", bound.SetPanning) &&
            bindSymbol(lib, "Mix_HaltChannel", bound.HaltChannel) && bindSymbol(lib, "Mix_Playing", bound.Playing) &&
            bindSymbol(lib, "Mix_Pause", bound.Pause) && bindSymbol(lib, "Mix_Resume", bound.Resume);
        if (!ok) {
            warn("SDL2_mixer lacks a function the sound needs");
            return nullptr;
        }
        return &bound;
    }();
    return api;
}

// Only called once mixerApi() has answered.
const MixerApi& mix() { return *mixerApi(); }


class MixerBackend final : public AudioBackend {
public:
    static std::unique_ptr<AudioBackend> open() {
        if (!mixerApi()) return nullptr;
        // SDL counts these calls per subsystem, so each one that succeeds needs its own quit, here
        // on failure or in the destructor.
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            log("audio: no audio (%s)", SDL_GetError());
            return nullptr;
        }
        mix().Init(MIX_INIT_MP3 | MIX_INIT_OGG);
        // Stereo at 44100 Hz with a buffer of 1024 sample frames, about 23 ms of sound.
        if (mix().OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
            log("audio: can't open the audio device (%s)", SDL_GetError());
            // No backend exists yet whose destructor could do this, so the earlier steps are
            // undone by hand.
            mix().Quit();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return nullptr;
        }
        mix().AllocateChannels(kChannels);
        // The constructor is private, out of reach of make_unique.
        return std::unique_ptr<AudioBackend>(new MixerBackend());
    }

    // Playback stops first, so nothing still reads the music or chunks when they are freed; the
    // device closes after them.
    ~MixerBackend() override {
        mix().HaltChannel(-1);
        mix().HaltMusic();
        if (music_) mix().FreeMusic(music_);
        for (auto& [path, chunk] : chunks_) {
            // Null entries are files that failed to load.
            if (chunk) mix().FreeChunk(chunk);
        }
        mix().CloseAudio();
        mix().Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    // The old piece is stopped and freed before the new one loads, so a failure leaves silence. If
    // only the start fails, music_ stays loaded until the next stopMusic() or the destructor.
    bool playMusic(const std::string& path, bool loop) override {
        stopMusic();
        music_ = mix().LoadMUS(path.c_str());
        if (!music_) {
            logOnce(path, SDL_GetError());
            return false;
        }
        // For music the count is the number of plays, so 1 means once; for channels, in
        // playEffect(), it is the number of repeats, so 0 means once.
        if (mix().PlayMusic(music_, loop ? -1 : 1) != 0) {
            logOnce(path, SDL_GetError());
            return false;
        }
        mix().ResumeMusic();  // a pause of the piece before must not carry over
        return true;
    }
    void pauseMusic() override { mix().PauseMusic(); }
    void resumeMusic() override { mix().ResumeMusic(); }
    void stopMusic() override {
        mix().HaltMusic();
        if (music_) mix().FreeMusic(music_);
        music_ = nullptr;
    }
    // The mixer counts paused music as playing, so this stays true during a pause.
    bool musicSounding() override { return music_ && mix().PlayingMusic(); }

    // Pitch is ignored. When the file can't be loaded or no channel is free, nothing is recorded
    // and effectSounding() answers false for the id.
    void playEffect(unsigned id, const std::string& path, bool loop, float /*pitch*/, float pan,
                    float gain, float volume) override {
        Mix_Chunk* chunk = load(path);
        if (!chunk) return;
        // The first -1 asks for any free channel, the last one sets no time limit.
        int channel = mix().PlayChannelTimed(-1, chunk, loop ? -1 : 0, -1);
        if (channel < 0 || channel >= kChannels) return;  // every channel busy: dropped
        ids_[channel] = id;
        // Kept apart from the overall volume so that setEffectsVolume() can scale each channel
        // again from its own gain.
        gains_[channel] = std::clamp(gain, 0.0f, 1.0f);
        // A channel keeps its volume from one effect to the next, so it is set on each start.
        mix().Volume(channel, toMixVolume(gains_[channel] * volume));
        // Panning only lowers the far side: 0.5 gives left 127 and right 255, -1 gives left 255
        // and right 0, and the centre leaves both at 255.
        float p = std::clamp(pan, -1.0f, 1.0f);
        auto left = static_cast<Uint8>(255 * (p > 0 ? 1 - p : 1));
        auto right = static_cast<Uint8>(255 * (p < 0 ? 1 + p : 1));
        mix().SetPanning(channel, left, right);
    }
    void stopEffect(unsigned id) override {
        for (int c = 0; c < kChannels; ++c) {
            // An id stays in the table after its effect ends, until the channel is used again,
            // hence the Playing() test.
            if (ids_[c] == id && mix().Playing(c)) mix().HaltChannel(c);
        }
    }
    bool effectSounding(unsigned id) override {
        for (int c = 0; c < kChannels; ++c)
            if (ids_[c] == id && mix().Playing(c)) return true;
        return false;
    }
    void stopAllEffects() override { mix().HaltChannel(-1); }
    void pauseAllEffects() override { mix().Pause(-1); }
    void resumeAllEffects() override { mix().Resume(-1); }
    void setEffectsVolume(float volume) override {
        // Idle channels are set as well, which does no harm since playEffect() sets the volume
        // again.
        for (int c = 0; c < kChannels; ++c) mix().Volume(c, toMixVolume(gains_[c] * volume));
    }

private:
    MixerBackend() {
        ids_.assign(kChannels, 0);
        gains_.assign(kChannels, 1.0f);
    }

    // Maps 0..1 to 0..128, rounding to the nearest step and clamping what lies outside: 0.3 gives
    // 38.
    static int toMixVolume(float v) {
        return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f);
    }

    Mix_Chunk* load(const std::string& path) {
        auto it = chunks_.find(path);
        if (it != chunks_.end()) return it->second;
        // The final 1 makes the mixer close the stream, whether or not loading succeeds.
        Mix_Chunk* chunk = mix().LoadWAV_RW(SDL_RWFromFile(path.c_str(), "rb"), 1);
        if (!chunk) logOnce(path, SDL_GetError());
        // A missing file is thus not opened again at each play, but one that appears later stays
        // silent for the life of this backend.
        chunks_[path] = chunk;  // a failure is remembered too
        return chunk;
    }

    void logOnce(const std::string& path, const char* why) {
        // insert() reports whether the path is new. Music and effects share the set, so a path is
        // logged once whatever fails afterwards.
        if (failed_.insert(path).second) log("audio: can't play %s (%s)", path.c_str(), why);
    }

    Mix_Music* music_ = nullptr;
    // Owns the chunks; several channels may play the same one at once.
    std::map<std::string, Mix_Chunk*> chunks_;
    std::set<std::string> failed_;
    std::vector<unsigned> ids_;  // effect id last started on each channel
    // Clamped gain per channel, without the overall effects volume.
    std::vector<float> gains_;
};

}  // namespace

std::unique_ptr<AudioBackend> makeMixerAudioBackend() { return MixerBackend::open(); }

}  // namespace engine
