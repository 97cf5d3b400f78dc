// The game's own sound path, SdlSound, on SDL's disk audio driver (no sound card needed,
// and no waiting: the driver asks for buffers as fast as they are made): MIDI music
// sounds exactly as SDL2_mixer's own MIDI player plays it, and music made ready ahead
// starts by itself at its tick.
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "LongMusic.h"
#include "MixCapture.h"
#include "TestSupport.h"
#include "files/Files.h"
#include "platform/Platform.h"
#include "sdl/sound/SdlSound.h"

namespace {

void UseDiskAudio() {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
}

bool HaveSoundFont() {
    return IsRegularFile("/usr/share/sounds/sf2/TimGM6mb.sf2");
}

// A MIDI file of one track (480 ticks a beat) holding these events, then its end.
void WriteMidi(const std::string& path, std::vector<uint8_t> track) {
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
    const auto size = static_cast<uint32_t>(track.size());
    for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<uint8_t>(size >> shift));
    file.insert(file.end(), track.begin(), track.end());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

// One second at 120 BPM: a piano with reverb, strings with chorus, and two drum hits.
void WriteFixtureMidi(const std::string& path) {
    WriteMidi(path, {0x00, 0xC0, 0,    0x00, 0xC1, 48,   0x00, 0xB0, 91,   80,   0x00, 0xB1, 93,   60,   0x00, 0x90,
                     60,   100,  0x00, 0x99, 36,   110,  0x81, 0x70, 0x91, 64,   90,   0x81, 0x70, 0x80, 60,   0,
                     0x00, 0x99, 36,   100,  0x81, 0x70, 0x81, 64,   0,    0x00, 0x89, 36,   0});
}

std::vector<int16_t> PlayWhole(SdlSound& sound, MixCapture& capture, const std::string& midi) {
    capture.Start();
    sound.PlayMidi(midi);
    while (sound.MusicPlaying()) SDL_Delay(1);
    SDL_Delay(20);
    return capture.Stop();
}

int Peak(const std::vector<int16_t>& samples) {
    int peak = 0;
    for (int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

}  // namespace

TEST(SdlSound, MidiSoundsExactlyAsTheMixersOwnPlayer) {
    if (!HaveSoundFont()) GTEST_SKIP() << "no soundfont";
    UseDiskAudio();
    TempAppFolder folder;
    const std::string midi = folder.Data() + "fixture.mid";
    WriteFixtureMidi(midi);
    static MixCapture capture;
    SdlSound sound;
    ASSERT_TRUE(sound.Available());
    Mix_SetPostMix(&MixCapture::PostMix, &capture);

    // Twice through the game's path: the second piece starts as fresh as the first.
    const std::vector<int16_t> first = PlayWhole(sound, capture, midi);
    const std::vector<int16_t> second = PlayWhole(sound, capture, midi);

    // Then through SDL2_mixer's own MIDI player, which reads the soundfont itself.
    Mix_HookMusic(nullptr, nullptr);
    Mix_Music* music = Mix_LoadMUS(midi.c_str());
    ASSERT_NE(music, nullptr) << Mix_GetError();
    capture.Start();
    Mix_PlayMusic(music, 1);
    while (Mix_PlayingMusic()) SDL_Delay(1);
    SDL_Delay(20);
    const std::vector<int16_t> reference = capture.Stop();
    Mix_FreeMusic(music);
    Mix_SetPostMix(nullptr, nullptr);

    EXPECT_GT(Peak(reference), 1000);
    EXPECT_GT(reference.size(), 2u * 44100);
    EXPECT_TRUE(first == reference) << first.size() << " samples against " << reference.size();
    EXPECT_TRUE(second == reference) << second.size() << " samples against " << reference.size();
}

TEST(SdlSound, PreparedMusicStartsByItselfAtItsTick) {
    if (!HaveSoundFont()) GTEST_SKIP() << "no soundfont";
    UseDiskAudio();
    TempAppFolder folder;
    const std::string midi = folder.Data() + "fixture.mid";
    WriteFixtureMidi(midi);
    const std::string mp3 = std::string(VQ_GAME_DIR) + "/data/aia.mp3";
    folder.WriteData("broken.mp3", "not an mp3 at all");
    SdlSound sound;
    ASSERT_TRUE(sound.Available());
    sound.PlayMidi(midi);  // the soundfont is read before the clock below starts
    sound.PlayMidi("");

    // Music made ready ahead starts by itself on its tick. The device's thread starts a
    // piece due within the buffer it fills on the piece's own sample; on a machine so busy
    // that the thread does not run within a buffer of the tick (seen at load 5), the piece
    // starts at the first tick the thread sees. So up to three tries of each: none starts
    // early, and one starts exactly on its tick.
    const auto startsOnItsTick = [&](const std::string& path, uint32_t lead, const auto& take) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            const uint32_t start = SDL_GetTicks() + lead;
            const bool inTime = take(start);
            const uint32_t started = sound.MusicStartTick();
            EXPECT_GE(TickDiff(started, start), 0) << path;
            sound.PlayMidi("");
            sound.Mp3Stop();
            EXPECT_FALSE(sound.MusicPlaying()) << path;
            if (inTime && started == start) return true;
        }
        return false;
    };
    // MIDI: ready in the background, waiting for its tick; PlayMidi keeps it as it is.
    EXPECT_TRUE(startsOnItsTick(midi, 400, [&](uint32_t start) {
        sound.PrepareMusic(midi, start);
        while (!sound.MusicPlaying()) SDL_Delay(1);
        const bool inTime = TickDiff(start, SDL_GetTicks()) > 20;
        sound.PlayMidi(midi);
        // Once its tick has come the disk driver renders the short tune as fast as it can,
        // so it may already have ended when this thread runs again; before it, it waits.
        const bool playing = sound.MusicPlaying();
        if (TickDiff(start, SDL_GetTicks()) > 0) {
            EXPECT_TRUE(playing);
        }
        return inTime;
    })) << "no MIDI piece started on its own tick in three tries";
    // MP3: the same, taken by Mp3Open and Mp3Play.
    if (IsRegularFile(mp3)) {
        EXPECT_TRUE(startsOnItsTick(mp3, 1500, [&](uint32_t start) {
            sound.PrepareMusic(mp3, start);
            const bool inTime = TickDiff(start, SDL_GetTicks()) > 20;
            EXPECT_TRUE(sound.Mp3Open(mp3));
            sound.Mp3Play();
            sound.Mp3SetVolume(100, 100);
            return inTime;
        })) << "no MP3 started on its own tick in three tries";
    }

    // An MP3 that cannot be opened starts nothing and is reported by Mp3Open.
    const struct {
        std::string path;
        int error;
    } failures[] = {{folder.Data() + "missing.mp3", 1}, {folder.Data() + "broken.mp3", 2}};
    for (const auto& failure : failures) {
        sound.PrepareMusic(failure.path, SDL_GetTicks());
        EXPECT_FALSE(sound.Mp3Open(failure.path)) << failure.path;
        EXPECT_EQ(sound.Mp3LastError(), failure.error) << failure.path;
        EXPECT_FALSE(sound.MusicPlaying()) << failure.path;
    }
}

// An MP3 is decoded as it plays, a fragment at a time, yet sounds exactly as the whole
// file decoded by SDL2_mixer into one sound: same samples from the first to the last, at
// each volume.
TEST(SdlSound, StreamedMp3SoundsAsTheWholeDecodedFile) {
    const std::string mp3 = std::string(VQ_GAME_DIR) + "/data/aia.mp3";
    if (!IsRegularFile(mp3)) GTEST_SKIP() << "no shipped MP3";
    UseDiskAudio();
    static MixCapture capture;
    SdlSound sound;
    ASSERT_TRUE(sound.Available());
    Mix_SetPostMix(&MixCapture::PostMix, &capture);
    Mix_Chunk* whole = Mix_LoadWAV(mp3.c_str());
    ASSERT_NE(whole, nullptr) << Mix_GetError();

    for (const int volume : {100, 50}) {
        // What the old path mixed: the whole sound at the channel volume, over silence.
        std::vector<int16_t> expected(whole->alen / 2, 0);
        SDL_MixAudioFormat(reinterpret_cast<Uint8*>(expected.data()), whole->abuf, AUDIO_S16SYS, whole->alen,
                           MIX_MAX_VOLUME * volume / 100);
        expected = MixCapture::FirstSoundToLast(expected);

        capture.Start();
        ASSERT_TRUE(sound.Mp3Open(mp3));
        sound.Mp3Play();
        sound.Mp3SetVolume(volume, volume);
        while (sound.MusicPlaying()) SDL_Delay(1);
        SDL_Delay(20);
        const std::vector<int16_t> streamed = capture.Stop();
        EXPECT_GT(expected.size(), 44100u * 2 * 60) << "volume " << volume;
        EXPECT_TRUE(streamed == expected)
            << "volume " << volume << ": " << streamed.size() << " samples against " << expected.size();
    }
    Mix_SetPostMix(nullptr, nullptr);
    Mix_FreeChunk(whole);
}

namespace {

long ResidentMiB() {
    return ProcessStatusKiB("VmRSS:") / 1024;
}

// Waits (up to 30 s: a busy machine frees late) until the resident memory is below `mib`;
// gives it then.
long ResidentMiBFallenBelow(long mib) {
    for (int i = 0; i < 3000 && ResidentMiB() >= mib; ++i) SDL_Delay(10);
    return ResidentMiB();
}

}  // namespace

// A dense file (32,768 notes, each on and off, all at its first instant: 256 KiB) plays
// through, its events handed to the synthesizer a block at a time, without flooding
// standard error; and the synthesizer's messages are written once for each piece, however
// often the file makes it say them.
TEST(SdlSound, DenseMidiPlaysThroughAndSynthMessagesComeOncePerPiece) {
    if (!HaveSoundFont()) GTEST_SKIP() << "no soundfont";
    UseDiskAudio();
    TempAppFolder folder;
    std::vector<uint8_t> dense;
    for (int i = 0; i < 32768; ++i) {
        const auto key = static_cast<uint8_t>(36 + i % 60);
        dense.insert(dense.end(), {0x00, 0x90, key, 100, 0x00, 0x80, key, 0});
    }
    // A thousand times, a tick apart, an instrument the soundfont does not have.
    std::vector<uint8_t> missing = {0x00, 0xB0, 0, 100};
    for (int i = 0; i < 1000; ++i) missing.insert(missing.end(), {0x01, 0xC0, 5});
    WriteMidi(folder.Data() + "dense.mid", dense);
    WriteMidi(folder.Data() + "missing.mid", missing);
    static MixCapture capture;
    SdlSound sound;
    ASSERT_TRUE(sound.Available());
    Mix_SetPostMix(&MixCapture::PostMix, &capture);
    const auto play = [&](const std::string& name) {
        testing::internal::CaptureStderr();
        capture.Start();
        sound.PrepareMusic(folder.Data() + name, SDL_GetTicks());
        sound.PlayMidi(folder.Data() + name);
        for (int i = 0; i < 10000 && !sound.MusicPlaying(); ++i) SDL_Delay(1);  // ready once the soundfont is read
        for (int i = 0; i < 60000 && sound.MusicPlaying(); ++i) SDL_Delay(1);
        EXPECT_FALSE(sound.MusicPlaying()) << name;
        return std::make_pair(capture.Stop(), testing::internal::GetCapturedStderr());
    };

    const auto [denseSound, denseMessages] = play("dense.mid");
    EXPECT_GT(Peak(denseSound), 1000);
    EXPECT_LT(denseMessages.size(), 1024u) << denseMessages.substr(0, 1024);
    for (int round = 0; round < 2; ++round) {
        const std::string messages = play("missing.mid").second;
        const size_t first = messages.find("bank=100");
        EXPECT_NE(first, std::string::npos) << "[" << messages << "]";
        EXPECT_EQ(messages.find("bank=100", first + 1), std::string::npos) << messages.substr(0, 1024);
    }
    Mix_SetPostMix(nullptr, nullptr);
}

// Hostile lengths: an hour-long MP3 opens and plays without being decoded whole, and the
// tens of megabytes of the events of a MIDI file as long as the game plays are given back
// to the system when the piece stops or the next one replaces it.
TEST(SdlSound, LongMusicCostsNoLastingMemory) {
    if (!HaveSoundFont()) GTEST_SKIP() << "no soundfont";
    UseDiskAudio();
    TempAppFolder folder;
    const std::string mp3 = folder.Data() + "hour.mp3";
    const std::string midi = folder.Data() + "dense.mid";
    const std::string small = folder.Data() + "fixture.mid";
    long_music::WriteLongMp3(mp3, 3600);
    long_music::WriteDenseMidi(midi, MaxMidiBytes - (64 << 10));
    WriteFixtureMidi(small);
    SdlSound sound;
    ASSERT_TRUE(sound.Available());
    sound.PlayMidi(small);  // the soundfont stays for the run: read it before measuring
    sound.PlayMidi("");

    // Decoded whole, the hour would take 600 MiB (44100 frames of 4 bytes a second).
    const long before = ResidentMiB();
    sound.PrepareMusic(mp3, SDL_GetTicks());
    ASSERT_TRUE(sound.Mp3Open(mp3));
    sound.Mp3Play();
    sound.Mp3SetVolume(100, 100);
    SDL_Delay(300);
    EXPECT_TRUE(sound.MusicPlaying());
    EXPECT_LT(ProcessStatusKiB("VmHWM:") / 1024 - before, 64);
    sound.Mp3Stop();

    for (const bool replaced : {false, true}) {
        const long base = ResidentMiB();
        sound.PrepareMusic(midi, SDL_GetTicks());
        sound.PlayMidi(midi);
        sound.MusicStartTick();
        // The song start does not wait for a file this long: it plays once it is ready.
        while (!sound.MusicPlaying()) SDL_Delay(1);
        SDL_Delay(200);
        const long playing = ResidentMiB();
        EXPECT_GT(playing - base, 24) << "the file's events are held while it plays (replaced: " << replaced << ")";
        if (replaced)
            sound.PlayMidi(small);
        else
            sound.PlayMidi("");
        EXPECT_LT(ResidentMiBFallenBelow(base + 12) - base, 12)
            << "held " << playing - base << " MiB while playing (replaced: " << replaced << ")";
        sound.PlayMidi("");
    }

    // A file past the bound is not played at all, so it holds none of its events.
    const std::string huge = folder.Data() + "huge.mid";
    long_music::WriteDenseMidi(huge, MaxMidiBytes);
    ASSERT_GT(std::filesystem::file_size(huge), MaxMidiBytes);
    const long base = ResidentMiB();
    sound.PlayMidi(huge);
    SDL_Delay(100);
    EXPECT_FALSE(sound.MusicPlaying());
    EXPECT_LT(ResidentMiB() - base, 32);
}

// Files named .mp3 that hold no MP3 are refused with the decoding error, quickly and
// without reading them whole: another format (once decoded whole as that format), an empty
// file, and an ID3 tag followed by a long run of zeros and nothing else.
TEST(SdlSound, FileThatIsNoMp3IsRefused) {
    UseDiskAudio();
    TempAppFolder folder;
    std::string wave = std::string("RIFF\x24\x00\x01\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x02\x00", 24) +
                       std::string("\x44\xAC\x00\x00\x10\xB1\x02\x00\x04\x00\x10\x00data\x00\x00\x01\x00", 20);
    wave.resize(wave.size() + 65536, '\x11');
    std::string tagOnly = std::string("ID3\x04\x00\x00\x00\x00\x01\x00", 10);
    tagOnly.resize(tagOnly.size() + 128 + (8 << 20), '\0');
    const std::pair<std::string, std::string> files[] = {{"wave.mp3", wave}, {"empty.mp3", ""}, {"tag.mp3", tagOnly}};
    SdlSound sound;
    ASSERT_TRUE(sound.Available());
    for (const auto& [name, content] : files) {
        folder.WriteData(name, content);
        EXPECT_FALSE(sound.Mp3Open(folder.Data() + name)) << name;
        EXPECT_EQ(sound.Mp3LastError(), 2) << name;
        sound.Mp3Play();
        EXPECT_FALSE(sound.MusicPlaying()) << name;
    }
}

// Without a device the sound says why, naming the driver it tried, and every call is
// harmless: the game plays on in silence.
TEST(SdlSound, WithoutADeviceItSaysWhyAndStaysSilent) {
    const struct {
        const char* driver;
        const char* device;  // AUDIODEV: a card that no machine has
    } cases[] = {{"nosuchdriver", nullptr}, {"alsa", "hw:99"}};
    for (const auto& c : cases) {
        setenv("SDL_AUDIODRIVER", c.driver, 1);
        if (c.device) setenv("AUDIODEV", c.device, 1);
        {
            SdlSound sound;
            EXPECT_FALSE(sound.Available()) << c.driver;
            EXPECT_EQ(sound.Failure().rfind(std::string(c.driver) + ": ", 0), 0u) << sound.Failure();
            EXPECT_GT(sound.Failure().size(), std::string(c.driver).size() + 2) << "no reason given";
            sound.PlayMidi("/nonexistent.mid");
            sound.PlayEffect("/nonexistent.wav");
            EXPECT_FALSE(sound.MusicPlaying());
        }
        unsetenv("AUDIODEV");
    }
    UseDiskAudio();
    SdlSound sound;
    EXPECT_TRUE(sound.Available());
    EXPECT_EQ(sound.Failure(), "");
}
