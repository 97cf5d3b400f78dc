// Plays one tune through SdlSound exactly as the game does and keeps what the mixer puts
// out, from the first sample of the music to its end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Pcm {
    int rate = 44100;
    std::vector<int16_t> samples;  // interleaved stereo
    size_t Frames() const { return samples.size() / 2; }
};

// MIDI through PlayMidi; MP3 through Mp3Open, Mp3Play and Mp3SetVolume(100, 100), as the
// song set-up does. Returns false (with a reason in `error`) when the tune does not play.
bool RenderTune(const std::string& path, Pcm& out, std::string& error);

bool WriteWav(const std::string& path, const Pcm& pcm);
bool ReadWav(const std::string& path, Pcm& pcm, std::string& error);
