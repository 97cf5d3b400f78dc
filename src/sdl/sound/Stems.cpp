#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

#include "sdl/sound/SdlSound.h"
#include "sdl/sound/SoundPieces.h"

// An own song's stems: the game's calls, the opening of the files on the loader thread, and
// the mixing of their samples, all started together on the mixer's thread at their tick.

namespace {

// How long StemsReady waits for stems still being opened. Opening reads a few headers, done
// long before the ready wait ends; only a machine far too busy takes this long.
constexpr auto StemsWaitLimit = std::chrono::seconds(3);

std::string TooManyStems() {
    return "the song has more than " + std::to_string(MaxStems) + " stems; this one is left out";
}
constexpr const char* NothingDecoded = "no sound could be decoded from its start";

}  // namespace

int16_t MixedStemSample(float sum, bool severalStems, float volume) {
    float x = std::isnan(sum) ? 0.0f : sum;
    if (severalStems) {
        const float level = std::fabs(x);
        if (level > StemKnee)
            x = std::copysign(StemKnee + (1 - StemKnee) * std::tanh((level - StemKnee) / (1 - StemKnee)), x);
    }
    return static_cast<int16_t>(std::lrint(std::clamp(x * volume * 32767.0f, -32768.0f, 32767.0f)));
}

// The game's calls.

void SdlSound::PrepareStems(const std::vector<std::string>& paths, uint32_t startTick) {
    if (!audio_) {
        // No sound device: the files are opened all the same, so that the report tells
        // which would play; the song then plays silently.
        StemsReport report;
        std::vector<float> samples(static_cast<size_t>(AudioFrames) * 2);
        for (size_t i = 0; i < paths.size(); ++i) {
            std::string reason = i >= MaxStems ? TooManyStems() : "";
            if (reason.empty()) {
                const std::unique_ptr<StemDecoder> decoder = OpenStem(paths[i], reason);
                if (decoder && decoder->Read(samples.data(), AudioFrames) <= 0) reason = NothingDecoded;
            }
            if (reason.empty())
                ++report.playing;
            else
                report.problems.push_back({paths[i], reason});
        }
        std::lock_guard lock(mutex_);
        preparedStems_ = PreparedStems{0, true, false, 0, paths, std::move(report)};
        return;
    }
    std::lock_guard lock(mutex_);
    // Stems made ready earlier and not started yet give way; those playing play on until
    // these start.
    if (!preparedStems_.taken || !preparedStems_.done) {
        Retire(next_[Stems]);
        DropJobs(true);
    }
    preparedStems_ = PreparedStems{++generation_, false, false, ++nextPieceId_, paths, {}};
    jobs_.push_back({preparedStems_.generation, "", Stems, startTick, paths});
    changed_.notify_all();
}

StemsReport SdlSound::StemsReady() {
    std::unique_lock lock(mutex_);
    if (preparedStems_.taken) return {};
    preparedStems_.taken = true;
    if (!changed_.wait_for(lock, StemsWaitLimit, [this] { return preparedStems_.done; })) {
        Cancel(Stems);
        StemsReport report;
        for (const std::string& path : preparedStems_.paths)
            report.problems.push_back({path, "it could not be opened in time (the machine is too busy)"});
        return report;
    }
    if (audio_) {
        // MusicStartTick tells when they start, or started.
        awaitedId_ = preparedStems_.pieceId;
        awaitedStarted_ = awaitedId_ != 0 && lastStartedId_ == awaitedId_;
        awaitedTick_ = lastStartedTick_;
    }
    return preparedStems_.report;
}

void SdlSound::StemsSetVolume(int percent) {
    if (!audio_) return;
    std::lock_guard lock(mutex_);
    stemsVolume_ = static_cast<float>(std::clamp(percent, 0, 100)) / 100.0f;
}

void SdlSound::StemsStop() {
    if (!audio_) return;
    std::lock_guard lock(mutex_);
    Cancel(Stems);
}

// On the loader thread: opens every stem and decodes its start (so that a file whose audio
// does not decode is told of now, and the mixer's first buffer costs no more than any other).
std::unique_ptr<SdlSound::Piece> SdlSound::LoadStems(const std::vector<std::string>& paths, StemsReport& report) {
    auto group = std::make_unique<StemGroup>();
    group->deviceRate = frequency_;
    group->deviceChannels = channels_;
    const size_t bufferSamples = static_cast<size_t>(AudioFrames) * static_cast<size_t>(channels_);
    group->decoded.resize(static_cast<size_t>(AudioFrames) * 2);
    group->one.resize(bufferSamples);
    for (size_t i = 0; i < paths.size(); ++i) {
        std::string reason = i >= MaxStems ? TooManyStems() : "";
        if (reason.empty()) {
            auto stem = std::make_unique<StemGroup::Stem>();
            stem->decoder = OpenStem(paths[i], reason);
            if (stem->decoder) {
                while ((!stem->converter || stem->converter->Available() < bufferSamples) && group->Feed(*stem)) {
                }
                if (stem->converter && stem->converter->Available() > 0)
                    group->stems.push_back(std::move(stem));
                else
                    reason = NothingDecoded;
            }
        }
        if (!reason.empty()) report.problems.push_back({paths[i], reason});
    }
    report.playing = static_cast<int>(group->stems.size());
    if (group->stems.empty()) return nullptr;
    group->several = group->stems.size() > 1;
    group->sum.resize(bufferSamples);
    group->mixed.resize(bufferSamples);
    auto piece = std::make_unique<Piece>();
    piece->kind = Stems;
    piece->stems = std::move(group);
    return piece;
}

// The prepared stems are open (or none could be): they start at their tick. With mutex_ held.
void SdlSound::StemsLoaded(std::unique_ptr<Piece> piece, StemsReport report, uint32_t startTick) {
    preparedStems_.done = true;
    preparedStems_.report = std::move(report);
    if (piece) {
        piece->id = preparedStems_.pieceId;
        piece->startTick = startTick;
        Retire(next_[Stems]);
        next_[Stems] = std::move(piece);
    } else {
        preparedStems_.pieceId = 0;
    }
    changed_.notify_all();
}

// On the mixer's thread, with mutex_ held: adds the stems' next `frames` frames to the
// buffer. False once every stem has ended.
bool SdlSound::MixStems(Piece& piece, uint8_t* out, int frames) {
    StemGroup& group = *piece.stems;
    const int frameBytes = 2 * channels_;
    for (int done = 0; done < frames;) {
        const int n = std::min(frames - done, AudioFrames);
        const size_t samples = static_cast<size_t>(n) * static_cast<size_t>(channels_);
        std::fill_n(group.sum.begin(), samples, 0.0f);
        for (auto& stem : group.stems) {
            if (stem->ended) continue;
            const size_t got = group.Take(*stem, group.one.data(), samples);
            for (size_t i = 0; i < got; ++i) group.sum[i] += group.one[i];
            if (got < samples) stem->ended = true;
        }
        for (size_t i = 0; i < samples; ++i)
            group.mixed[i] = MixedStemSample(group.sum[i], group.several, stemsVolume_);
        SDL_MixAudioFormat(out + done * frameBytes, reinterpret_cast<const Uint8*>(group.mixed.data()), format_,
                           static_cast<Uint32>(samples * sizeof(int16_t)), MIX_MAX_VOLUME);
        done += n;
    }
    return std::any_of(group.stems.begin(), group.stems.end(), [](const auto& stem) { return !stem->ended; });
}

// A stem's decoding and conversion.

void SdlSound::StemGroup::NewConverter(Stem& stem) {
    if (stem.converter) {
        // What the old converter still holds plays before the new format's samples.
        stem.converter->End();
        stem.carry.erase(stem.carry.begin(), stem.carry.begin() + static_cast<std::ptrdiff_t>(stem.carryUsed));
        stem.carryUsed = 0;
        const size_t before = stem.carry.size();
        stem.carry.resize(before + stem.converter->Available());
        stem.converter->Get(stem.carry.data() + before, stem.carry.size() - before);
    }
    stem.rate = stem.decoder->Rate();
    stem.channels = stem.decoder->Channels();
    stem.converter = std::make_unique<StemResampler>(stem.rate, stem.channels, deviceRate, deviceChannels);
}

bool SdlSound::StemGroup::Feed(Stem& stem) {
    if (stem.decoderDone) return false;
    const int got = stem.decoder->Read(decoded.data(), AudioFrames);
    if (got <= 0) {
        stem.decoderDone = true;
        if (stem.converter) stem.converter->End();
        return false;
    }
    if (stem.decoder->Rate() != stem.rate || stem.decoder->Channels() != stem.channels) NewConverter(stem);
    stem.converter->Put(decoded.data(), got);
    return true;
}

size_t SdlSound::StemGroup::Take(Stem& stem, float* out, size_t samples) {
    size_t taken = std::min(samples, stem.carry.size() - stem.carryUsed);
    std::copy_n(stem.carry.begin() + static_cast<std::ptrdiff_t>(stem.carryUsed), taken, out);
    stem.carryUsed += taken;
    while ((!stem.converter || stem.converter->Available() < samples - taken) && Feed(stem)) {
    }
    if (stem.converter) taken += stem.converter->Get(out + taken, samples - taken);
    return taken;
}
