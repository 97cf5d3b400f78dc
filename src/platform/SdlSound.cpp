#include "platform/SdlSound.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <fcntl.h>
#include <fluidsynth.h>
#include <malloc.h>
#include <mpg123.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>

#include "platform/Files.h"
#include "platform/Platform.h"

namespace {

constexpr int EffectChannel = 0;
// A small buffer keeps the music within a few milliseconds of the step clock.
constexpr int AudioFrames = 512;

// Error numbers reported by Mp3Open.
constexpr int Mp3FileNotFound = 1;
constexpr int Mp3CannotDecode = 2;

// The tunes are balanced for the small General MIDI soundfont that the game installs, so
// it is asked for by name first; a system-wide default stands in when it is missing.
constexpr const char* SoundFonts[] = {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/default-GM.sf2",
                                      "/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf3/default-GM.sf3"};

// SDL2_mixer's own MIDI player sets its synthesizer's gain from the music volume, 1.2 at
// full volume; the game's music always plays at full volume.
const float MidiGain = static_cast<float>(MIX_MAX_VOLUME * 1.2 / MIX_MAX_VOLUME);

// The synthesizer renders in blocks of this many frames.
constexpr int SynthBlockFrames = 64;

// How long MusicStartTick waits for the sound device to take the music's first samples.
constexpr auto StartWaitLimit = std::chrono::milliseconds(200);

// Giving a piece's synthesizer its soundfonts back makes fluidsynth look for every
// channel's instrument again, and warn for each that it no longer finds: noise, not news.
thread_local bool givingFontsBack = false;

void LogWarning(int level, const char* message, void* data) {
    if (!givingFontsBack) fluid_default_log_function(level, message, data);
}

// An MP3 as SDL2_mixer recognises one by its first bytes: an ID3v2 tag or an MPEG Layer III
// frame header.
bool LooksLikeMp3(const uint8_t* magic) {
    return std::memcmp(magic, "ID3", 3) == 0 || (magic[0] == 0xFF && (magic[1] & 0xE6) == 0xE2);
}

std::string LowerEnding(const std::string& path) {
    std::string ending = path.size() <= 3 ? path : path.substr(path.size() - 3);
    std::transform(ending.begin(), ending.end(), ending.begin(), [](unsigned char c) { return std::tolower(c); });
    return ending;
}

}  // namespace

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
    bool Open(const std::string& path) {
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        const off_t size = lseek(fd, 0, SEEK_END);
        if (size < 0) return false;
        length = size;
        uint8_t header[10];
        if (length >= 10 && pread(fd, header, 10, 0) == 10 && std::memcmp(header, "ID3", 3) == 0 && header[3] != 0xFF &&
            header[4] != 0xFF && header[6] < 0x80 && header[7] < 0x80 && header[8] < 0x80 && header[9] < 0x80) {
            off_t tag = 10 + ((header[6] << 21) | (header[7] << 14) | (header[8] << 7) | header[9]);
            if (header[5] & 0x10) tag += 10;  // a footer follows
            // Zero padding after the tag belongs to it.
            uint8_t block[65536];
            for (ssize_t got; tag < length && (got = pread(fd, block, sizeof block, tag)) > 0;) {
                const auto zeros = std::find_if(block, block + got, [](uint8_t byte) { return byte != 0; }) - block;
                tag += zeros;
                if (zeros < got) break;
            }
            start = std::min(tag, length);
            length -= start;
        }
        char tail[3];
        if (length >= 128 && pread(fd, tail, 3, start + length - 128) == 3 && std::memcmp(tail, "TAG", 3) == 0)
            length -= 128;
        return true;
    }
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

    ~Piece() {
        if (player) delete_fluid_player(player);
        if (synth) {
            givingFontsBack = true;
            for (fluid_sfont_t* font : sharedFonts) fluid_synth_remove_sfont(synth, font);
            givingFontsBack = false;
            delete_fluid_synth(synth);
        }
        if (settings) delete_fluid_settings(settings);
        if (decoder) {
            mpg123_close(decoder);
            mpg123_delete(decoder);
        }
        if (converter) SDL_FreeAudioStream(converter);
    }
};

SdlSound::SdlSound() {
    // Without a sound device the game still runs, silently.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    Mix_Init(MIX_INIT_MP3);
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, AudioFrames) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    Mix_QuerySpec(&frequency_, &format_, &channels_);
    audio_ = true;
    static std::once_flag mpg123Ready;
    std::call_once(mpg123Ready, [] { mpg123_init(); });
    Mix_AllocateChannels(1);
    Mix_ReserveChannels(1);
    if (!SDL_getenv("SDL_SOUNDFONTS")) {
        for (const char* font : SoundFonts) {
            if (IsRegularFile(font)) {
                Mix_SetSoundFonts(font);
                break;
            }
        }
    }
    retired_.reserve(8);
    scratch_.resize(static_cast<size_t>(AudioFrames) * 2);
    if (channels_ != 2) {
        stereoToDevice_ = std::make_unique<SDL_AudioCVT>();
        SDL_BuildAudioCVT(stereoToDevice_.get(), AUDIO_S16SYS, 2, frequency_, AUDIO_S16SYS,
                          static_cast<Uint8>(channels_), frequency_);
    }
    loader_ = std::thread([this] { Work(); });
    Mix_HookMusic(&SdlSound::MixMusic, this);
}

SdlSound::~SdlSound() {
    if (!audio_) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
        prepared_.generation = 0;
        changed_.notify_all();
    }
    loader_.join();
    Mix_HookMusic(nullptr, nullptr);
    Mix_HaltChannel(-1);
    std::vector<std::unique_ptr<Piece>> pieces;
    {
        std::lock_guard lock(mutex_);
        pieces = std::move(retired_);
        for (auto& piece : playing_) pieces.push_back(std::move(piece));
        for (auto& piece : next_) pieces.push_back(std::move(piece));
    }
    pieces.clear();
    opened_.reset();
    fonts_.reset();
    for (auto& [path, chunk] : effects_) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlSound::MusicPlaying() const {
    if (!audio_) return false;
    std::lock_guard lock(mutex_);
    return playing_[Midi] || playing_[Mp3] || next_[Midi] || next_[Mp3];
}

void SdlSound::PlayEffect(const std::string& path) {
    if (!audio_) return;
    auto it = effects_.find(path);
    if (it == effects_.end()) {
        Mix_Chunk* chunk = IsRegularFile(path) ? Mix_LoadWAV(path.c_str()) : nullptr;
        if (!chunk) return;  // a missing effect stays silent; it is looked for again next time
        it = effects_.emplace(path, chunk).first;
    }
    Mix_HaltChannel(EffectChannel);
    Mix_PlayChannel(EffectChannel, it->second, 0);
}

// --- Music: the game's calls ------------------------------------------------------------

void SdlSound::PlayMidi(const std::string& path) {
    if (!audio_) return;
    {
        std::unique_lock lock(mutex_);
        // A prepared piece starts, or has started, at its own tick; one that could not
        // be made ready gives silence, as a file that will not load.
        if (!path.empty() && TakePrepared(lock, Midi, path) && prepared_.pieceId != 0) return;
        Cancel(Midi);
        awaitedId_ = 0;
    }
    if (path.empty()) return;
    if (std::unique_ptr<Piece> piece = LoadMidi(path)) Start(std::move(piece), SDL_GetTicks());
}

void SdlSound::Mp3Init() {
    mp3Error_ = 0;
}

bool SdlSound::Mp3Open(const std::string& path) {
    if (audio_) {
        std::unique_lock lock(mutex_);
        if (TakePrepared(lock, Mp3, path)) {
            mp3Error_ = prepared_.error;
            if (mp3Error_ == 0) return true;
            Cancel(Mp3);
            return false;
        }
    }
    Mp3Free();
    if (!IsRegularFile(path) || access(path.c_str(), R_OK) != 0) {
        mp3Error_ = Mp3FileNotFound;
        return false;
    }
    if (!audio_) return true;  // no sound device: the song plays silently
    mp3Error_ = 0;
    opened_ = LoadMp3(path, mp3Error_);
    return opened_ != nullptr;
}

void SdlSound::Mp3Play() {
    if (!audio_) return;
    if (opened_) {
        Start(std::move(opened_), SDL_GetTicks());
    } else {
        std::lock_guard lock(mutex_);
        if (prepared_.kind != Mp3 || prepared_.pieceId != awaitedId_) awaitedId_ = 0;
    }
}

void SdlSound::Mp3SetVolume(int left, int right) {
    if (!audio_) return;
    const int level = std::clamp((left + right) / 2, 0, 100);
    std::lock_guard lock(mutex_);
    mp3Volume_ = MIX_MAX_VOLUME * level / 100;
}

void SdlSound::Mp3Stop() {
    if (!audio_) return;
    std::lock_guard lock(mutex_);
    Cancel(Mp3);
}

void SdlSound::Mp3Free() {
    Mp3Stop();
    opened_.reset();
}

void SdlSound::PrepareMusic(const std::string& path, uint32_t startTick) {
    if (!audio_) return;
    const std::string ending = LowerEnding(path);
    if (ending != "mid" && ending != "mp3") return;
    const Kind kind = ending == "mid" ? Midi : Mp3;
    {
        std::lock_guard lock(mutex_);
        if (!prepared_.taken) Cancel(prepared_.kind);
        prepared_ = Prepared{++generation_, path, kind};
        prepared_.taken = false;
        jobs_.clear();
        if (kind == Midi) {
            jobs_.push_back({prepared_.generation, path, kind, startTick});
            changed_.notify_all();
            return;
        }
    }
    // An MP3 is opened here, on the caller's thread (a few milliseconds, whatever its
    // length: only its first fragment is decoded), so that Mp3Open can tell at once whether
    // it plays.
    int error = 0;
    std::unique_ptr<Piece> piece = LoadMp3(path, error);
    std::lock_guard lock(mutex_);
    Ready(prepared_.generation, std::move(piece), error, startTick);
}

uint32_t SdlSound::MusicStartTick() {
    if (!audio_) return SDL_GetTicks();
    std::unique_lock lock(mutex_);
    if (awaitedId_ == 0) return SDL_GetTicks();
    // Waits for the piece's start, or a little past its tick when it is due later.
    const auto waiting = [this]() -> const Piece* {
        for (const auto& piece : next_)
            if (piece && piece->id == awaitedId_) return piece.get();
        return nullptr;
    };
    auto deadline = std::chrono::steady_clock::now() + StartWaitLimit;
    if (const Piece* piece = waiting()) {
        const int32_t due = TickDiff(piece->startTick, SDL_GetTicks());
        if (due > 0) deadline += std::chrono::milliseconds(due);
    }
    changed_.wait_until(lock, deadline, [&] { return awaitedStarted_ || !waiting(); });
    const uint32_t tick = awaitedStarted_ ? awaitedTick_ : SDL_GetTicks();
    awaitedId_ = 0;
    awaitedStarted_ = false;
    return tick;
}

// --- Music: bookkeeping (mutex_ held) --------------------------------------------------

// Whether the latest PrepareMusic was for this file and is not taken yet: waits until it
// is ready, takes it, and has MusicStartTick tell its start.
bool SdlSound::TakePrepared(std::unique_lock<std::mutex>& lock, Kind kind, const std::string& path) {
    if (prepared_.taken || prepared_.kind != kind || prepared_.path != path) return false;
    changed_.wait(lock, [this] { return prepared_.done; });
    prepared_.taken = true;
    awaitedId_ = prepared_.pieceId;  // 0 when nothing could be made ready: nothing starts
    if (awaitedId_ == 0) return true;
    awaitedStarted_ = lastStartedId_ == awaitedId_;
    awaitedTick_ = lastStartedTick_;
    return true;
}

// Stops the music of this kind, and what was made ready of it.
void SdlSound::Cancel(Kind kind) {
    Retire(playing_[kind]);
    Retire(next_[kind]);
    if (!prepared_.taken && prepared_.kind == kind) {
        prepared_.taken = true;
        prepared_.generation = 0;
        jobs_.clear();
    }
}

// The prepared piece is ready (or could not be made ready): it starts at its tick.
void SdlSound::Ready(uint64_t generation, std::unique_ptr<Piece> piece, int error, uint32_t startTick) {
    if (generation != prepared_.generation) {
        Retire(piece);
        return;
    }
    prepared_.done = true;
    prepared_.error = error;
    if (piece) {
        piece->id = ++nextPieceId_;
        piece->startTick = startTick;
        prepared_.pieceId = piece->id;
        const Kind kind = piece->kind;
        Retire(next_[kind]);
        next_[kind] = std::move(piece);
    }
    changed_.notify_all();
}

// Hands a piece to the loader thread, which frees it away from the mixer's thread.
void SdlSound::Retire(std::unique_ptr<Piece>& piece) {
    if (!piece) return;
    retired_.push_back(std::move(piece));
    changed_.notify_all();
}

void SdlSound::Start(std::unique_ptr<Piece> piece, uint32_t startTick) {
    std::lock_guard lock(mutex_);
    piece->id = ++nextPieceId_;
    piece->startTick = startTick;
    awaitedId_ = piece->id;
    awaitedStarted_ = false;
    const Kind kind = piece->kind;
    Retire(next_[kind]);
    next_[kind] = std::move(piece);
}

// --- Music: loading (loader thread, or the caller's) -----------------------------------

// Reads the soundfonts that SDL2_mixer would use, in its order, once.
bool SdlSound::LoadSoundFonts() {
    std::lock_guard lock(fontMutex_);
    if (fontsLoaded_) return fonts_ != nullptr;
    fontsLoaded_ = true;
    fluid_set_log_function(FLUID_WARN, &LogWarning, nullptr);
    auto fonts = std::make_unique<Fonts>();
    fonts->settings = new_fluid_settings();
    if (!fonts->settings) return false;
    fluid_settings_setnum(fonts->settings, "synth.sample-rate", frequency_);
    fluid_settings_setint(fonts->settings, "synth.polyphony", 1);
    fonts->synth = new_fluid_synth(fonts->settings);
    if (!fonts->synth) return false;
    Mix_EachSoundFont(
        [](const char* path, void* synth) {
            fluid_synth_sfload(static_cast<fluid_synth_t*>(synth), path, 1);
            return 1;
        },
        fonts->synth);
    if (fluid_synth_sfcount(fonts->synth) == 0) return false;
    fonts_ = std::move(fonts);
    return true;
}

// A synthesizer set up as SDL2_mixer's own MIDI player sets one up (its sample rate, every
// other setting at fluidsynth's default, the soundfonts in the same order, the gain of
// full volume), playing the file once.
std::unique_ptr<SdlSound::Piece> SdlSound::LoadMidi(const std::string& path) {
    // The synthesizer's player keeps every event of the file in memory while it plays
    // (about 18 bytes for each byte of a dense file), so a file larger than any real song's
    // is not played rather than taking gigabytes.
    const std::optional<FileHead> file = ReadFileHead(path, MaxMidiBytes);
    if (!file) return nullptr;
    if (file->cut) {
        std::fprintf(stderr, "%s: not played: a MIDI file of more than %zu MiB\n", path.c_str(), MaxMidiBytes >> 20);
        return nullptr;
    }
    const std::string& data = file->bytes;
    if (data.size() < 4 || std::memcmp(data.data(), "MThd", 4) != 0) return nullptr;
    if (!LoadSoundFonts()) return nullptr;

    auto piece = std::make_unique<Piece>();
    piece->kind = Midi;
    piece->settings = new_fluid_settings();
    if (!piece->settings) return nullptr;
    fluid_settings_setnum(piece->settings, "synth.sample-rate", frequency_);
    piece->synth = new_fluid_synth(piece->settings);
    if (!piece->synth) return nullptr;
    for (int i = fluid_synth_sfcount(fonts_->synth) - 1; i >= 0; --i) {
        fluid_sfont_t* font = fluid_synth_get_sfont(fonts_->synth, static_cast<unsigned>(i));
        if (fluid_synth_add_sfont(piece->synth, font) != FLUID_FAILED) piece->sharedFonts.push_back(font);
    }
    fluid_synth_program_reset(piece->synth);
    piece->player = new_fluid_player(piece->synth);
    if (!piece->player || fluid_player_add_mem(piece->player, data.data(), data.size()) != FLUID_OK) return nullptr;
    fluid_synth_set_gain(piece->synth, MidiGain);
    fluid_player_set_loop(piece->player, 1);
    fluid_player_play(piece->player);
    // The player reads the whole file into its lists of events when the synthesizer renders
    // its first block: that block is rendered here and kept for the mixer, so that a long
    // file is read away from the mixer's thread, neither stalling the sound nor making the
    // music start late.
    piece->head.resize(SynthBlockFrames * 2);
    fluid_synth_write_s16(piece->synth, SynthBlockFrames, piece->head.data(), 0, 2, piece->head.data(), 1, 2);
    return piece;
}

std::unique_ptr<SdlSound::Piece> SdlSound::LoadMp3(const std::string& path, int& error) {
    if (!IsRegularFile(path) || access(path.c_str(), R_OK) != 0) {
        error = Mp3FileNotFound;
        return nullptr;
    }
    // The decoder is set up as SDL2_mixer sets it up when it decodes an MP3 into a sound
    // (any rate, mono or stereo, any sample format, converted to the device's by an SDL
    // audio stream), so that the samples are the same; only one fragment is decoded ahead.
    error = Mp3CannotDecode;
    auto piece = std::make_unique<Piece>();
    piece->kind = Mp3;
    uint8_t magic[4];
    if (!piece->file.Open(path) || pread(piece->file.fd, magic, 4, 0) != 4 || !LooksLikeMp3(magic)) return nullptr;
    int result = MPG123_OK;
    piece->decoder = mpg123_new(nullptr, &result);
    if (!piece->decoder || result != MPG123_OK) return nullptr;
    if (mpg123_replace_reader_handle(piece->decoder, &Mp3File::Read, &Mp3File::Seek, &Mp3File::Cleanup) != MPG123_OK ||
        mpg123_format_none(piece->decoder) != MPG123_OK)
        return nullptr;
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(piece->decoder, rates[i], MPG123_MONO | MPG123_STEREO,
                      MPG123_ENC_SIGNED_8 | MPG123_ENC_UNSIGNED_8 | MPG123_ENC_SIGNED_16 | MPG123_ENC_UNSIGNED_16 |
                          MPG123_ENC_SIGNED_32 | MPG123_ENC_FLOAT_32);
    if (mpg123_open_handle(piece->decoder, &piece->file) != MPG123_OK || !NewConverter(*piece) ||
        mpg123_seek(piece->decoder, 0, SEEK_SET) < 0)
        return nullptr;
    piece->decoded.resize(static_cast<size_t>(AudioFrames) * 4);
    piece->fragment.resize(static_cast<size_t>(AudioFrames) * 2 * static_cast<size_t>(channels_));
    FillFragment(*piece);
    error = 0;
    return piece;
}

// A converter from the decoder's current output format to the device's.
bool SdlSound::NewConverter(Piece& piece) {
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(piece.decoder, &rate, &channels, &encoding) != MPG123_OK) return false;
    SDL_AudioFormat format = 0;
    switch (encoding) {
        case MPG123_ENC_SIGNED_8: format = AUDIO_S8; break;
        case MPG123_ENC_UNSIGNED_8: format = AUDIO_U8; break;
        case MPG123_ENC_SIGNED_16: format = AUDIO_S16SYS; break;
        case MPG123_ENC_UNSIGNED_16: format = AUDIO_U16SYS; break;
        case MPG123_ENC_SIGNED_32: format = AUDIO_S32SYS; break;
        case MPG123_ENC_FLOAT_32: format = AUDIO_F32SYS; break;
        default: return false;
    }
    if (piece.converter) SDL_FreeAudioStream(piece.converter);
    piece.converter = SDL_NewAudioStream(format, static_cast<Uint8>(channels), static_cast<int>(rate), format_,
                                         static_cast<Uint8>(channels_), frequency_);
    return piece.converter != nullptr;
}

// Takes converted samples, or decodes one more read into the converter (then 0): the
// decoding step of SDL2_mixer's MP3 player, done the same way so that the same samples come.
int SdlSound::Mp3GetSome(Piece& piece, uint8_t* out, int bytes, bool& done) {
    if (piece.converter) {
        const int got = SDL_AudioStreamGet(piece.converter, out, bytes);
        if (got != 0) return got;
    }
    if (piece.decoderDone) {
        done = true;
        return 0;
    }
    size_t amount = 0;
    switch (mpg123_read(piece.decoder, piece.decoded.data(), piece.decoded.size(), &amount)) {
        case MPG123_OK:
            return SDL_AudioStreamPut(piece.converter, piece.decoded.data(), static_cast<int>(amount)) < 0 ? -1 : 0;
        case MPG123_NEW_FORMAT: return NewConverter(piece) ? 0 : -1;
        case MPG123_DONE:  // its last read may still bring samples
            if (amount > 0 && SDL_AudioStreamPut(piece.converter, piece.decoded.data(), static_cast<int>(amount)) < 0)
                return -1;
            piece.decoderDone = true;
            SDL_AudioStreamFlush(piece.converter);
            return 0;
        default: return -1;  // a decoding error ends the piece there
    }
}

// Fills the fragment with the next device buffer's worth of samples, as SDL2_mixer fills
// each fragment of a decoded sound: a fragment that is not full is the last, and so is one
// during which the decoder gave nothing ten times in a row.
void SdlSound::FillFragment(Piece& piece) {
    const int size = static_cast<int>(piece.fragment.size());
    uint8_t* out = piece.fragment.data();
    int left = size, idle = 0;
    bool done = false;
    while (left > 0 && !done) {
        const int got = Mp3GetSome(piece, out, left, done);
        if (got < 0) break;
        if (got == 0) {
            if (++idle > 10) done = true;
            continue;
        }
        idle = 0;
        out += got;
        left -= got;
    }
    piece.fragmentFill = size - left;
    piece.fragmentUsed = 0;
    piece.lastFragment = left > 0;
}

// Frees finished pieces, and gives their memory back to the system at once (a long MIDI
// file's events take hundreds of megabytes; the allocator would otherwise keep them for
// later, and the game would stay that large).
void SdlSound::Free(std::vector<std::unique_ptr<Piece>>& pieces) {
    if (pieces.empty()) return;
    pieces.clear();
    malloc_trim(0);
}

// The loader thread: maps ticks onto the performance counter once (for the mixer's thread),
// then makes prepared pieces ready and frees finished ones.
void SdlSound::Work() {
    tickMap_ = MapTicksOntoCounter();
    tickMapped_.store(true, std::memory_order_release);
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !jobs_.empty() || !retired_.empty(); });
        // Whatever is left is freed by the destructor, once the mixer no longer calls in.
        if (stopping_) return;
        // Pieces are freed with the lock released: freeing an MP3 takes the mixer's lock,
        // which the mixer's thread holds while it waits for this one.
        std::vector<std::unique_ptr<Piece>> finished;
        finished.reserve(8);
        finished.swap(retired_);
        if (jobs_.empty()) {
            lock.unlock();
            Free(finished);
            lock.lock();
            continue;
        }
        const Job job = jobs_.front();
        jobs_.pop_front();
        lock.unlock();
        Free(finished);
        int error = 0;
        std::unique_ptr<Piece> piece = job.kind == Midi ? LoadMidi(job.path) : LoadMp3(job.path, error);
        lock.lock();
        if (job.generation != prepared_.generation) {
            lock.unlock();
            piece.reset();
            lock.lock();
            continue;
        }
        Ready(job.generation, std::move(piece), error, job.startTick);
    }
}

TickOnCounter MapTicksOntoCounter() {
    const uint64_t close = SDL_GetPerformanceFrequency() / 20000;  // 50 microseconds
    uint64_t best = UINT64_MAX;
    TickOnCounter map;
    uint64_t before = SDL_GetPerformanceCounter();
    uint32_t tick = SDL_GetTicks();
    for (int changes = 0; changes < 20 && best > close;) {
        const uint64_t start = SDL_GetPerformanceCounter();
        const uint32_t now = SDL_GetTicks();
        const uint64_t end = SDL_GetPerformanceCounter();
        if (now != tick) {
            ++changes;
            // The tick began between the reading before the previous one and this one.
            if (end - before < best) {
                best = end - before;
                map = {now, before + (end - before) / 2};
            }
            tick = now;
        }
        before = start;
    }
    return map;
}

// --- Music: the mixer's thread ----------------------------------------------------------

// How much of the tick `now` has gone by, 0 up to 1 (0 until the ticks are mapped).
double SdlSound::TickFraction(uint32_t now) const {
    if (!tickMapped_.load(std::memory_order_acquire)) return 0;
    const double sinceMap = static_cast<double>(SDL_GetPerformanceCounter() - tickMap_.counter) * 1000.0 /
                            static_cast<double>(SDL_GetPerformanceFrequency());
    return std::clamp(sinceMap - static_cast<double>(TickDiff(now, tickMap_.tick)), 0.0, 0.999);
}

void SdlSound::MixMusic(void* self, uint8_t* stream, int len) {
    static_cast<SdlSound*>(self)->Mix(stream, len);
}

// Fills one buffer for the sound device (already silent): MIDI first, then MP3 mixed
// over it, as SDL2_mixer mixes its music and then its channels. A piece due within this
// buffer starts at its own sample.
void SdlSound::Mix(uint8_t* stream, int len) {
    const uint32_t now = SDL_GetTicks();
    const double fraction = TickFraction(now);
    const int frameBytes = 2 * channels_;
    const int frames = len / frameBytes;
    std::lock_guard lock(mutex_);
    for (const Kind kind : {Midi, Mp3}) {
        int offset = 0;
        if (next_[kind]) {
            // A piece that is due already starts at the next whole tick, so that it sounds
            // from exactly the tick it reports.
            const bool late = TickDiff(next_[kind]->startTick, now) <= 0;
            const uint32_t start = late ? now + (fraction > 0 ? 1 : 0) : next_[kind]->startTick;
            const double dueMs = TickDiff(start, now) - fraction;
            const auto dueFrames = static_cast<int64_t>(std::llround(std::max(dueMs, 0.0) * frequency_ / 1000));
            if (dueFrames < frames) {
                Retire(playing_[kind]);
                playing_[kind] = std::move(next_[kind]);
                Piece& piece = *playing_[kind];
                piece.startTick = start;
                offset = static_cast<int>(dueFrames);
                lastStartedId_ = piece.id;
                lastStartedTick_ = piece.startTick;
                if (piece.id == awaitedId_) {
                    awaitedStarted_ = true;
                    awaitedTick_ = piece.startTick;
                }
                changed_.notify_all();
            }
        }
        Piece* piece = playing_[kind].get();
        if (!piece) continue;
        uint8_t* out = stream + offset * frameBytes;
        const int count = frames - offset;
        if (kind == Midi) {
            // SDL2_mixer renders a piece a whole buffer at a time and stops it after the
            // buffer in which its player stopped; the piece keeps that grid from its own
            // first sample, wherever in a buffer it started, so that it ends as it did.
            for (int done = 0; done < count;) {
                const int n = std::min(count - done, frames - piece->blockFrames);
                RenderMidi(*piece, out + done * frameBytes, n);
                done += n;
                piece->blockFrames += n;
                if (piece->blockFrames < frames) continue;
                piece->blockFrames = 0;
                if (fluid_player_get_status(piece->player) != FLUID_PLAYER_PLAYING) {
                    Retire(playing_[kind]);
                    break;
                }
            }
        } else {
            // The MP3 is decoded as it plays, one fragment at a time.
            for (int bytes = count * frameBytes; bytes > 0;) {
                if (piece->fragmentUsed == piece->fragmentFill) {
                    if (piece->lastFragment) break;
                    FillFragment(*piece);
                    continue;
                }
                const int n = std::min(bytes, piece->fragmentFill - piece->fragmentUsed);
                SDL_MixAudioFormat(out, piece->fragment.data() + piece->fragmentUsed, format_, static_cast<Uint32>(n),
                                   mp3Volume_);
                piece->fragmentUsed += n;
                out += n;
                bytes -= n;
            }
            if (piece->lastFragment && piece->fragmentUsed == piece->fragmentFill) Retire(playing_[kind]);
        }
    }
}

// Writes the synthesizer's next `frames` frames, 16-bit stereo: the block rendered ahead first.
void SdlSound::Synthesize(Piece& piece, int16_t* out, int frames) {
    const size_t ahead = std::min(piece.head.size() - piece.headUsed, static_cast<size_t>(frames) * 2);
    std::memcpy(out, piece.head.data() + piece.headUsed, ahead * sizeof(int16_t));
    piece.headUsed += ahead;
    const int rest = frames - static_cast<int>(ahead / 2);
    if (rest > 0) fluid_synth_write_s16(piece.synth, rest, out + ahead, 0, 2, out + ahead, 1, 2);
}

// Writes `frames` frames of the synthesizer's 16-bit stereo output to the device buffer.
void SdlSound::RenderMidi(Piece& piece, uint8_t* out, int frames) {
    if (!stereoToDevice_) {
        Synthesize(piece, reinterpret_cast<int16_t*>(out), frames);
        return;
    }
    SDL_AudioCVT& cvt = *stereoToDevice_;
    const size_t stereoBytes = static_cast<size_t>(frames) * 4;
    if (scratch_.size() * 2 < stereoBytes * static_cast<size_t>(cvt.len_mult))
        scratch_.resize(stereoBytes * static_cast<size_t>(cvt.len_mult) / 2);
    Synthesize(piece, scratch_.data(), frames);
    cvt.buf = reinterpret_cast<Uint8*>(scratch_.data());
    cvt.len = static_cast<int>(stereoBytes);
    if (SDL_ConvertAudio(&cvt) == 0) std::memcpy(out, cvt.buf, static_cast<size_t>(frames) * 2 * channels_);
}
