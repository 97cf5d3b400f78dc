#include "Render.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <fluidsynth.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include "sdl/sound/SdlSound.h"

namespace {

// What the post-mix hook collects: every buffer the mixer puts out from the one in which
// the music is about to start (it may start anywhere inside that buffer) to the one in
// which it ends. The hook runs on the audio thread after every mix of one buffer.
struct Capture {
    const SdlSound* sound = nullptr;
    std::mutex lock;
    std::vector<int16_t> samples;
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
};

void PostMix(void* user, Uint8* stream, int length) {
    auto* capture = static_cast<Capture*>(user);
    if (capture->finished) return;
    const bool playing = capture->sound->MusicPlaying();
    if (!capture->started) {
        if (!playing) return;
        capture->started = true;
    }
    {
        std::lock_guard<std::mutex> guard(capture->lock);
        const auto* pcm = reinterpret_cast<const int16_t*>(stream);
        capture->samples.insert(capture->samples.end(), pcm, pcm + length / 2);
    }
    if (!playing) capture->finished = true;
}

bool EndsWith(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    if (s.size() < n) return false;
    for (size_t k = 0; k < n; ++k)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + k])) != tail[k]) return false;
    return true;
}

size_t LeadingSilentFrames(const int16_t* samples, size_t frames) {
    size_t f = 0;
    while (f < frames && samples[2 * f] == 0 && samples[2 * f + 1] == 0) ++f;
    return f;
}

// The silent frames a piece begins with. A MIDI piece is a fresh fluidsynth synthesizer,
// whose output starts with the same few frames of silence before its dither (the same
// table for every synthesizer of a run); an MP3 piece is its decoded samples.
size_t PieceLeadingSilence(const std::string& path, bool midi, int rate) {
    if (midi) {
        fluid_settings_t* settings = new_fluid_settings();
        fluid_settings_setnum(settings, "synth.sample-rate", rate);
        fluid_synth_t* synth = new_fluid_synth(settings);
        std::vector<int16_t> pcm(2 * 512);
        fluid_synth_write_s16(synth, 512, pcm.data(), 0, 2, pcm.data(), 1, 2);
        delete_fluid_synth(synth);
        delete_fluid_settings(settings);
        return LeadingSilentFrames(pcm.data(), 512);
    }
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (!chunk) return 0;
    const size_t silent = LeadingSilentFrames(reinterpret_cast<const int16_t*>(chunk->abuf), chunk->alen / 4);
    Mix_FreeChunk(chunk);
    return silent;
}

void PutLe(std::ofstream& out, uint32_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) out.put(static_cast<char>((value >> (8 * k)) & 0xFF));
}

uint32_t GetLe(const std::string& d, size_t at, int bytes) {
    uint32_t v = 0;
    for (int k = bytes - 1; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(d.at(at + static_cast<size_t>(k)));
    return v;
}

}  // namespace

bool RenderTune(const std::string& path, Pcm& out, std::string& error) {
    // The disk driver mixes as fast as it can and writes nowhere we read: the post-mix hook
    // keeps the samples, exactly as the mixer hands them to the device.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    // The soundfont the game picks on its own, not one a caller's environment names.
    unsetenv("SDL_SOUNDFONTS");
    SdlSound sound;
    if (!sound.Available()) {
        error = std::string("no audio device: ") + SDL_GetError();
        return false;
    }
    int rate = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&rate, &format, &channels);
    if (format != AUDIO_S16SYS || channels != 2) {
        error = "the mixer is not 16-bit stereo";
        return false;
    }
    const bool midi = EndsWith(path, ".mid");
    const size_t pieceSilence = PieceLeadingSilence(path, midi, rate);
    Capture capture;
    capture.sound = &sound;
    Mix_SetPostMix(PostMix, &capture);
    if (midi) {
        sound.PlayMidi(path);
    } else if (EndsWith(path, ".mp3")) {
        sound.Mp3Init();
        if (!sound.Mp3Open(path)) {
            error = "cannot open the MP3 (error " + std::to_string(sound.Mp3LastError()) + ")";
            return false;
        }
        sound.Mp3Play();
        sound.Mp3SetVolume(100, 100);
    } else {
        error = "neither .mid nor .mp3";
        return false;
    }
    // A tune that never starts within a few seconds did not load.
    const auto begun = std::chrono::steady_clock::now();
    while (!capture.finished) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!capture.started && std::chrono::steady_clock::now() - begun > std::chrono::seconds(10)) {
            Mix_SetPostMix(nullptr, nullptr);
            error = "the tune did not play";
            return false;
        }
    }
    Mix_SetPostMix(nullptr, nullptr);
    out.rate = rate;
    std::lock_guard<std::mutex> guard(capture.lock);
    out.samples = std::move(capture.samples);
    // The music starts inside the first buffer: where the piece's own first sound is,
    // less the silence the piece begins with.
    const size_t firstSound = LeadingSilentFrames(out.samples.data(), out.Frames());
    if (firstSound == out.Frames() || firstSound < pieceSilence) {
        error = "cannot find where the music starts";
        return false;
    }
    out.samples.erase(out.samples.begin(), out.samples.begin() + static_cast<long>(2 * (firstSound - pieceSilence)));
    // The buffer in which the music ended is filled up with silence after it.
    size_t end = out.samples.size();
    while (end >= 2 && out.samples[end - 1] == 0 && out.samples[end - 2] == 0) end -= 2;
    out.samples.resize(end);
    return true;
}

bool WriteWav(const std::string& path, const Pcm& pcm) {
    std::ofstream out(path, std::ios::binary);
    const auto bytes = static_cast<uint32_t>(pcm.samples.size() * 2);
    out.write("RIFF", 4);
    PutLe(out, 36 + bytes, 4);
    out.write("WAVEfmt ", 8);
    PutLe(out, 16, 4);
    PutLe(out, 1, 2);  // PCM
    PutLe(out, 2, 2);
    PutLe(out, static_cast<uint32_t>(pcm.rate), 4);
    PutLe(out, static_cast<uint32_t>(pcm.rate) * 4, 4);
    PutLe(out, 4, 2);
    PutLe(out, 16, 2);
    out.write("data", 4);
    PutLe(out, bytes, 4);
    for (int16_t s : pcm.samples) PutLe(out, static_cast<uint16_t>(s), 2);
    return static_cast<bool>(out);
}

bool ReadWav(const std::string& path, Pcm& pcm, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    const std::string d{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (d.size() < 12 || d.compare(0, 4, "RIFF") != 0 || d.compare(8, 4, "WAVE") != 0) {
        error = path + ": not a WAV file";
        return false;
    }
    bool format = false;
    for (size_t pos = 12; pos + 8 <= d.size();) {
        const std::string id = d.substr(pos, 4);
        const uint32_t size = GetLe(d, pos + 4, 4);
        const size_t body = pos + 8;
        if (id == "fmt ") {
            if (GetLe(d, body, 2) != 1 || GetLe(d, body + 2, 2) != 2 || GetLe(d, body + 14, 2) != 16) {
                error = path + ": not 16-bit stereo PCM";
                return false;
            }
            pcm.rate = static_cast<int>(GetLe(d, body + 4, 4));
            format = true;
        } else if (id == "data" && format) {
            const size_t n = std::min<size_t>(size, d.size() - body) / 2;
            pcm.samples.resize(n);
            for (size_t k = 0; k < n; ++k) pcm.samples[k] = static_cast<int16_t>(GetLe(d, body + 2 * k, 2));
            return true;
        }
        pos = body + size + (size & 1);
    }
    error = path + ": no audio data";
    return false;
}
