// Renders music files through the game's own sound path (SdlSound, as the game plays
// them) into raw 16-bit stereo files, taking what the mixer hands to the sound device
// from each piece's first sound to its last. Used to show that a change of the sound path
// leaves every tune as it was: render with the old and the new build and compare
// (bench/music_render.sh). Not a test.
//   music_render <music file> <out.raw> [<music file> <out.raw>]...
// under SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null SDL_DISKAUDIODELAY=0.
// Several files in one run play one after another in the same SdlSound, as the songs of
// one game do.
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "../tests/MixCapture.h"
#include "sdl/sound/SdlSound.h"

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
    static MixCapture capture;
    Mix_SetPostMix(&MixCapture::PostMix, &capture);
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string music = argv[i];
        capture.Start();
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
        const std::vector<int16_t> samples = capture.Stop();
        std::ofstream out(argv[i + 1], std::ios::binary);
        out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
        std::printf("%s: %zu frames captured\n", music.c_str(), samples.size() / 2);
    }
    Mix_SetPostMix(nullptr, nullptr);
    return 0;
}
