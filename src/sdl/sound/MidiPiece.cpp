#include <SDL2/SDL_mixer.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>

#include "files/Files.h"
#include "sdl/sound/SdlSound.h"
#include "sdl/sound/SoundPieces.h"

// MIDI pieces: the soundfonts read once, a synthesizer of its own for every piece, and its
// output written to the device's buffers.

namespace {

// SDL2_mixer's own MIDI player sets its synthesizer's gain from the music volume, 1.2 at
// full volume; the game's music always plays at full volume.
const float MidiGain = static_cast<float>(MIX_MAX_VOLUME * 1.2 / MIX_MAX_VOLUME);

}  // namespace

// Reads the soundfonts that SDL2_mixer would use, in its order, once.
bool SdlSound::LoadSoundFonts() {
    std::lock_guard lock(fontMutex_);
    if (fontsLoaded_) return fonts_ != nullptr;
    fontsLoaded_ = true;
    FilterSynthWarnings();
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
