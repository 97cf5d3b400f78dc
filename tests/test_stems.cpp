// An own song's stems through the game's own sound path, SdlSound, on SDL's disk audio
// driver: they start together on their tick, sound as the files decoded whole and mixed, a
// missing or broken stem leaves the others playing and is reported, and long stems cost no
// lasting memory.
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "LongMusic.h"
#include "MixCapture.h"
#include "StemFiles.h"
#include "StemReference.h"
#include "TestSupport.h"
#include "files/Files.h"
#include "headless/HeadlessPlatform.h"
#include "platform/Platform.h"
#include "sdl/sound/SdlSound.h"
#include "sdl/sound/StemDecoders.h"

namespace {

void UseDiskAudio() {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
}

// Three stems of different kinds, rates and channels, each a second or two long, loud
// enough together to need their headroom: Vorbis stereo at 44.1 kHz, Vorbis mono at
// 22.05 kHz (resampled), Opus stereo (48 kHz, resampled).
struct ThreeStems {
    TempAppFolder folder;
    std::string vorbis = folder.Data() + "song.ogg";
    std::string mono = folder.Data() + "bass.ogg";
    std::string opus = folder.Data() + "guitar.opus";
    ThreeStems() {
        stem_files::WriteVorbis(vorbis, 44100, 2, stem_files::Tones(44100, 2, 1.5, {220, 331, 440}, 0.7f, 1));
        stem_files::WriteVorbis(mono, 22050, 1, stem_files::Tones(22050, 1, 2.0, {55, 110}, 0.5f, 2));
        stem_files::WriteOpus(opus, 2, stem_files::Tones(48000, 2, 1.2, {660, 990}, 0.5f, 3));
    }
    std::vector<std::string> Paths() const { return {vorbis, mono, opus}; }
};

// The game's sound path, with what it hands to the device captured, and the device's format.
struct CapturedSound {
    static inline MixCapture capture;
    SdlSound sound;
    int rate = 0, channels = 0;
    CapturedSound() {
        Uint16 format = 0;
        Mix_QuerySpec(&rate, &format, &channels);
        Mix_SetPostMix(&MixCapture::PostMix, &capture);
    }
    ~CapturedSound() { Mix_SetPostMix(nullptr, nullptr); }
};

// Waits until the music has ended, then gives what the mixer played.
std::vector<int16_t> PlayedThrough(SdlSound& sound, MixCapture& capture) {
    for (int i = 0; i < 20000 && sound.MusicPlaying(); ++i) SDL_Delay(1);
    EXPECT_FALSE(sound.MusicPlaying());
    SDL_Delay(20);
    return capture.Stop();
}

long ResidentMiB() {
    return ProcessStatusKiB("VmRSS:") / 1024;
}

}  // namespace

// The stems start together on the tick asked for, on the first sample of each. The device's
// thread starts music due within the buffer it fills on its own sample; on a machine so busy
// that the thread does not run within a buffer of the tick, the music starts at the first
// tick the thread sees. So up to three tries: none starts early, and one starts exactly on
// its tick.
TEST(Stems, StartTogetherOnTheirTick) {
    UseDiskAudio();
    ThreeStems stems;
    SdlSound sound;
    ASSERT_TRUE(sound.Available());
    bool onItsTick = false;
    for (int attempt = 0; attempt < 3 && !onItsTick; ++attempt) {
        const uint32_t start = SDL_GetTicks() + 400;
        sound.PrepareStems(stems.Paths(), start);
        const StemsReport report = sound.StemsReady();
        const bool inTime = TickDiff(start, SDL_GetTicks()) > 20;
        EXPECT_EQ(report.playing, 3);
        EXPECT_TRUE(report.problems.empty());
        EXPECT_TRUE(sound.MusicPlaying());
        const uint32_t started = sound.MusicStartTick();
        EXPECT_GE(TickDiff(started, start), 0);
        onItsTick = inTime && started == start;
        sound.StemsStop();
        EXPECT_FALSE(sound.MusicPlaying());
    }
    EXPECT_TRUE(onItsTick) << "the stems did not start on their own tick in three tries";

    // A tick already past: they start at once, and say when.
    const uint32_t before = SDL_GetTicks();
    sound.PrepareStems(stems.Paths(), before - 1000);
    EXPECT_EQ(sound.StemsReady().playing, 3);
    const uint32_t started = sound.MusicStartTick();
    EXPECT_GE(TickDiff(started, before), 0);
    EXPECT_LE(TickDiff(started, SDL_GetTicks()), 1);
    sound.StemsStop();
}

// Decoded a little at a time, resampled and added up as they play, the stems sound exactly as
// the files decoded whole, converted in one go and added up: the same samples from the first
// to the last, at each volume. Started together, so any stem a sample early or late would
// show.
TEST(Stems, SoundAsTheFilesDecodedWholeAndMixed) {
    UseDiskAudio();
    ThreeStems stems;
    CapturedSound out;
    SdlSound& sound = out.sound;
    MixCapture& capture = out.capture;
    ASSERT_TRUE(sound.Available());

    // An MP3 stem too: the shipped song's first seconds.
    const std::string shipped = std::string(VQ_GAME_DIR) + "/data/aia.mp3";
    const std::string mp3 = stems.folder.Data() + "rhythm.mp3";
    if (IsRegularFile(shipped))
        long_music::WriteLongMp3(mp3, 1, long_music::Mp3AudioFrames(ReadFile(shipped)).substr(0, 40000));
    const struct {
        std::vector<std::string> paths;
        int volume;
    } cases[] = {{stems.Paths(), 100},
                 {stems.Paths(), 40},
                 {{stems.opus}, 100},
                 {{stems.mono, stems.vorbis}, 100},
                 {{mp3, stems.opus}, 100}};
    for (const auto& c : cases) {
        if (!IsRegularFile(c.paths[0])) continue;
        const std::vector<int16_t> expected =
            MixCapture::FirstSoundToLast(stem_reference::Mixed(c.paths, out.rate, out.channels, c.volume / 100.0f));
        capture.Start();
        sound.PrepareStems(c.paths, SDL_GetTicks() + 50);
        ASSERT_EQ(sound.StemsReady().playing, static_cast<int>(c.paths.size()));
        sound.StemsSetVolume(c.volume);
        const std::vector<int16_t> played = PlayedThrough(sound, capture);
        EXPECT_GT(expected.size(), static_cast<size_t>(out.rate));
        EXPECT_TRUE(played == expected) << c.paths.size() << " stems at volume " << c.volume << ": " << played.size()
                                        << " samples against " << expected.size();
    }
}

// A stem that is missing, is no audio, or is cut off in its headers is reported with its
// reason, and the others play as they would without it. With none that plays, nothing
// starts, and the report names every file.
TEST(Stems, MissingOrBrokenStemsAreReportedAndTheOthersPlay) {
    UseDiskAudio();
    ThreeStems stems;
    const std::string missing = stems.folder.Data() + "drums.ogg";
    const std::string text = stems.folder.Data() + "vocals.ogg";
    const std::string cut = stems.folder.Data() + "keys.opus";
    stems.folder.WriteData("vocals.ogg", "This is no audio at all, only words.");
    stem_files::WriteAll(cut, stem_files::ReadAll(stems.opus).substr(0, 40));
    CapturedSound out;
    SdlSound& sound = out.sound;
    MixCapture& capture = out.capture;
    ASSERT_TRUE(sound.Available());

    capture.Start();
    sound.PrepareStems({missing, stems.vorbis, text, stems.opus, cut}, SDL_GetTicks());
    const StemsReport report = sound.StemsReady();
    const std::vector<int16_t> played = PlayedThrough(sound, capture);
    EXPECT_EQ(report.playing, 2);
    ASSERT_EQ(report.problems.size(), 3u);
    const std::pair<std::string, std::string> problems[] = {{missing, "there is no such file"},
                                                            {text, "not an Ogg Vorbis, Opus or MP3 file"},
                                                            {cut, "cut short or damaged"}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(report.problems[i].path, problems[i].first);
        EXPECT_NE(report.problems[i].reason.find(problems[i].second), std::string::npos) << report.problems[i].reason;
    }
    EXPECT_TRUE(played == MixCapture::FirstSoundToLast(
                              stem_reference::Mixed({stems.vorbis, stems.opus}, out.rate, out.channels, 1.0f)));

    sound.PrepareStems({missing, text, cut}, SDL_GetTicks());
    const uint32_t before = SDL_GetTicks();
    const StemsReport none = sound.StemsReady();
    EXPECT_EQ(none.playing, 0);
    EXPECT_EQ(none.problems.size(), 3u);
    EXPECT_FALSE(sound.MusicPlaying());
    EXPECT_GE(TickDiff(sound.MusicStartTick(), before), 0);
    // Told once: asked again without a new preparation, there is nothing to tell.
    EXPECT_EQ(sound.StemsReady().problems.size(), 0u);
}

// Stems as long as a song may be (15 minutes each) play without being decoded whole, and
// their memory is given back when they stop; a file longer than that is refused.
TEST(Stems, LongStemsCostNoLastingMemory) {
    UseDiskAudio();
    TempAppFolder folder;
    const std::string vorbis = folder.Data() + "song.ogg";
    const std::string opus = folder.Data() + "guitar.opus";
    const std::string tooLong = folder.Data() + "crowd.opus";
    stem_files::WriteVorbis(vorbis, 44100, 2, stem_files::Tones(44100, 2, 3, {220, 330}), {0.3f, 15 * 60.0 - 1, ""});
    stem_files::WriteOpus(opus, 2, stem_files::Tones(48000, 2, 3, {440}), {15 * 60.0 - 1});
    stem_files::WriteOpus(tooLong, 1, stem_files::Tones(48000, 1, 1, {440}), {15 * 60.0 + 5});
    SdlSound sound;
    ASSERT_TRUE(sound.Available());

    // Decoded whole, each would take 300 MiB (15 minutes of 44100 stereo float frames). The
    // peak is counted from here (writing 5 to clear_refs starts it afresh).
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = ResidentMiB();
    sound.PrepareStems({vorbis, opus, tooLong}, SDL_GetTicks());
    const StemsReport report = sound.StemsReady();
    EXPECT_EQ(report.playing, 2);
    ASSERT_EQ(report.problems.size(), 1u);
    EXPECT_NE(report.problems[0].reason.find("longer than 15 minutes"), std::string::npos) << report.problems[0].reason;
    SDL_Delay(500);  // many seconds of music, at the disk driver's pace
    EXPECT_TRUE(sound.MusicPlaying());
    EXPECT_LT(ProcessStatusKiB("VmHWM:") / 1024 - before, 24);
    sound.StemsStop();
    EXPECT_FALSE(sound.MusicPlaying());
    long after = ResidentMiB();
    for (int i = 0; i < 3000 && after > before + 4; ++i, after = ResidentMiB()) SDL_Delay(10);
    EXPECT_LE(after - before, 4);
}

// Without a sound device the stems are still opened, so that the report tells what would
// play; nothing sounds and the start is now.
TEST(Stems, WithoutADeviceTheyAreReportedAllTheSame) {
    setenv("SDL_AUDIODRIVER", "nosuchdriver", 1);
    ThreeStems stems;
    SdlSound sound;
    ASSERT_FALSE(sound.Available());
    sound.PrepareStems({stems.vorbis, stems.folder.Data() + "missing.ogg"}, SDL_GetTicks() + 500);
    const StemsReport report = sound.StemsReady();
    EXPECT_EQ(report.playing, 1);
    ASSERT_EQ(report.problems.size(), 1u);
    EXPECT_EQ(report.problems[0].reason, "there is no such file");
    EXPECT_FALSE(sound.MusicPlaying());
    sound.StemsSetVolume(50);
    sound.StemsStop();
    UseDiskAudio();
}

// The sum of several stems is bent towards full scale above the knee, never cut; a lone stem
// plays as it is.
TEST(Stems, MixedSampleHasHeadroomAndNeverClipsHard) {
    const struct {
        float sum;
        bool several;
        float volume;
        int expected;
    } exact[] = {{0.0f, true, 1.0f, 0},         {0.5f, true, 1.0f, 16384},     {-0.5f, true, 1.0f, -16384},
                 {StemKnee, true, 1.0f, 24575}, {1.0f, false, 1.0f, 32767},    {0.9f, false, 1.0f, 29490},
                 {2.0f, false, 1.0f, 32767},    {-2.0f, false, 1.0f, -32768},  {0.5f, true, 0.5f, 8192},
                 {1.5f, true, 0.0f, 0},         {std::nanf(""), true, 1.0f, 0}};
    for (const auto& c : exact)
        EXPECT_EQ(MixedStemSample(c.sum, c.several, c.volume), c.expected) << c.sum << " " << c.several;

    // Above the knee: rising all the way, below full scale up to twice full scale (two stems
    // each at full scale), the same on both sides, and with no step at the knee.
    int previous = MixedStemSample(StemKnee, true, 1.0f);
    for (float sum = StemKnee + 0.01f; sum < 8; sum += 0.01f) {
        const int sample = MixedStemSample(sum, true, 1.0f);
        EXPECT_GE(sample, previous) << sum;
        if (sum <= 2.0f) {
            EXPECT_LT(sample, 32767) << sum;
        }
        EXPECT_EQ(MixedStemSample(-sum, true, 1.0f), -sample) << sum;
        if (sum < StemKnee + 0.02f) {
            EXPECT_NEAR(sample, std::lrint(sum * 32767), 2) << sum;
        }
        previous = sample;
    }
    EXPECT_GT(MixedStemSample(1.0f, true, 1.0f), 30000);
}

// Real own songs (a test dependency, never shipped): every stem of the four songs opens on
// the game's path, both of each song play, and they start on their tick.
TEST(Stems, RealSongsPlayThroughTheGamesPath) {
    const std::string songs = "/usr/share/games/fretsonfire/data/songs/muldjord/";
    if (!std::filesystem::is_directory(songs))
        GTEST_SKIP() << "the test songs are not installed (scripts/install-deps)";
    UseDiskAudio();
    SdlSound sound;
    ASSERT_TRUE(sound.Available());
    int songCount = 0;
    for (const auto& entry : std::filesystem::directory_iterator(songs)) {
        if (!entry.is_directory()) continue;
        ++songCount;
        const std::string folder = entry.path().string() + "/";
        for (const std::string name : {"song.ogg", "guitar.ogg"}) {
            std::string reason;
            const auto stem = OpenStem(folder + name, reason);
            ASSERT_TRUE(stem) << folder << name << ": " << reason;
            EXPECT_EQ(stem->Rate(), 44100);
            EXPECT_EQ(stem->Channels(), 2);
        }
        const uint32_t start = SDL_GetTicks() + 300;
        sound.PrepareStems({folder + "song.ogg", folder + "guitar.ogg"}, start);
        const StemsReport report = sound.StemsReady();
        EXPECT_EQ(report.playing, 2) << folder;
        EXPECT_TRUE(report.problems.empty()) << folder;
        EXPECT_GE(TickDiff(sound.MusicStartTick(), start), 0) << folder;
        SDL_Delay(100);
        EXPECT_TRUE(sound.MusicPlaying()) << folder;
        sound.StemsStop();
    }
    EXPECT_EQ(songCount, 4);
}

// The headless platform records the stem calls for scenario tests, and reports the stems
// that would not play: a missing file, or one given a scripted failure.
TEST(HeadlessStems, RecordsTheCallsAndReportsStemsThatWouldNotPlay) {
    TempAppFolder folder;
    folder.WriteData("song.ogg", "x");
    folder.WriteData("guitar.ogg", "x");
    HeadlessPlatform platform;
    platform.FailStem(folder.Data() + "guitar.ogg", "it is damaged");
    const std::vector<std::string> paths = {folder.Data() + "song.ogg", folder.Data() + "guitar.ogg",
                                            folder.Data() + "bass.ogg"};
    platform.PrepareStems(paths, 3500);
    platform.Idle(100);
    const StemsReport report = platform.StemsReady();
    platform.StemsSetVolume(100);
    platform.StemsStop();

    ASSERT_EQ(platform.PreparedStemSets().size(), 1u);
    EXPECT_EQ(platform.PreparedStemSets()[0].paths, paths);
    EXPECT_EQ(platform.PreparedStemSets()[0].tick, 1000u);
    EXPECT_EQ(platform.PreparedStemSets()[0].startTick, 3500u);
    EXPECT_EQ(report.playing, 1);
    ASSERT_EQ(report.problems.size(), 2u);
    EXPECT_EQ(report.problems[0].path, paths[1]);
    EXPECT_EQ(report.problems[0].reason, "it is damaged");
    EXPECT_EQ(report.problems[1].path, paths[2]);
    EXPECT_EQ(report.problems[1].reason, "there is no such file");
    std::vector<std::string> commands;
    for (const auto& sound : platform.Sounds()) commands.push_back(sound.command + " " + sound.argument);
    EXPECT_EQ(commands, (std::vector<std::string>{"stems-ready ", "stems-volume 100", "stems-stop "}));
    EXPECT_EQ(platform.Sounds()[0].tick, 1100u);
    // Told once.
    EXPECT_EQ(platform.StemsReady().playing, 0);
}
