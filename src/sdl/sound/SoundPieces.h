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
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "sdl/sound/SdlSound.h"
#include "sdl/sound/StemDecoders.h"
#include "sdl/sound/StemResampler.h"

// A small buffer keeps the music within a few milliseconds of the step clock.
inline constexpr int AudioFrames = 512;

// Error numbers reported by Mp3Open.
inline constexpr int Mp3FileNotFound = 1;
inline constexpr int Mp3CannotDecode = 2;

// The synthesizer renders in blocks of this many frames.
inline constexpr int SynthBlockFrames = 64;

// The most MIDI events one synthesizer block takes. A song's densest moment (every
// channel's settings at its start, a chord on every channel) is well within it; a file
// with thousands of events at one instant has them handed over this many at a time, so
// that no block costs the mixer more than this, and the synthesizer's queue of voice
// changes (about a hundred for each note) never overflows.
inline constexpr int MaxEventsPerBlock = 64;

// Has fluidsynth's messages written as usual, but each at most once per piece (a file
// can make it say the same thing millions of times), and none while a piece's
// synthesizer hands its soundfonts back (see ~Piece).
void FilterSynthMessages();
// A new piece: its messages are written once again.
void NewPieceForSynthMessages();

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

    // The decoder reads a byte at a time while it looks for a frame: it is served from a
    // block read ahead, not with a system call for every byte.
    std::vector<uint8_t> ahead;
    off_t aheadStart = 0;

    static mpg123_ssize_t Read(void* self, void* out, size_t bytes) {
        auto& file = *static_cast<Mp3File*>(self);
        bytes = std::min(bytes, static_cast<size_t>(file.length - file.position));
        const auto aheadEnd = file.aheadStart + static_cast<off_t>(file.ahead.size());
        if (file.position < file.aheadStart || file.position >= aheadEnd) {
            file.ahead.resize(std::min<size_t>(size_t{65536}, static_cast<size_t>(file.length - file.position)));
            ssize_t got;
            do got = pread(file.fd, file.ahead.data(), file.ahead.size(), file.start + file.position);
            while (got < 0 && errno == EINTR);
            file.ahead.resize(got > 0 ? static_cast<size_t>(got) : 0);
            file.aheadStart = file.position;
            if (got < 0) return got;
        }
        const size_t offset = static_cast<size_t>(file.position - file.aheadStart);
        bytes = std::min(bytes, file.ahead.size() - offset);
        if (bytes > 0) std::memcpy(out, file.ahead.data() + offset, bytes);
        file.position += static_cast<off_t>(bytes);
        return static_cast<mpg123_ssize_t>(bytes);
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

// An own song's stems as the mixer plays them: each decoded a little at a time and converted
// to the device's rate and channels (as floats), then added up.
struct SdlSound::StemGroup {
    struct Stem {
        std::unique_ptr<StemDecoder> decoder;
        std::unique_ptr<StemResampler> converter;
        long rate = 0;  // the converter's input
        int channels = 0;
        std::vector<float> carry;  // the end of the previous converter, after a change of format
        size_t carryUsed = 0;
        bool decoderDone = false;  // the decoder has ended; so has the converter's input
        bool ended = false;        // and everything converted has been played
    };
    std::vector<std::unique_ptr<Stem>> stems;
    int deviceRate = 0;
    int deviceChannels = 0;
    bool several = false;        // more than one stem plays: their sum is given headroom
    std::vector<float> decoded;  // one read of a decoder
    std::vector<float> sum;      // one device buffer of all the stems added up
    std::vector<float> one;      // one stem's converted samples
    std::vector<int16_t> mixed;  // the sum as it is played

    // Decodes one more read of the stem into its converter; false once its decoder has
    // ended (the converter is then flushed).
    bool Feed(Stem& stem);
    // Takes up to `samples` converted samples of the stem, decoding as it needs; fewer
    // only at the stem's end.
    size_t Take(Stem& stem, float* out, size_t samples);

private:
    void NewConverter(Stem& stem);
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

    // The player's MIDI events beyond a synthesizer block's share, waiting in order for
    // the blocks after (see MaxEventsPerBlock).
    struct HeldEvent {
        uint8_t type;
        uint8_t channel;
        uint8_t value;    // the second data byte
        uint16_t number;  // the first data byte, or a pitch bend's 14 bits
    };
    std::deque<HeldEvent> held;
    int blockShare = 0;                     // events the current synthesizer block may still take
    int synthPhase = 0;                     // frames of the current synthesizer block already rendered
    fluid_midi_event_t* carrier = nullptr;  // hands held events to the synthesizer

    // Renders the synthesizer's next frames (16-bit stereo), starting each of its blocks
    // with the events it may take.
    void RenderSynth(int16_t* out, int frames);
    // Whether the player has nothing more to hand over.
    bool MidiFinished() const { return fluid_player_get_status(player) != FLUID_PLAYER_PLAYING && held.empty(); }
    // The player's playback callback.
    static int TakeEvent(void* self, fluid_midi_event_t* event);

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

    // An own song's stems.
    std::unique_ptr<StemGroup> stems;

    ~Piece();
};
