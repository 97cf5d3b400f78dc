// Makes music files of hostile length for bench/long_music.sh (not a test):
//   long_music mp3 <out.mp3> <seconds> [<head.mp3>]
//       an MP3 of that length: the audio frames of head.mp3 (if given; it must be
//       44100 Hz stereo MPEG-1 Layer III), then silent frames;
//   long_music midi <out.mid> <bytes>
//       a MIDI file of at least that size: 16 tracks of short notes, millions of events.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../tests/LongMusic.h"
#include "../tests/TestSupport.h"

int main(int argc, char** argv) {
    const std::string mode = argc > 3 ? argv[1] : "";
    if (mode == "mp3") {
        const std::string head = argc > 4 ? long_music::Mp3AudioFrames(ReadFile(argv[4])) : "";
        if (argc > 4 && head.empty()) {
            std::fprintf(stderr, "long_music: no MPEG-1 Layer III frames in %s\n", argv[4]);
            return 1;
        }
        long_music::WriteLongMp3(argv[2], std::atoi(argv[3]), head);
        return 0;
    }
    if (mode == "midi") {
        long_music::WriteDenseMidi(argv[2], static_cast<size_t>(std::atoll(argv[3])));
        return 0;
    }
    std::fprintf(stderr, "usage: long_music mp3 <out.mp3> <seconds> [<head.mp3>] | midi <out.mid> <bytes>\n");
    return 2;
}
