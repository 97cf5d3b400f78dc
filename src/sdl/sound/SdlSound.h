// Room sdl/sound/: the game's sound on SDL2_mixer, fluidsynth, mpg123, libvorbisfile and
// libopusfile. The device and its clock (SoundDevice.cpp) sit on top of the game's music
// calls and the preparation thread (MusicPreparation.cpp), which use the MIDI pieces
// (MidiPiece.cpp), the MP3 stream (Mp3Stream.cpp) and an own song's stems mixed together
// (Stems.cpp, over the decoders of StemDecoders.h), all sharing SoundPieces.h. It uses
// platform/ and files/; sdl/ and the tools that render the game's own sound take it.
//
// Sound through SDL2_mixer: the three effects, MIDI music, MP3 music and an own song's
// stems (Ogg Vorbis, Opus or MP3 files played together). SdlPlatform
// plays the game's sound through one of these; tools that need the game's own sound
// path (rendering a tune exactly as the player hears it) use it on its own.
//
// Music is fed to the mixer through its music hook: a MIDI piece is rendered by its own
// fluidsynth synthesizer, set up exactly as SDL2_mixer's own MIDI player sets one up (same
// soundfonts, sample rate, gain and defaults, so it sounds the same to the sample), but
// with the soundfonts read once per run instead of once per piece; an MP3 piece is decoded
// a little at a time as it plays (by the decoder SDL2_mixer uses, set up the same way, so
// its length costs neither time nor memory). A piece is freed, and its memory given back
// to the system, as soon as it ends, is stopped or is replaced. A piece can be made ready
// in the background and start by itself at a given tick, to the sample. An own song's stems
// are one piece: each decoded a little at a time as it plays, resampled to the device's
// rate, and added up with headroom (see MixedStemSample).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Platform.h"

struct Mix_Chunk;
struct SDL_AudioCVT;

// The largest MIDI file played. A song's MIDI is a few tens of KiB, the longest real pieces
// a MiB or two. A dense file of this size holds about 75 MiB of events while it plays,
// and reading or freeing them takes a tenth of a second or so: the window's close box,
// which waits for that, is never kept waiting long.
inline constexpr size_t MaxMidiBytes = size_t{4} << 20;

// The most stems that play together: a song folder names at most a dozen.
inline constexpr size_t MaxStems = 16;

// Above this level the sum of several stems is bent smoothly towards full scale instead of
// being cut off there: stems cut from one master add up to its level and often beyond, and
// a plain sum would clip hard on every loud beat.
inline constexpr float StemKnee = 0.75f;
// One sample of the stems' sum (1.0 full scale) as it is played: with several stems, above
// StemKnee it follows StemKnee + (1 - StemKnee) * tanh((|x| - StemKnee) / (1 - StemKnee)),
// which leaves the slope unbroken at the knee and stays below full scale up to a sum of twice
// full scale (16 bits reach it only beyond); a lone stem plays as it is. Then the volume
// (0..1), and to 16 bits, rounded, within range.
int16_t MixedStemSample(float sum, bool severalStems, float volume);

// SDL's tick count and its performance counter read the same monotonic clock: the counter
// value at which one tick began places any moment within its tick.
struct TickOnCounter {
    uint32_t tick = 0;
    uint64_t counter = 0;  // SDL's performance counter as `tick` began
};
// Found by watching the tick change between two close readings of the counter (a reading
// interrupted by the scheduler is not trusted); takes a few milliseconds at most.
TickOnCounter MapTicksOntoCounter();

class SdlSound {
public:
    // Opens the sound device. Without one the game still runs, silently (Available()
    // is then false and every call does nothing).
    SdlSound();
    ~SdlSound();
    SdlSound(const SdlSound&) = delete;
    SdlSound& operator=(const SdlSound&) = delete;

    bool Available() const { return audio_; }
    // Why the sound device could not be opened, as "driver: SDL's reason" ("any" when no
    // driver could even start); empty when it opened.
    const std::string& Failure() const { return failure_; }
    // True while MIDI or MP3 music is playing, or started and about to sound.
    bool MusicPlaying() const;

    void PlayEffect(const std::string& path);
    // Stops and closes any MIDI piece; with a path, plays that file from its start. A
    // piece made ready by PrepareMusic for this file is kept as it is (it starts, or has
    // started, at its own tick).
    void PlayMidi(const std::string& path);
    void Mp3Init();
    // Opens an MP3 file and decodes its start; false (with Mp3LastError) when it cannot. A
    // piece made ready by PrepareMusic for this file is taken as it is.
    bool Mp3Open(const std::string& path);
    int Mp3LastError() const { return mp3Error_; }
    void Mp3Play();
    void Mp3SetVolume(int left, int right);
    void Mp3Stop();
    void Mp3Free();

    // Opens this MIDI or MP3 file and makes its start ready (by its name's ending; MIDI in
    // the background, MP3 before it returns) and starts it by itself at `startTick` (SDL's
    // tick count), to the sample: the earlier
    // piece of its kind plays on until then. PlayMidi or Mp3Open and Mp3Play for the same
    // file then find it ready; an MP3 that cannot be opened starts nothing and reports
    // its error from Mp3Open.
    void PrepareMusic(const std::string& path, uint32_t startTick);
    // The tick at which the music started by the latest PlayMidi or Mp3Play handed its
    // first samples to the sound device, waiting (a few buffers at most) until it has.
    // Each start is told once; after that, or without music, it is the current tick.
    uint32_t MusicStartTick();

    // An own song's stems (see Platform): opened and their start decoded by the loader
    // thread, started together by the mixer at `startTick`, on the first sample of each.
    void PrepareStems(const std::vector<std::string>& paths, uint32_t startTick);
    StemsReport StemsReady();
    void StemsSetVolume(int percent);
    void StemsStop();

private:
    struct Piece;
    struct Mp3File;
    struct StemGroup;
    enum Kind { Midi = 0, Mp3 = 1, Stems = 2 };
    static constexpr int Kinds = 3;
    struct Job {
        uint64_t generation;
        std::string path;
        Kind kind;
        uint32_t startTick;
        std::vector<std::string> paths;  // the stems
    };
    // What became of the latest PrepareMusic.
    struct Prepared {
        uint64_t generation = 0;
        std::string path;
        Kind kind = Midi;
        bool done = false;
        bool taken = true;  // PlayMidi or Mp3Open has taken it (or nothing was prepared)
        int error = 0;
        uint64_t pieceId = 0;
    };
    // What became of the latest PrepareStems.
    struct PreparedStems {
        uint64_t generation = 0;
        bool done = false;
        bool taken = true;  // StemsReady has told it (or nothing was prepared)
        uint64_t pieceId = 0;
        std::vector<std::string> paths;
        StemsReport report;
    };

    static void MixMusic(void* self, uint8_t* stream, int len);
    double TickFraction(uint32_t now) const;
    void Mix(uint8_t* stream, int len);
    void Work();
    static void Free(std::vector<std::unique_ptr<Piece>>& pieces);
    std::unique_ptr<Piece> LoadMidi(const std::string& path);
    std::unique_ptr<Piece> LoadMp3(const std::string& path, int& error);
    bool NewConverter(Piece& piece);
    int Mp3GetSome(Piece& piece, uint8_t* out, int bytes, bool& done);
    void FillFragment(Piece& piece);
    static void Synthesize(Piece& piece, int16_t* out, int frames);
    bool LoadSoundFonts();
    void RenderMidi(Piece& piece, uint8_t* out, int frames);
    void Start(std::unique_ptr<Piece> piece, uint32_t startTick);
    void Ready(uint64_t generation, std::unique_ptr<Piece> piece, int error, uint32_t startTick);
    void Retire(std::unique_ptr<Piece>& piece);
    void Cancel(Kind kind);
    void DropJobs(bool stems);
    std::unique_ptr<Piece> LoadStems(const std::vector<std::string>& paths, StemsReport& report);
    bool MixStems(Piece& piece, uint8_t* out, int frames);
    void StemsLoaded(std::unique_ptr<Piece> piece, StemsReport report, uint32_t startTick);
    bool TakePrepared(std::unique_lock<std::mutex>& lock, Kind kind, const std::string& path);

    bool audio_ = false;
    std::string failure_;
    int frequency_ = 44100;
    int channels_ = 2;
    uint16_t format_ = 0;
    std::map<std::string, Mix_Chunk*> effects_;
    int mp3Error_ = 0;
    std::unique_ptr<Piece> opened_;  // an MP3 opened by Mp3Open, not yet played

    // The soundfonts, read once; every MIDI piece's synthesizer shares them.
    std::mutex fontMutex_;
    bool fontsLoaded_ = false;
    struct Fonts;
    std::unique_ptr<Fonts> fonts_;

    // Shared with the mixer's thread and the loader thread.
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::unique_ptr<Piece> playing_[Kinds];        // the piece of each kind that sounds
    std::unique_ptr<Piece> next_[Kinds];           // the piece of each kind that starts at its tick
    std::vector<std::unique_ptr<Piece>> retired_;  // to be freed by the loader thread
    std::deque<Job> jobs_;
    Prepared prepared_;
    PreparedStems preparedStems_;
    uint64_t generation_ = 0;
    uint64_t nextPieceId_ = 0;
    uint64_t awaitedId_ = 0;  // the piece whose start MusicStartTick tells
    bool awaitedStarted_ = false;
    uint32_t awaitedTick_ = 0;
    uint64_t lastStartedId_ = 0;  // the piece that started last, and when
    uint32_t lastStartedTick_ = 0;
    int mp3Volume_ = 128;
    float stemsVolume_ = 1;
    bool stopping_ = false;
    std::atomic<bool> tickMapped_{false};  // set once by the loader thread
    TickOnCounter tickMap_;
    std::vector<int16_t> scratch_;                  // synthesizer output for a device that is not stereo
    std::unique_ptr<SDL_AudioCVT> stereoToDevice_;  // only then
    std::thread loader_;
};
