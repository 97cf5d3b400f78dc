// Fuzz target: a MIDI file through the game's own sound path, loaded and played on a
// synthesizer of its own as a song's music is, for a stretch of its music; then stopped.
// Whatever the file holds, nothing may crash or leak, and stopping leaves no music.
#include <cstdint>

#include "SoundFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SdlSound& sound = sound_fuzzing::Sound();
    const std::string path = sound_fuzzing::WriteInput("music.mid", data, size);
    sound.PlayMidi(path);
    sound_fuzzing::PlayFor(sound, 16);
    sound.PlayMidi("");
    FUZZ_REQUIRE(!sound.MusicPlaying());
    return 0;
}
