// Where the game finds its files and keeps its records: the portable folder and an
// installed tree, a game folder the player can or cannot write, and the player's folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Game.h"
#include "TestSupport.h"
#include "app/Program.h"
#include "files/Files.h"
#include "files/GameFolders.h"
#include "headless/HeadlessPlatform.h"
#include "records/SaveFile.h"

namespace {

// Takes the write bits off a folder for the test's life. FolderWritable treats such a
// folder as closed for root too, so the tests mean the same run as root or not.
class ReadOnly {
public:
    explicit ReadOnly(std::string folder) : folder_(std::move(folder)) { chmod(folder_.c_str(), 0555); }
    ~ReadOnly() { chmod(folder_.c_str(), 0755); }

private:
    std::string folder_;
};

int RunUntilClosed(const GameFolders& folders, HeadlessPlatform& p) {
    p.SetTimeLimit(60000);
    p.CloseAt(1500);
    return RunProgram(p, folders);
}

}  // namespace

TEST(GameFolders, WritableFolders) {
    TempAppFolder folder;
    EXPECT_TRUE(FolderWritable(folder.Data()));
    {
        ReadOnly closed(folder.Data());
        EXPECT_FALSE(FolderWritable(folder.Data()));
    }
    EXPECT_FALSE(FolderWritable(folder.Path() + "missing/"));
    folder.WriteData("file", "x");
    EXPECT_FALSE(FolderWritable(folder.Data() + "file"));
}

TEST(GameFolders, SaveFolderRule) {
    TempAppFolder folder;
    const std::string data = folder.Data();
    const std::string xdg = "/xdg/data";
    const std::string home = "/home/player";
    struct Case {
        const char* what;
        bool installed;
        bool writable;
        PlayerEnvironment environment;
        std::string expected;
    } cases[] = {
        {"portable, writable: beside the data", false, true, {xdg, home}, data},
        {"portable, read-only, XDG_DATA_HOME set", false, false, {xdg, home}, xdg + "/vellquillonde/"},
        {"portable, read-only, only HOME", false, false, {"", home}, home + "/.local/share/vellquillonde/"},
        {"a relative XDG_DATA_HOME does not count",
         false,
         false,
         {"rel/xdg", home + "/"},
         home + "/.local/share/vellquillonde/"},
        {"installed: never the tree, even when writable", true, true, {xdg + "/", home}, xdg + "/vellquillonde/"},
        {"installed, only HOME", true, false, {"", home}, home + "/.local/share/vellquillonde/"},
        {"no XDG_DATA_HOME and no HOME: nowhere", false, false, {"", ""}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        chmod(data.c_str(), c.writable ? 0755 : 0555);
        EXPECT_EQ(ChooseSaveFolder(data, c.installed, c.environment), c.expected);
    }
    chmod(data.c_str(), 0755);
    EXPECT_EQ(ChooseSaveFolder(folder.Path() + "missing/", false, {"", home}), home + "/.local/share/vellquillonde/");
}

TEST(GameFolders, TheRecordsFolderIsNamedTheSameWhicheverWayItIsReached) {
    TempAppFolder folder;
    const std::string real = fs::canonical(folder.Root()).string() + "/";
    fs::create_directory_symlink(folder.Root() / "data", folder.Root() / "linked");
    const struct {
        GameFolders folders;
        std::string records;
    } cases[] = {
        {{folder.Path(), folder.Data()}, real + "data/"},
        {{folder.Path(), folder.Path() + "linked/"}, real + "data/"},                  // a link to it
        {{folder.Path(), folder.Path() + "wav/../data//"}, real + "data/"},            // another spelling
        {{folder.Path(), ""}, real + "data/"},                                         // no save folder: the data
        {{folder.Path(), folder.Path() + "linked/not-yet/"}, real + "data/not-yet/"},  // made on the first save
    };
    for (const auto& c : cases) EXPECT_EQ(RecordsFolder(c.folders), c.records) << c.folders.SavePath;
}

TEST(GameFolders, TheLayoutIsFoundFromTheExecutablesFolder) {
    TempAppFolder folder;
    const PlayerEnvironment environment{"/xdg", "/home/player"};

    // Portable: the executable beside data/.
    GameFolders portable = LocateGameFolders(folder.Path(), environment);
    EXPECT_EQ(portable.AppPath, folder.Path());
    EXPECT_EQ(portable.SavePath, folder.Data());

    // Installed: <prefix>/games/ holds only executables; the files are in the share folder
    // found relative to it, wherever the prefix is.
    const fs::path prefix = folder.Root() / "moved" / "prefix";
    fs::create_directories(prefix / "games");
    fs::create_directories(prefix / "games" / VQ_SHARE_FROM_GAMES / "data");
    GameFolders installed = LocateGameFolders((prefix / "games").string(), environment);
    EXPECT_EQ(installed.AppPath, (prefix / "share/games/vellquillonde/").string());
    EXPECT_EQ(installed.SavePath, "/xdg/vellquillonde/");

    // Neither: the executable's own folder, where the missing files will be reported.
    fs::create_directories(folder.Root() / "bare");
    EXPECT_EQ(LocateGameFolders((folder.Root() / "bare").string(), environment).AppPath,
              (folder.Root() / "bare/").string());
}

TEST(GameFolders, ReadOnlyGameFolderKeepsRecordsInThePlayersFolder) {
    TempAppFolder folder;
    const std::string xdg = folder.Path() + "player/xdg";
    const std::string records = xdg + "/vellquillonde/";
    ReadOnly closed(folder.Data());
    const GameFolders folders = LocateGameFolders(folder.Path(), {xdg, folder.Path() + "player"});
    ASSERT_EQ(folders.SavePath, records);

    HeadlessPlatform first(1000);
    EXPECT_EQ(RunUntilClosed(folders, first), 0);
    EXPECT_TRUE(first.Messages().empty());
    ASSERT_TRUE(fs::exists(records + SaveFileName));
    EXPECT_EQ(fs::status(records).permissions(), fs::perms::owner_all);  // made private on the first save
    EXPECT_TRUE(fs::is_empty(folder.Data()));

    // A second start reads them back, and the next end writes them to the same place.
    Catalogue changed;
    InitSongTable(changed);
    InitRanking(changed);
    changed.Ranking[0].Name = "NEW";
    std::mt19937 random(3);
    ASSERT_TRUE(WriteSaveData(changed, records, random));
    HeadlessPlatform second(1000);
    EXPECT_EQ(RunUntilClosed(folders, second), 0);
    Catalogue reread;
    LoadSaveData(reread, records);
    EXPECT_EQ(reread.Ranking[0].Name, "NEW");
    EXPECT_TRUE(fs::is_empty(folder.Data()));
}

TEST(GameFolders, RecordsLeftInAReadOnlyPortableFolderAreCarriedOver) {
    TempAppFolder folder;
    Catalogue old;
    InitSongTable(old);
    InitRanking(old);
    old.SongTable[2].Best = 777;
    std::mt19937 random(5);
    ASSERT_TRUE(WriteSaveData(old, folder.Data(), random));
    const std::string oldFile = ReadFile(folder.Data() + SaveFileName);
    ReadOnly closed(folder.Data());

    struct Case {
        const char* what;
        std::string home;
        std::string where;  // where the failure message says the records could not go
    } cases[] = {
        {"writable home", folder.Path() + "home", ""},
        // A regular file as HOME: nothing can be made under it, even by root.
        {"unwritable home", folder.Data() + SaveFileName,
         folder.Data() + SaveFileName + "/.local/share/vellquillonde/savedata.dat"},
        {"no home at all", "", "the player's folder (HOME is not set)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GameFolders folders = LocateGameFolders(folder.Path(), {"", c.home});
        HeadlessPlatform p(1000);
        EXPECT_EQ(RunUntilClosed(folders, p), c.where.empty() ? 0 : 1);
        if (c.where.empty()) {
            Catalogue carried;
            LoadSaveData(carried, folders.SavePath);
            EXPECT_EQ(carried.SongTable[2].Best, 777);
            EXPECT_TRUE(p.Messages().empty());
        } else {
            ASSERT_EQ(p.Messages().size(), 1u);
            EXPECT_EQ(p.Messages()[0].text, "The records could not be saved to " + c.where +
                                                ".\rThe previous save file, if any, was left as it was.");
        }
        EXPECT_EQ(ReadFile(folder.Data() + SaveFileName), oldFile);  // the game's folder is never written
    }
}

// A bounded read returns the whole of a file up to the limit and says whether more follows,
// whatever the file's size against the limit (the buffer is sized from the file, not the limit).
TEST(Files, BoundedReadsStopAtTheLimit) {
    TempAppFolder dir;
    const size_t limit = 10000;
    for (const size_t size : {size_t{0}, size_t{1}, limit - 1, limit, limit + 1, limit * 5}) {
        SCOPED_TRACE(size);
        std::string content(size, '\0');
        for (size_t i = 0; i < size; ++i) content[i] = static_cast<char>('a' + i % 26);
        const std::string path = dir.Data() + "file.bin";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
        const std::optional<FileHead> head = ReadFileHead(path, limit);
        ASSERT_TRUE(head.has_value());
        EXPECT_EQ(head->cut, size > limit);
        EXPECT_EQ(head->bytes, content.substr(0, limit));
    }
    EXPECT_FALSE(ReadFileHead(dir.Data() + "missing.bin", limit).has_value());
    EXPECT_FALSE(ReadFileHead(dir.Data(), limit).has_value());
}
