// Every file the game and the chart tool write, with a symbolic link planted where it goes:
// the link is never written through, the file it points to stays byte for byte as it was,
// and the link itself is kept.
#include <gtest/gtest.h>

#include <functional>

#include "Game.h"
#include "TestSupport.h"
#include "app/Program.h"
#include "headless/HeadlessPlatform.h"
#include "records/SaveFile.h"

namespace {

// The outcome of one write with a link planted: its exit status and what it said.
struct Attempt {
    int status;
    std::string said;
};

// The whole program on the headless platform, closed on the title menu (which saves).
Attempt RunGame(const GameFolders& folders) {
    HeadlessPlatform p(1000);
    p.SetTimeLimit(60000);
    p.CloseAt(1500);
    Attempt attempt{RunProgram(p, folders), ""};
    for (const auto& message : p.Messages()) attempt.said += message.text + "\n";
    return attempt;
}

Attempt EncodeChart(const std::string& folder, const std::string& out) {
    std::ofstream(folder + "plain.txt", std::ios::binary) << "T\r\nm.mid\r\n\r\n\r\n\r\n0,120\r\nZXCVB\r\n";
    const ToolRun run = RunCommand(std::string(VQ_GAME_DIR) + "/vqchart encode " + folder + "plain.txt " + out);
    return {run.status, run.output};
}

// The names in `folder` that a writer's temporary file would have.
std::vector<std::string> Temporaries(const fs::path& folder) {
    std::vector<std::string> found;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored))
        if (entry.path().extension() == ".tmp") found.push_back(entry.path().filename().string());
    return found;
}

}  // namespace

TEST(WrittenFiles, PlantedLinksAreNeverWrittenThrough) {
    struct Case {
        const char* what;
        // Where the link goes, given the game's folder, and where it points, given a
        // folder outside it.
        std::function<std::string(const TempAppFolder&)> link;
        std::function<std::string(const TempAppFolder&)> target;
        bool targetExists;
        // Writes (the game or the chart tool) with the link in place.
        std::function<Attempt(const TempAppFolder&)> write;
        const char* mustSay;
    };
    const auto saveFile = [](const TempAppFolder& f) { return f.Data() + SaveFileName; };
    const auto playerFolder = [](const TempAppFolder& f) { return f.Path() + "xdg/vellquillonde"; };
    const auto outsideFile = [](const TempAppFolder& f) { return f.Path() + "notes.txt"; };
    const auto nowhere = [](const TempAppFolder& f) { return f.Path() + "nothing-here"; };
    const auto portableGame = [](const TempAppFolder& f) { return RunGame(PortableFolders(f.Path())); };
    const auto installedGame = [](const TempAppFolder& f) {
        return RunGame({f.Path(), f.Path() + "xdg/vellquillonde/"});
    };
    const auto chartTool = [](const TempAppFolder& f) { return EncodeChart(f.Data(), f.Data() + "out.sdx"); };
    const Case cases[] = {
        {"the save file in the game's data folder", saveFile, outsideFile, true, portableGame, "symbolic link"},
        {"the save file, a link pointing nowhere", saveFile, nowhere, false, portableGame, "symbolic link"},
        {"the save file in the player's records folder",
         [](const TempAppFolder& f) {
             fs::create_directories(f.Path() + "xdg/vellquillonde");
             return f.Path() + "xdg/vellquillonde/" + SaveFileName;
         },
         outsideFile, true, installedGame, "symbolic link"},
        {"the player's records folder, a link pointing nowhere",
         [&](const TempAppFolder& f) {
             fs::create_directories(f.Path() + "xdg");
             return playerFolder(f);
         },
         nowhere, false, installedGame, "could not be saved"},
        {"vqchart's output", [](const TempAppFolder& f) { return f.Data() + "out.sdx"; }, outsideFile, true, chartTool,
         "symbolic link"},
        {"vqchart's output, a link pointing nowhere", [](const TempAppFolder& f) { return f.Data() + "out.sdx"; },
         nowhere, false, chartTool, "symbolic link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempAppFolder game, outside;
        const std::string link = c.link(game);
        const std::string target = c.target(outside);
        const std::string precious = "the player's own notes\n";
        if (c.targetExists) std::ofstream(target, std::ios::binary) << precious;
        fs::create_symlink(target, link);

        const Attempt attempt = c.write(game);
        EXPECT_EQ(attempt.status, 1);
        EXPECT_NE(attempt.said.find(c.mustSay), std::string::npos) << attempt.said;
        EXPECT_NE(attempt.said.find(link), std::string::npos) << "says where: " << attempt.said;
        ASSERT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), target);
        if (c.targetExists)
            EXPECT_EQ(ReadFile(target), precious);
        else
            EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
        EXPECT_EQ(std::distance(fs::directory_iterator(outside.Root()), fs::directory_iterator()),
                  c.targetExists ? 3 : 2)  // data/, wav/ and the file
            << "nothing new outside";
        EXPECT_TRUE(Temporaries(fs::path(link).parent_path()).empty());
    }
}

TEST(WrittenFiles, ALinkedSaveFileIsNeitherReadNorReplaced) {
    // Valid records behind the link: start-up does not take them, says so at once, and the
    // close box's save is refused with the same reason.
    TempAppFolder game, outside;
    Catalogue played;
    InitSongTable(played);
    InitRanking(played);
    played.SongTable[2].Unlocked = 1;
    std::mt19937 random(3);
    ASSERT_TRUE(WriteSaveData(played, outside.Data(), random));
    const std::string before = ReadFile(outside.Data() + SaveFileName);
    fs::create_symlink(outside.Data() + SaveFileName, game.Data() + SaveFileName);

    HeadlessPlatform p(1000);
    p.SetTimeLimit(60000);
    p.CloseAt(1500);
    Game state(p, PortableFolders(game.Path()));
    EXPECT_EQ(RunProgram(state), 1);
    EXPECT_EQ(state.catalogue.SongTable[2].Unlocked, 0) << "the linked records were not read";
    ASSERT_EQ(p.Messages().size(), 2u);
    EXPECT_EQ(p.Messages()[0].text, "The save file " + game.Data() + SaveFileName +
                                        " is a symbolic link,\rand the game neither reads nor writes through "
                                        "links.\rThis session starts from the default records, and they cannot "
                                        "be saved.");
    EXPECT_LT(p.Messages()[0].tick, 1100u) << "told at start-up";
    EXPECT_EQ(p.Messages()[1].text, "The records could not be saved to " + game.Data() + SaveFileName +
                                        ":\rit is a symbolic link, and the game does not write through links.\r"
                                        "The link and the file it points to were left as they were.");
    EXPECT_EQ(ReadFile(outside.Data() + SaveFileName), before);
}
