// Fuzz target: an MP3 file through the game's own sound path, opened, decoded and played
// a fragment at a time as a song's music is, for a stretch of its music; then stopped.
// Opening reports success or one of its two errors, and stopping leaves no music.
#include <cstdint>

#include "SoundFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SdlSound& sound = sound_fuzzing::Sound();
    const std::string path = sound_fuzzing::WriteInput("music.mp3", data, size);
    sound.Mp3Init();
    if (sound.Mp3Open(path)) {
        FUZZ_REQUIRE(sound.Mp3LastError() == 0);
        sound.Mp3Play();
        sound.Mp3SetVolume(100, 100);
        sound_fuzzing::PlayFor(sound, 16);
    } else {
        FUZZ_REQUIRE(sound.Mp3LastError() == 2);  // the file is there: it cannot be decoded
    }
    sound.Mp3Free();
    FUZZ_REQUIRE(!sound.MusicPlaying());
    return 0;
}
