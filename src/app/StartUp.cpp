#include "app/StartUp.h"

#include "Game.h"
#include "records/SaveFile.h"

namespace {

// Writes the records, making the player's records folder on the first save (the data
// folder is the game's own and is never made here). When that fails the old save file is
// still intact (the writer replaces it atomically), and the player is told where the
// records could not go, and why when the save file is a symbolic link (never written
// through). Returns the program's exit code.
int SaveRecords(Game& game) {
    const std::string& folder = game.io.SavePath;
    const bool ready = !folder.empty() && (folder == game.DataPath || MakeFolders(folder));
    if (ready && WriteSaveData(game.catalogue, folder, game.random)) return 0;
    const std::string where = folder.empty() ? "the player's folder (HOME is not set)" : folder + SaveFileName;
    if (ready && SaveFileIsLink(folder))
        game.io.platform.ShowMessage("The records could not be saved to " + where +
                                         ":\rit is a symbolic link, and the game does not write through links."
                                         "\rThe link and the file it points to were left as they were.",
                                     MessageIcon::Warning, "");
    else
        game.io.platform.ShowMessage(
            "The records could not be saved to " + where + ".\rThe previous save file, if any, was left as it was.",
            MessageIcon::Warning, "");
    return 1;
}

// The folder whose save file start-up reads: the save folder, or, until a save file is
// written there, the data folder, where a portable folder kept its records before it became
// read-only. Empty when neither holds one.
std::string SavedRecordsFolder(const Game& game) {
    for (const std::string& folder : {game.io.SavePath, game.DataPath})
        if (!folder.empty() && SaveFileExists(folder + SaveFileName)) return folder;
    return "";
}

}  // namespace

void StartUp(Game& game) {
    game.io.platform.SetCaption(CaptionText);
    game.chart.ChartName.clear();
    game.io.platform.Mp3Init();
    InitSongTable(game.catalogue);
    InitRanking(game.catalogue);
    const std::string records = SavedRecordsFolder(game);
    if (!records.empty()) LoadSaveData(game.catalogue, records);
    // The player hears at once, not only when leaving, that the records in a linked file
    // are not used (and, in the save folder, that this session's cannot be kept).
    if (!records.empty() && SaveFileIsLink(records))
        game.io.platform.ShowMessage(
            "The save file " + records + SaveFileName +
                " is a symbolic link,\rand the game neither reads nor writes through links.\rThis session starts from "
                "the default records" +
                (records == game.io.SavePath ? ", and they cannot be saved." : "."),
            MessageIcon::Warning, "");
    game.io.onClose = [&game] { CloseWindow(game); };
}

void ExitProgram(Game& game) {
    const int code = SaveRecords(game);
    game.io.platform.Mp3Free();
    throw ProgramEnd{code};
}

void CloseWindow(Game& game) {
    game.io.platform.PlayMidi("");
    const int code = SaveRecords(game);
    game.io.platform.Mp3Free();
    throw ProgramEnd{code};
}
