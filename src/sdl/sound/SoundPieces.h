// The inside of the sound room, shared by its files and by no one else: a piece of music
// as the mixer plays it (a MIDI sequence on its own synthesizer, or an MP3 decoded as it
// plays), the MP3 file under its decoder, the soundfonts, and the settings they share.
#pragma once

#include <SDL2/SDL.h>
#include <fluidsynth.h>
#include <mpg123.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "sdl/sound/SdlSound.h"

// A small buffer keeps the music within a few milliseconds of the step clock.
inline constexpr int AudioFrames = 512;

// Error numbers reported by Mp3Open.
inline constexpr int Mp3FileNotFound = 1;
inline constexpr int Mp3CannotDecode = 2;

// The synthesizer renders in blocks of this many frames.
inline constexpr int SynthBlockFrames = 64;

// Has fluidsynth's warnings written as usual, except the ones a piece's synthesizer gives
// while it hands its soundfonts back (see ~Piece).
void FilterSynthWarnings();

// The soundfonts, each read once, owned by a synthesizer that never plays.
struct SdlSound::Fonts {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    ~Fonts() {
        if (synth) delete_fluid_synth(synth);
        if (settings) delete_fluid_settings(settings);
    }
};

// The part of an MP3 file that its decoder reads: the file without its tags, as SDL2_mixer
// hands it to the decoder.
struct SdlSound::Mp3File {
    int fd = -1;
    off_t start = 0;   // after a leading ID3v2 tag
    off_t length = 0;  // up to a trailing ID3v1 tag
    off_t position = 0;

    ~Mp3File() {
        if (fd >= 0) close(fd);
    }

    static mpg123_ssize_t Read(void* self, void* out, size_t bytes) {
        auto& file = *static_cast<Mp3File*>(self);
        bytes = std::min(bytes, static_cast<size_t>(file.length - file.position));
        ssize_t got;
        do got = pread(file.fd, out, bytes, file.start + file.position);
        while (got < 0 && errno == EINTR);
        if (got > 0) file.position += got;
        return got;
    }
    static off_t Seek(void* self, off_t offset, int whence) {
        auto& file = *static_cast<Mp3File*>(self);
        if (whence == SEEK_CUR) offset += file.position;
        if (whence == SEEK_END) offset += file.length;
        if (offset < 0) return -1;
        file.position = std::min(offset, file.length);
        return file.position;
    }
    static void Cleanup(void*) {}

    // Opens the file and finds its audio between the tags; false when it cannot be read.
    bool Open(const std::string& path);
};

// One piece of music as the mixer plays it: a MIDI sequence on a synthesizer of its own
// (so every piece starts from the same fresh state, as with SDL2_mixer's own player), or
// an MP3 decoded a little at a time as it plays.
struct SdlSound::Piece {
    uint64_t id = 0;
    Kind kind = Midi;
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_player_t* player = nullptr;
    std::vector<fluid_sfont_t*> sharedFonts;  // lent by Fonts; given back before the synthesizer goes
    std::vector<int16_t> head;                // the synthesizer's first block, rendered while the piece was made ready
    size_t headUsed = 0;                      // samples of it already played
    int blockFrames = 0;                      // frames rendered into the piece's current buffer-long block
    uint32_t startTick = 0;

    // MP3: the decoder, and its output converted to the device's format, handed out in
    // fragments of one device buffer, as SDL2_mixer decodes a file into a sound.
    Mp3File file;
    mpg123_handle* decoder = nullptr;
    SDL_AudioStream* converter = nullptr;
    std::vector<uint8_t> decoded;   // one read from the decoder
    bool decoderDone = false;       // the decoder has reached the end; the converter is flushed
    std::vector<uint8_t> fragment;  // converted samples, one device buffer
    int fragmentFill = 0;
    int fragmentUsed = 0;
    bool lastFragment = false;  // the fragment holds the end of the piece

    ~Piece();
};
