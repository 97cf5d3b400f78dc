// A damaged save file at start-up: the records that can be read are used, the player is
// told once, and the damaged file is kept aside before anything is saved over it. Also
// the temporary files of a save cut short, removed at start-up.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "Game.h"
#include "RecordsSupport.h"
#include "TestSupport.h"
#include "app/Program.h"
#include "files/Files.h"
#include "headless/HeadlessPlatform.h"
#include "records/SaveFile.h"

namespace {

const std::string Fixtures = std::string(VQ_SOURCE_DIR) + "/tests/fixtures/save/";

// The records of a save file, read into the defaults.
Catalogue RecordsOf(const std::string& content) {
    Catalogue c;
    InitSongTable(c);
    InitRanking(c);
    LoadSaveText(c, content);
    return c;
}

// The names in `folder` that begin with `start`.
std::vector<std::string> NamesStartingWith(const std::string& folder, const std::string& start) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(start, 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(DamagedSave, KeptAsideReadAsFarAsItCanBeAndTheRecordsSavedAnew) {
    const std::string whole = ReadFile(Fixtures + "whole.dat");
    ASSERT_EQ(whole.size(), 948u);
    const Catalogue saved = RecordsOf(whole);
    struct Case {
        const char* fixture;
        int damagedLines;
        int defaultSong;  // a song of the catalogue that reads as its default, or -1
    } cases[] = {
        // Every line of the hall of fame and of the sixteen songs is whole; songs 27..39
        // of the forty records are cut off.
        {"cut-at-700.dat", 13, -1},
        // One hexadecimal letter changed in the best score of song 3.
        {"score-letter-changed.dat", 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string damaged = ReadFile(Fixtures + c.fixture);
        ASSERT_FALSE(damaged.empty());
        TempAppFolder folder;
        folder.WriteData(SaveFileName, damaged);

        HeadlessPlatform p(1000);
        p.SetTimeLimit(60000);
        p.CloseAt(1500);
        Game game(p, PortableFolders(folder.Path()));
        EXPECT_EQ(RunProgram(game), 0);

        Catalogue expected = saved;
        if (c.defaultSong >= 0) {
            expected.SongTable[c.defaultSong] = RecordsOf("").SongTable[c.defaultSong];
            EXPECT_NE(saved.SongTable[c.defaultSong].Best, 0) << "the fixture's damaged record held a score";
        }
        ExpectSameRecords(game.catalogue, expected, CatalogueSongs);

        const std::vector<std::string> kept = NamesStartingWith(folder.Data(), std::string(SaveFileName) + ".");
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].rfind(std::string(SaveFileName) + ".damaged-", 0), 0u) << kept[0];
        EXPECT_EQ(ReadFile(folder.Data() + kept[0]), damaged) << "kept byte for byte";

        ASSERT_EQ(p.Messages().size(), 1u);
        EXPECT_EQ(p.Messages()[0].text, "The records in " + folder.Data() + SaveFileName +
                                            " could not be read whole:\r" + std::to_string(c.damagedLines) +
                                            " of its 45 lines " + (c.damagedLines == 1 ? "is" : "are") +
                                            " damaged or missing.\rThe records that could be read are used, the "
                                            "defaults for the rest.\rThe damaged file was kept as\r" +
                                            folder.Data() + kept[0] + ".");
        EXPECT_LT(p.Messages()[0].tick, 1100u) << "told at start-up";

        // The close box saved the records as they were read, in a whole file.
        const std::string written = ReadFile(folder.Data() + SaveFileName);
        Catalogue reread = RecordsOf("");
        EXPECT_EQ(LoadSaveText(reread, written), 0);
        ExpectSameRecords(reread, expected, CatalogueSongs);
    }
}

TEST(DamagedSave, WhatCannotBeReadAtAllStartsFromTheDefaults) {
    // A file of no lines at all: nothing to keep, but the file is still kept aside; and a
    // damaged file in a data folder the records no longer go to is left where it is.
    struct Case {
        const char* what;
        bool playerFolder;
        const char* says;
    } cases[] = {
        {"in the save folder", false, "The damaged file was kept as"},
        {"in the data folder, saving elsewhere", true, "The damaged file is left as it is."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempAppFolder folder;
        folder.WriteData(SaveFileName, "not a save file at all");
        GameFolders folders = PortableFolders(folder.Path());
        if (c.playerFolder) folders.SavePath = folder.Path() + "player/";

        HeadlessPlatform p(1000);
        p.SetTimeLimit(60000);
        p.CloseAt(1500);
        Game game(p, folders);
        EXPECT_EQ(RunProgram(game), 0);
        ExpectSameRecords(game.catalogue, RecordsOf(""), CatalogueSongs);
        ASSERT_EQ(p.Messages().size(), 1u);
        const std::string& text = p.Messages()[0].text;
        EXPECT_EQ(text.rfind("The records in " + folder.Data() + SaveFileName +
                                 " could not be read.\rThis session starts from the default records.\r",
                             0),
                  0u)
            << text;
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        EXPECT_EQ(NamesStartingWith(folder.Data(), SaveFileName).size(), c.playerFolder ? 1u : 2u)
            << "the save file, and its kept copy beside it";
        if (c.playerFolder) {
            EXPECT_EQ(ReadFile(folder.Data() + SaveFileName), "not a save file at all");
            EXPECT_EQ(LoadSaveText(game.catalogue, ReadFile(folders.SavePath + SaveFileName)), 0);
        } else {
            EXPECT_EQ(LoadSaveText(game.catalogue, ReadFile(folder.Data() + SaveFileName)), 0) << "saved anew";
        }
    }
}

TEST(DamagedSave, AKeptCopyNeverReplacesAnEarlierOne) {
    TempAppFolder folder;
    const std::string path = folder.Data() + SaveFileName;
    folder.WriteData(SaveFileName, "second");
    folder.WriteData(std::string(SaveFileName) + ".damaged-x", "first");
    folder.WriteData(std::string(SaveFileName) + ".damaged-x-2", "also first");
    EXPECT_EQ(KeepCopyBeside(path, ".damaged-x", 1 << 20), path + ".damaged-x-3");
    EXPECT_EQ(ReadFile(path + ".damaged-x"), "first");
    EXPECT_EQ(ReadFile(path + ".damaged-x-2"), "also first");
    EXPECT_EQ(ReadFile(path + ".damaged-x-3"), "second");

    // Only an ordinary file is kept: never a link, nor what it points to, nor a FIFO.
    TempAppFolder outside;
    outside.WriteData("notes", "the player's notes");
    fs::create_symlink(outside.Data() + "notes", folder.Data() + "linked");
    EXPECT_FALSE(KeepCopyBeside(folder.Data() + "linked", ".kept", 1 << 20));
    ASSERT_EQ(mkfifo((folder.Data() + "fifo").c_str(), 0600), 0);
    EXPECT_FALSE(KeepCopyBeside(folder.Data() + "fifo", ".kept", 1 << 20));
    EXPECT_TRUE(NamesStartingWith(folder.Data(), "linked.").empty());
    EXPECT_TRUE(NamesStartingWith(folder.Data(), "fifo.").empty());
}

TEST(DamagedSave, StaleTemporariesOfTheSaveFileAreRemovedAtStartUp) {
    TempAppFolder folder, outside;
    const std::string save = std::string(SaveFileName);
    outside.WriteData("notes", "the player's notes");
    const std::vector<std::string> stale = {save + ".AbC123.tmp", save + ".zz9ZZ0.tmp"};
    for (const std::string& name : stale) folder.WriteData(name, "half a save");
    // Names the writer never makes, a link and a folder of its names: all left alone.
    const std::vector<std::string> others = {save + ".AbC12.tmp", save + ".AbC1234.tmp", save + ".AbC-23.tmp",
                                             "other.dat.AbC123.tmp", save + ".AbC123.tmpx"};
    for (const std::string& name : others) folder.WriteData(name, "not ours");
    fs::create_symlink(outside.Data() + "notes", folder.Data() + save + ".LINK00.tmp");
    fs::create_directory(folder.Data() + save + ".FOLDER.tmp");

    HeadlessPlatform p(1000);
    p.SetTimeLimit(60000);
    p.CloseAt(1500);
    EXPECT_EQ(RunProgram(p, PortableFolders(folder.Path())), 0);
    EXPECT_TRUE(p.Messages().empty());
    for (const std::string& name : stale) EXPECT_FALSE(fs::exists(folder.Data() + name)) << name;
    for (const std::string& name : others) EXPECT_EQ(ReadFile(folder.Data() + name), "not ours") << name;
    EXPECT_TRUE(fs::is_symlink(folder.Data() + save + ".LINK00.tmp"));
    EXPECT_EQ(ReadFile(outside.Data() + "notes"), "the player's notes");
    EXPECT_TRUE(fs::is_directory(folder.Data() + save + ".FOLDER.tmp"));
    EXPECT_TRUE(fs::exists(folder.Data() + save)) << "the records were saved";
}
