#include "sdl/sound/SdlSound.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "files/Files.h"
#include "platform/Platform.h"
#include "sdl/sound/SoundPieces.h"

// The sound device and its clock: opening and closing the device, the effects, and the
// mixer's thread that starts each piece of music at its own sample.

namespace {

constexpr int EffectChannel = 0;

// The tunes are balanced for the small General MIDI soundfont that the game installs, so
// it is asked for by name first; a system-wide default stands in when it is missing.
constexpr const char* SoundFonts[] = {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/default-GM.sf2",
                                      "/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf3/default-GM.sf3"};

}  // namespace

SdlSound::SdlSound() {
    // Without a sound device the game still runs, silently; Failure() tells why.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        const char* named = SDL_getenv("SDL_AUDIODRIVER");
        failure_ = std::string(named && *named ? named : "any") + ": " + SDL_GetError();
        return;
    }
    Mix_Init(MIX_INIT_MP3);
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, AudioFrames) != 0) {
        const char* driver = SDL_GetCurrentAudioDriver();
        failure_ = std::string(driver ? driver : "unknown") + ": " + Mix_GetError();
        Mix_Quit();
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
    // The loader thread maps ticks onto the performance counter once, for the mixer's
    // thread, then makes prepared pieces ready and frees finished ones.
    loader_ = std::thread([this] {
        tickMap_ = MapTicksOntoCounter();
        tickMapped_.store(true, std::memory_order_release);
        Work();
    });
    Mix_HookMusic(&SdlSound::MixMusic, this);
}

SdlSound::~SdlSound() {
    if (!audio_) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
        prepared_.generation = 0;
        preparedStems_.generation = 0;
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
    for (int kind = 0; kind < Kinds; ++kind)
        if (playing_[kind] || next_[kind]) return true;
    return false;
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
// over it, as SDL2_mixer mixes its music and then its channels, then an own song's stems. A
// piece due within this buffer starts at its own sample.
void SdlSound::Mix(uint8_t* stream, int len) {
    const uint32_t now = SDL_GetTicks();
    const double fraction = TickFraction(now);
    const int frameBytes = 2 * channels_;
    const int frames = len / frameBytes;
    std::lock_guard lock(mutex_);
    for (const Kind kind : {Midi, Mp3, Stems}) {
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
        if (kind == Stems) {
            if (!MixStems(*piece, out, count)) Retire(playing_[kind]);
        } else if (kind == Midi) {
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
                if (piece->MidiFinished()) {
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
