// Shared by the sound fuzz targets: the game's own sound path (SdlSound) on SDL's disk
// audio driver writing to /dev/null with no delay, so the mixer renders into memory as
// fast as it can, with no sound card; and a wait for a bounded stretch of a piece's music.
#pragma once

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "sdl/sound/SdlSound.h"

namespace sound_fuzzing {

// The buffers the mixer has put out, counted by its post-mix hook.
inline std::atomic<int> mixedBuffers{0};

inline SdlSound& Sound() {
    static SdlSound* sound = [] {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
        setenv("SDL_DISKAUDIODELAY", "0", 1);
        auto* made = new SdlSound;  // kept for the whole run: the soundfont is read once
        FUZZ_REQUIRE(made->Available());
        Mix_SetPostMix([](void*, Uint8*, int) { ++mixedBuffers; }, nullptr);
        return made;
    }();
    return *sound;
}

inline std::string WriteInput(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = FuzzDataFolder() + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
    return path;
}

// Lets the music play for at most `buffers` of the mixer's buffers (a few hundred
// milliseconds of sound, rendered in a few milliseconds) or until it ends.
inline void PlayFor(SdlSound& sound, int buffers) {
    const int start = mixedBuffers.load();
    while (sound.MusicPlaying() && mixedBuffers.load() - start < buffers) SDL_Delay(0);
}

}  // namespace sound_fuzzing
