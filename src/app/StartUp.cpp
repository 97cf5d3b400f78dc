#include "app/StartUp.h"

#include "Game.h"
#include "records/SaveFile.h"

namespace {

// Writes the records. When that fails the old save file is still intact (the writer
// replaces it atomically), and the player is told where the records could not go.
// Returns the program's exit code.
int SaveRecords(Game& game) {
    if (WriteSaveData(game.catalogue, game.DataPath, game.random)) return 0;
    game.io.platform.ShowMessage("The records could not be saved to " + game.DataPath + SaveFileName +
                                     ".\rThe previous save file, if any, was left as it was.",
                                 MessageIcon::Warning, "");
    return 1;
}

}  // namespace

void StartUp(Game& game) {
    game.io.platform.SetCaption(CaptionText);
    game.chart.ChartName.clear();
    game.io.platform.Mp3Init();
    InitSongTable(game.catalogue);
    InitRanking(game.catalogue);
    if (SaveFileExists(game.DataPath + SaveFileName)) LoadSaveData(game.catalogue, game.DataPath);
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
