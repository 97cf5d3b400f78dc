#include <SDL2/SDL_mixer.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <mutex>

#include "files/Files.h"
#include "platform/Platform.h"
#include "sdl/sound/SdlSound.h"
#include "sdl/sound/SoundPieces.h"

// The game's music calls, the preparation thread and the music's bookkeeping: a piece made ready in the background
// and handed to the mixer to start at its tick, the start each piece reports, and the
// freeing of finished pieces away from the mixer's thread.

namespace {

// How long MusicStartTick waits for the sound device to take the music's first samples.
constexpr auto StartWaitLimit = std::chrono::milliseconds(200);
// How long the game's calls wait for a piece still being made ready: longer than any
// song's MIDI takes, and short enough that the window never goes unanswered.
constexpr auto PreparedWaitLimit = std::chrono::milliseconds(200);

std::string LowerEnding(const std::string& path) {
    std::string ending = path.size() <= 3 ? path : path.substr(path.size() - 3);
    std::transform(ending.begin(), ending.end(), ending.begin(), [](unsigned char c) { return std::tolower(c); });
    return ending;
}

}  // namespace

// The game's music calls. A piece made ready ahead by PrepareMusic is taken as it is.

void SdlSound::PlayMidi(const std::string& path) {
    if (!audio_) return;
    {
        std::unique_lock lock(mutex_);
        // A prepared piece starts, or has started, at its own tick (or, when it is still
        // being made ready, as soon as it is ready); one that could not be made ready
        // gives silence, as a file that will not load.
        const bool prepared = !path.empty() && TakePrepared(lock, Midi, path);
        if (prepared && prepared_.pieceId != 0) return;
        Cancel(Midi);
        awaitedId_ = 0;
        if (prepared) return;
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
        prepared_.pieceId = ++nextPieceId_;  // the piece's, once it is ready
        DropJobs(false);
        if (kind == Midi) {
            jobs_.push_back({prepared_.generation, path, kind, startTick, {}});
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

// Bookkeeping, with mutex_ held.

// Whether the latest PrepareMusic was for this file and is not taken yet: waits a moment
// at most until it is ready, takes it, and has MusicStartTick tell its start. A piece
// that takes longer to make ready (a file of millions of events) is not waited for: it
// starts by itself once it is ready, late, and MusicStartTick tells the current tick.
bool SdlSound::TakePrepared(std::unique_lock<std::mutex>& lock, Kind kind, const std::string& path) {
    if (prepared_.taken || prepared_.kind != kind || prepared_.path != path) return false;
    changed_.wait_for(lock, PreparedWaitLimit, [this] { return prepared_.done; });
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
    if (kind == Stems) {
        if (!preparedStems_.taken || !preparedStems_.done) {
            preparedStems_.taken = true;
            preparedStems_.generation = 0;
            DropJobs(true);
        }
        return;
    }
    if (prepared_.kind == kind && (!prepared_.taken || !prepared_.done)) {
        prepared_.taken = true;
        prepared_.generation = 0;
        DropJobs(false);
    }
}

// Forgets the waiting jobs of the stems, or of the other music.
void SdlSound::DropJobs(bool stems) {
    std::erase_if(jobs_, [stems](const Job& job) { return (job.kind == Stems) == stems; });
}

// The prepared piece is ready (or could not be made ready): it starts at its tick.
void SdlSound::Ready(uint64_t generation, std::unique_ptr<Piece> piece, int error, uint32_t startTick) {
    if (generation != prepared_.generation) {
        Retire(piece);
        return;
    }
    prepared_.done = true;
    prepared_.error = error;
    if (!piece) prepared_.pieceId = 0;
    if (piece) {
        piece->id = prepared_.pieceId;
        piece->startTick = startTick;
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

// Frees finished pieces, and gives their memory back to the system at once (a long MIDI
// file's events take hundreds of megabytes; the allocator would otherwise keep them for
// later, and the game would stay that large).
void SdlSound::Free(std::vector<std::unique_ptr<Piece>>& pieces) {
    if (pieces.empty()) return;
    pieces.clear();
    malloc_trim(0);
}

// The loader thread: makes prepared pieces ready and frees finished ones.
void SdlSound::Work() {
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
        StemsReport report;
        std::unique_ptr<Piece> piece = job.kind == Stems  ? LoadStems(job.paths, report)
                                       : job.kind == Midi ? LoadMidi(job.path)
                                                          : LoadMp3(job.path, error);
        lock.lock();
        if (job.kind == Stems && job.generation == preparedStems_.generation) {
            StemsLoaded(std::move(piece), std::move(report), job.startTick);
            continue;
        }
        if (job.generation != prepared_.generation) {
            lock.unlock();
            piece.reset();
            lock.lock();
            continue;
        }
        Ready(job.generation, std::move(piece), error, job.startTick);
    }
}
