#include "platform/SdlSound.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <unistd.h>

#include <algorithm>

#include "platform/Files.h"

namespace {

constexpr int EffectChannel = 0;
constexpr int Mp3Channel = 1;
// A small buffer keeps the music within a few milliseconds of the step clock.
constexpr int AudioFrames = 512;

// Error numbers reported by Mp3Open.
constexpr int Mp3FileNotFound = 1;
constexpr int Mp3CannotDecode = 2;

// The tunes are balanced for the small General MIDI soundfont that the game installs, so
// it is asked for by name first; a system-wide default stands in when it is missing.
constexpr const char* SoundFonts[] = {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/default-GM.sf2",
                                      "/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf3/default-GM.sf3"};

}  // namespace

SdlSound::SdlSound() {
    // Without a sound device the game still runs, silently.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    Mix_Init(MIX_INIT_MID | MIX_INIT_MP3);
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, AudioFrames) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    audio_ = true;
    Mix_AllocateChannels(2);
    Mix_ReserveChannels(2);
    if (!SDL_getenv("SDL_SOUNDFONTS")) {
        for (const char* font : SoundFonts) {
            if (IsRegularFile(font)) {
                Mix_SetSoundFonts(font);
                break;
            }
        }
    }
}

SdlSound::~SdlSound() {
    if (!audio_) return;
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    if (midi_) Mix_FreeMusic(midi_);
    if (mp3_) Mix_FreeChunk(mp3_);
    for (auto& [path, chunk] : effects_) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlSound::MusicPlaying() const {
    if (!audio_) return false;
    return (midi_ && Mix_PlayingMusic()) || (mp3_ && Mix_Playing(Mp3Channel));
}

void SdlSound::PlayEffect(const std::string& path) {
    if (!audio_) return;
    auto it = effects_.find(path);
    if (it == effects_.end()) {
        Mix_Chunk* chunk = IsRegularFile(path) ? Mix_LoadWAV(path.c_str()) : nullptr;
        if (!chunk) return;  // a missing effect stays silent; it is looked for again next time
        it = effects_.emplace(path, chunk).first;
    }
    Mix_HaltChannel(EffectChannel);
    Mix_PlayChannel(EffectChannel, it->second, 0);
}

void SdlSound::PlayMidi(const std::string& path) {
    if (!audio_) return;
    if (midi_) {
        Mix_HaltMusic();
        Mix_FreeMusic(midi_);
        midi_ = nullptr;
    }
    if (path.empty() || !IsRegularFile(path)) return;
    midi_ = Mix_LoadMUS(path.c_str());
    if (midi_) Mix_PlayMusic(midi_, 1);
}

void SdlSound::Mp3Init() {
    mp3Error_ = 0;
}

bool SdlSound::Mp3Open(const std::string& path) {
    Mp3Free();
    if (!IsRegularFile(path) || access(path.c_str(), R_OK) != 0) {
        mp3Error_ = Mp3FileNotFound;
        return false;
    }
    if (!audio_) return true;  // no sound device: the song plays silently
    mp3_ = Mix_LoadWAV(path.c_str());
    if (!mp3_) {
        mp3Error_ = Mp3CannotDecode;
        return false;
    }
    mp3Error_ = 0;
    return true;
}

void SdlSound::Mp3Play() {
    if (audio_ && mp3_) Mix_PlayChannel(Mp3Channel, mp3_, 0);
}

void SdlSound::Mp3SetVolume(int left, int right) {
    if (!audio_) return;
    const int level = std::clamp((left + right) / 2, 0, 100);
    Mix_Volume(Mp3Channel, MIX_MAX_VOLUME * level / 100);
}

void SdlSound::Mp3Stop() {
    if (audio_) Mix_HaltChannel(Mp3Channel);
}

void SdlSound::Mp3Free() {
    if (!audio_) return;
    Mix_HaltChannel(Mp3Channel);
    if (mp3_) Mix_FreeChunk(mp3_);
    mp3_ = nullptr;
}
