// The song set-up: ready screen, pictures named by the chart, music, and the hand-over to
// the play loop.
#include <gtest/gtest.h>

#include <cstdio>

#include "CraftedPictures.h"
#include "PlaySupport.h"
#include "pictures/Pictures.h"
#include "play/ChipSheets.h"
#include "play/SongSetup.h"

namespace {

constexpr const char* MissingOpening = "オブジェクト画像ファイル(";

// A set-up bench: a four-step chart without notes, song 0 with a cyan banner, and a Z tap
// late enough to leave the result screen.
struct SetUpBench : PlayBench {
    SetUpBench() {
        game.GameMode = NormalMode;
        FillChart(game.chart, "0000", {{0, 120}});
        game.chart.ChartCaption = "Fixture ";
        game.catalogue.SongTable[0].Picture = "banner.png";
        SavePicture("banner.png", Surface(200, 80, Colour::Cyan));
        platform.Script("at 9000 tap Z");
    }
    void SavePicture(const std::string& name, const Surface& picture) {
        ASSERT_TRUE(SavePng(picture, folder.Data() + name));
    }
    bool Run() {
        const bool started = SetUpSong(game);
        return started;
    }
    ChartHeader& Header() { return game.chart.Header; }
};

// A 64 x 64 picture: red in its top-left 32 x 32, blue elsewhere.
Surface QuarteredPicture() {
    Surface s(64, 64, Colour::Black | 0x0000FF);
    FillBox(s, 0, 0, 31, 31, 0xFF0000);
    return s;
}

bool CellEquals(const Surface& a, const Surface& b, int cell) {
    for (int y = 0; y < ChipCell; ++y)
        for (int x = cell * ChipCell; x < (cell + 1) * ChipCell; ++x)
            if (a.At(x, y) != b.At(x, y)) return false;
    return true;
}

}  // namespace

TEST(SongSetup, ReadyScreenShowsBannerAndTypedText) {
    SetUpBench bench;
    ASSERT_TRUE(bench.Run());
    const Surface& ready = bench.platform.windowAtCaption;
    EXPECT_EQ(ready.At(60, 57), Colour::Cyan);
    EXPECT_EQ(ready.At(259, 136), Colour::Cyan);
    EXPECT_EQ(ready.At(260, 137), Colour::Black);
    EXPECT_EQ(ready.At(59, 57), Colour::Black);
    int yellow = 0, rightmostYellow = 0;
    for (int y = 170; y < 200; ++y)
        for (int x = 70; x < 320; ++x)
            if (ready.At(x, y) == Colour::Yellow) ++yellow, rightmostYellow = std::max(rightmostYellow, x);
    EXPECT_GT(yellow, 100);
    EXPECT_GT(rightmostYellow, 70 + 13 * 9);  // all fourteen letters are there
    // 14 letters at 70 ms, then 2.5 s, and the caption comes with the music.
    EXPECT_EQ(bench.platform.captionTick, 1000u + 14 * 70 + 2500);
    EXPECT_EQ(bench.platform.Caption(), "Fixture ");
    EXPECT_EQ(bench.game.ResultCode, "000");  // the chart ran to its end
}

TEST(SongSetup, KeyHeldAtTheStartDelaysTheReadyScreen) {
    SetUpBench bench;
    bench.platform.Script("at 1000 press V; at 1600 release V");
    uint32_t firstBanner = 0;
    bench.platform.onPresent = [&](const Surface& w, uint32_t tick) {
        if (!firstBanner && w.At(60, 57) == Colour::Cyan) firstBanner = tick;
    };
    ASSERT_TRUE(bench.Run());
    EXPECT_GE(firstBanner, 1600u);
    EXPECT_EQ(bench.platform.captionTick, 1600u + 14 * 70 + 2500);
}

TEST(SongSetup, BackgroundPictureByName) {
    const struct {
        const char* name;
        const char* file;     // written into the data folder under `name`; nullptr: none
        Rgb background;       // PicBG's pixel (5, 5) during the play
        const char* message;  // the start of the one message shown, "" for none
    } cases[] = {
        {"", nullptr, Colour::Black, ""},
        {"back.png", nullptr, Colour::Black, MissingOpening},
        {"back.PNG", "png", Colour::Green, ""},
        {"back.png", "garbage", Colour::Black, ""},                 // the PNG loader fails quietly
        {"back.bmp", "garbage", Colour::Black, "Invalid picture"},  // the general loader reports
        {"back.bmp", "png", Colour::Green, ""},                     // the general loader reads any format
        {"../back.png", nullptr, Colour::Black, MissingOpening},
        {"sub", "folder", Colour::Black, MissingOpening},
    };
    for (const auto& c : cases) {
        SetUpBench bench;
        bench.Header().BackgroundImage = c.name;
        const std::string file = c.file ? c.file : "";
        if (file == "png") bench.SavePicture(c.name, Surface(320, 320, Colour::Green));
        if (file == "garbage") bench.folder.WriteData(c.name, "not a picture");
        if (file == "folder") fs::create_directories(bench.folder.Root() / "data" / c.name);
        if (std::string(c.name) == "../back.png") bench.SavePicture("../back.png", Surface(320, 320, Colour::Green));
        ASSERT_TRUE(bench.Run()) << c.name;
        EXPECT_EQ(bench.game.PicBG.At(5, 5), c.background) << c.name;
        EXPECT_EQ(bench.game.PicBG.Width(), 320) << c.name;
        const auto& messages = bench.platform.Messages();
        if (*c.message == 0) {
            EXPECT_TRUE(messages.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(messages.size(), 1u) << c.name;
        EXPECT_EQ(messages[0].text.rfind(c.message, 0), 0u) << c.name << ": " << messages[0].text;
        EXPECT_EQ(messages[0].icon, MessageIcon::Warning);
        EXPECT_FALSE(bench.platform.frames.empty()) << "the song still plays: " << c.name;
    }
}

TEST(SongSetup, MessagesNameTheFullPath) {
    SetUpBench bench;
    bench.Header().BackgroundImage = "back.png";
    bench.Header().ObjectImage = "note.png";
    ASSERT_TRUE(bench.Run());
    const auto& messages = bench.platform.Messages();
    ASSERT_EQ(messages.size(), 2u);
    const std::string data = bench.folder.Data();
    EXPECT_EQ(messages[0].text,
              "オブジェクト画像ファイル(" + data + "back.png)がありません。\r背景画像を使用しないでゲームを始めます。");
    EXPECT_EQ(messages[1].text, "オブジェクト画像ファイル(" + data +
                                    "note.png)がありません。\rデフォルトの画像を使用してゲームを始めます。");
    for (const auto& m : messages) {
        EXPECT_EQ(m.icon, MessageIcon::Warning);
        EXPECT_EQ(m.title, "");
    }
}

TEST(SongSetup, BrokenPictureShowsTheErrorAndTheSongPlays) {
    SetUpBench bench;
    bench.Header().ObjectImage = "note.gif";
    bench.folder.WriteData("note.gif", "GIF89a broken");
    ASSERT_TRUE(bench.Run());
    ASSERT_EQ(bench.platform.Messages().size(), 1u);
    EXPECT_EQ(bench.platform.Messages()[0].title.rfind("エラー", 0), 0u);
    EXPECT_GT(bench.platform.Messages()[0].title.size(), std::string("エラー").size());
    EXPECT_TRUE(CellEquals(bench.game.PicChip, bench.game.PicChip0, 0));
    EXPECT_EQ(bench.platform.frames.size(), 4u);
}

// Pictures that declare a huge size: the general loader's error says why, the PNG loader
// gives nothing, and the song plays on black with the built-in note.
TEST(SongSetup, HugePicturesAreRefusedAndTheSongPlays) {
    for (const bool png : {false, true}) {
        SetUpBench bench;
        bench.Header().BackgroundImage = png ? "huge.png" : "huge.bmp";
        bench.Header().ObjectImage = png ? "huge.png" : "huge.gif";
        bench.folder.WriteData("huge.png", crafted::PngHeader(30000, 30000));
        bench.folder.WriteData("huge.bmp", crafted::Bmp(30000, 30000));
        bench.folder.WriteData("huge.gif", crafted::Gif(30000, 30000, 4));
        ASSERT_TRUE(bench.Run());
        EXPECT_EQ(bench.game.PicBG.At(5, 5), Colour::Black);
        // An empty PNG note picture blanks the note white; a refused other one leaves the
        // built-in note.
        if (png)
            EXPECT_EQ(bench.game.PicChip.At(16, 16), Colour::White);
        else
            EXPECT_TRUE(CellEquals(bench.game.PicChip, bench.game.PicChip0, 0));
        EXPECT_FALSE(bench.platform.frames.empty()) << "the song plays";
        const auto& messages = bench.platform.Messages();
        if (png) {
            EXPECT_TRUE(messages.empty());
            continue;
        }
        ASSERT_EQ(messages.size(), 2u);
        for (const auto& m : messages) {
            EXPECT_NE(m.text.find("declares 30000 x 30000 pixels"), std::string::npos) << m.text;
            EXPECT_EQ(m.title, "エラー481");
        }
    }
}

TEST(SongSetup, NotePictureGivesItsTopLeftCornerUntilTheNextSong) {
    SetUpBench bench;
    bench.Header().ObjectImage = "note.png";
    bench.SavePicture("note.png", QuarteredPicture());
    ASSERT_TRUE(bench.Run());
    for (int y = 0; y < ChipCell; ++y)
        for (int x = 0; x < ChipCell; ++x) ASSERT_EQ(bench.game.PicChip.At(x, y), 0xFF0000u) << x << "," << y;
    for (int cell = 1; cell < ChipCells; ++cell) EXPECT_TRUE(CellEquals(bench.game.PicChip, bench.game.PicChip0, cell));

    // The next song names no note picture: the built-in note is back.
    bench.Header().ObjectImage = "";
    bench.platform.lastStep = 0;
    bench.platform.Script("at 20000 tap Z");
    ASSERT_TRUE(bench.Run());
    EXPECT_TRUE(CellEquals(bench.game.PicChip, bench.game.PicChip0, 0));
}

TEST(SongSetup, MusicByTheLastThreeLetters) {
    const struct {
        const char* name;
        const char* command;  // the music command sent, "" for silence
        bool pathReachesPlatform;
    } cases[] = {
        {"song.mid", "midi", true},
        {"song.MID", "midi", true},
        {"song.MP3", "mp3-open", true},
        {"song.wav", "", false},
        {"song", "", false},
        {"", "", false},
        {"../song.mid", "midi-stop", false},
        {"/tmp/song.mp3", "mp3-open", false},
    };
    for (const auto& c : cases) {
        SetUpBench bench;
        bench.Header().MusicFile = c.name;
        bench.folder.WriteData("song.MP3", "mp3 data");
        const bool started = bench.Run();
        const auto sounds = bench.platform.Sounds();
        const std::string command = c.command;
        int musicCommands = 0;
        for (const auto& s : sounds) {
            if (s.tick != bench.platform.captionTick) continue;  // music starts with the caption
            if (s.command == "midi" || s.command == "midi-stop" || s.command == "mp3-open") {
                ++musicCommands;
                EXPECT_EQ(s.command, command) << c.name;
                EXPECT_EQ(s.argument, c.pathReachesPlatform ? bench.folder.Data() + c.name : "") << c.name;
            }
        }
        EXPECT_EQ(musicCommands, command.empty() ? 0 : 1) << c.name;
        // The music was made ready as the ready wait began, to start when it ends.
        const auto& prepared = bench.platform.Prepared();
        if (c.pathReachesPlatform) {
            ASSERT_EQ(prepared.size(), 1u) << c.name;
            EXPECT_EQ(prepared[0].path, bench.folder.Data() + c.name);
            EXPECT_EQ(prepared[0].startTick, bench.platform.captionTick) << c.name;
            EXPECT_EQ(prepared[0].tick + 2500, prepared[0].startTick) << c.name;
        } else {
            EXPECT_TRUE(prepared.empty()) << c.name;
        }
        const bool mp3Played = !bench.platform.SoundsOf("mp3-play").empty();
        EXPECT_EQ(mp3Played, std::string(c.name) == "song.MP3") << c.name;
        EXPECT_EQ(started, std::string(c.name) != "/tmp/song.mp3") << c.name;
    }
}

TEST(SongSetup, Mp3IsPlayedAtFullVolumeAndTheClockStartsWithIt) {
    SetUpBench bench;
    bench.Header().MusicFile = "song.mp3";
    bench.folder.WriteData("song.mp3", "mp3 data");
    ASSERT_TRUE(bench.Run());
    const auto play = bench.platform.SoundsOf("mp3-play");
    const auto volume = bench.platform.SoundsOf("mp3-volume");
    ASSERT_EQ(play.size(), 1u);
    ASSERT_EQ(volume.size(), 1u);
    EXPECT_EQ(volume[0].argument, "100,100");
    // The first step falls due one interval after the music started.
    EXPECT_EQ(bench.platform.Frame(1)->tick, play[0].tick + 125);
}

TEST(SongSetup, TheClockStartsWhenTheMusicBeganToSound) {
    const struct {
        const char* music;
        bool anchored;
    } cases[] = {{"song.mid", true}, {"song.mp3", true}, {"song.wav", false}};
    for (const auto& c : cases) {
        SetUpBench bench;
        bench.Header().MusicFile = c.music;
        bench.folder.WriteData("song.mp3", "mp3 data");
        // The music started at the very end of the wait, 3 ms before the loop went on.
        bench.platform.musicStart = [&] { return bench.platform.captionTick - 3; };
        ASSERT_TRUE(bench.Run());
        EXPECT_EQ(bench.platform.musicStartQueries, c.anchored ? 1 : 0) << c.music;
        EXPECT_EQ(bench.platform.Frame(1)->tick, bench.platform.captionTick + 125 - (c.anchored ? 3 : 0)) << c.music;
    }
}

TEST(SongSetup, FailedMp3OpenReportsAndDoesNotPlay) {
    SetUpBench bench;
    bench.Header().MusicFile = "song.mp3";
    bench.folder.WriteData("song.mp3", "mp3 data");
    bench.platform.FailMp3Open(7);
    EXPECT_FALSE(bench.Run());
    ASSERT_EQ(bench.platform.Messages().size(), 1u);
    const auto& message = bench.platform.Messages()[0];
    EXPECT_EQ(message.text, "ErrNo : 7 Open Error");
    EXPECT_EQ(message.icon, MessageIcon::None);
    EXPECT_EQ(message.title, "");
    EXPECT_TRUE(bench.platform.SoundsOf("mp3-play").empty());
    EXPECT_TRUE(bench.platform.frames.empty());
    EXPECT_EQ(bench.game.ResultCode, "00000");
    EXPECT_EQ(bench.platform.Caption(), "Fixture ");
}

// Out of memory while a chart's picture loads: under an address-space limit too low for
// a 4096 x 4096 picture (within the size bound), the set-up shows the loader's error for
// the background and the note picture and the song plays, with no exception escaping.
TEST(SongSetup, OutOfMemoryForAPictureShowsTheErrorAndTheSongPlays) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer reserves address space of its own";
#endif
    struct Report {
        bool started = false, played = false;
        int messages = 0;
        char text[2][400] = {};
        char title[2][40] = {};
        char exception[200] = {};
    } report;
    SetUpBench bench;
    bench.Header().BackgroundImage = "big.gif";
    bench.Header().ObjectImage = "big.bmp";
    bench.folder.WriteData("big.gif", crafted::Gif(4096, 4096, 4));
    bench.folder.WriteData("big.bmp", crafted::Bmp(4096, 4096));
    const bool reported = RunInChild(report, 24 * 1024, [&](Report& out) {
        try {
            out.started = bench.Run();
            out.played = !bench.platform.frames.empty();
            const auto& messages = bench.platform.Messages();
            out.messages = static_cast<int>(messages.size());
            for (size_t i = 0; i < messages.size() && i < 2; ++i) {
                std::snprintf(out.text[i], sizeof out.text[i], "%s", messages[i].text.c_str());
                std::snprintf(out.title[i], sizeof out.title[i], "%s", messages[i].title.c_str());
            }
        } catch (const std::exception& error) {
            std::snprintf(out.exception, sizeof out.exception, "%s", error.what());
        }
    });
    ASSERT_TRUE(reported) << "the set-up crashed";
    EXPECT_STREQ(report.exception, "");
    EXPECT_TRUE(report.started && report.played);
    ASSERT_EQ(report.messages, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NE(std::string(report.text[i]).find("Invalid picture: "), std::string::npos) << report.text[i];
        EXPECT_STREQ(report.title[i], "エラー481");
    }
}
