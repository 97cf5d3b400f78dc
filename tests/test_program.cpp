// The program from start-up to its end, on the headless platform.
#include <gtest/gtest.h>

#include "Game.h"
#include "TestSupport.h"
#include "app/Program.h"
#include "headless/HeadlessPlatform.h"
#include "records/SaveFile.h"

namespace {

std::vector<std::string> Commands(const HeadlessPlatform& p) {
    std::vector<std::string> out;
    for (const auto& s : p.Sounds())
        if (s.command != "effect") out.push_back(s.command);
    return out;
}

}  // namespace

TEST(Program, CloseBoxOnTheTitleMenuSavesAndEnds) {
    TempAppFolder folder;
    HeadlessPlatform p(1000);
    p.SetTimeLimit(60000);
    p.CloseAt(1500);
    EXPECT_EQ(RunProgram(p, folder.Path()), 0);
    EXPECT_EQ(p.Captions().front(), "Vell Quillonde 2nd Volume Ver1.00");
    // Start-up prepares the MP3 player; the close box stops MIDI, saves, frees the player.
    EXPECT_EQ(Commands(p), (std::vector<std::string>{"mp3-init", "midi-stop", "mp3-free"}));
    EXPECT_TRUE(fs::exists(folder.Data() + SaveFileName));
    EXPECT_TRUE(p.Messages().empty());
}

TEST(Program, ExitSavesWithoutStoppingMidiAndTheRecordsComeBack) {
    TempAppFolder folder;
    {
        HeadlessPlatform p(1000);
        p.SetTimeLimit(60000);
        // C four times reaches EXIT.
        p.Script("at 1100 tap C; at 1300 tap C; at 1500 tap C; at 1700 tap C; at 1900 tap V");
        EXPECT_EQ(RunProgram(p, folder.Path()), 0);
        EXPECT_EQ(Commands(p), (std::vector<std::string>{"mp3-init", "mp3-free"}));
    }
    // The file now holds the defaults; change one record and start again.
    Catalogue changed;
    InitSongTable(changed);
    InitRanking(changed);
    changed.SongTable[3].Best = 4321;
    changed.SongTable[3].Unlocked = 1;
    std::mt19937 random(7);
    ASSERT_TRUE(WriteSaveData(changed, folder.Data(), random));
    HeadlessPlatform p(1000);
    p.SetTimeLimit(60000);
    p.CloseAt(1200);
    EXPECT_EQ(RunProgram(p, folder.Path()), 0);
    Catalogue reread;
    LoadSaveData(reread, folder.Data());
    EXPECT_EQ(reread.SongTable[3].Best, 4321);  // read at start-up, written back at the close
    EXPECT_EQ(reread.SongTable[3].Unlocked, 1);
}

TEST(Program, AFailedSaveSaysWhereAndStillEnds) {
    // No data folder at all: the records cannot be written anywhere (even by root).
    TempAppFolder folder;
    fs::remove_all(folder.Data());
    HeadlessPlatform p(1000);
    p.SetTimeLimit(60000);
    p.CloseAt(1500);
    EXPECT_EQ(RunProgram(p, folder.Path()), 1);
    ASSERT_EQ(p.Messages().size(), 1u);
    EXPECT_NE(p.Messages()[0].text.find(folder.Data() + SaveFileName), std::string::npos);
    EXPECT_EQ(p.Messages()[0].icon, MessageIcon::Warning);
    // The rest of the shutdown still ran.
    EXPECT_EQ(Commands(p), (std::vector<std::string>{"mp3-init", "midi-stop", "mp3-free"}));
}
