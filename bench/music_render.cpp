// Renders music files through the game's own sound path (SdlSound, as the game plays
// them) into raw 16-bit stereo files, taking what the mixer hands to the sound device
// from the moment each piece is started until it has ended. Used to show that a change of
// the sound path leaves every tune as it was: render with the old and the new build and
// compare (bench/music_render.sh). Not a test.
//   music_render <music file> <out.raw> [<music file> <out.raw>]...
// under SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null SDL_DISKAUDIODELAY=0.
// Several files in one run play one after another in the same SdlSound, as the songs of
// one game do.
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "platform/SdlSound.h"

namespace {

struct Capture {
    std::mutex mutex;
    bool on = false;
    std::vector<int16_t> samples;

    static void PostMix(void* self, Uint8* stream, int len) {
        auto& capture = *static_cast<Capture*>(self);
        std::lock_guard lock(capture.mutex);
        if (!capture.on) return;
        const auto* data = reinterpret_cast<const int16_t*>(stream);
        capture.samples.insert(capture.samples.end(), data, data + len / 2);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc % 2 == 0) {
        std::fprintf(stderr, "usage: music_render <music file> <out.raw> [<music file> <out.raw>]...\n");
        return 2;
    }
    SdlSound sound;
    if (!sound.Available()) {
        std::fprintf(stderr, "music_render: no sound device\n");
        return 1;
    }
    static Capture capture;
    Mix_SetPostMix(&Capture::PostMix, &capture);
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string music = argv[i];
        {
            std::lock_guard lock(capture.mutex);
            capture.samples.clear();
            capture.on = true;
        }
        if (music.size() > 4 && music.substr(music.size() - 4) == ".mp3") {
            if (!sound.Mp3Open(music)) {
                std::fprintf(stderr, "music_render: cannot open %s (%d)\n", music.c_str(), sound.Mp3LastError());
                return 1;
            }
            sound.Mp3Play();
            sound.Mp3SetVolume(100, 100);
        } else {
            sound.PlayMidi(music);
        }
        while (sound.MusicPlaying()) SDL_Delay(2);
        SDL_Delay(20);  // a few more buffers, to show that nothing follows
        std::vector<int16_t> samples;
        {
            std::lock_guard lock(capture.mutex);
            capture.on = false;
            samples.swap(capture.samples);
        }
        std::ofstream out(argv[i + 1], std::ios::binary);
        out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
        std::printf("%s: %zu frames captured\n", music.c_str(), samples.size() / 2);
    }
    Mix_SetPostMix(nullptr, nullptr);
    return 0;
}
