/*
 * Runs the program from start-up to its end. The title-menu loop never returns; ExitProgram or
 * CloseWindow throws ProgramEnd, which RunProgram(Game&) catches for the exit code.
 */
#include "app/Program.h"

#include "Game.h"
#include "app/GameModes.h"
#include "app/StartUp.h"
#include "app/TitleMenu.h"
#include "screens/Ranking.h"

namespace {

// GameMode is reset before each menu; NORMAL MODE starts a fresh run, FREE MODE keeps run state,
// and EXIT reaches ExitProgram, which throws.
[[noreturn]] void RunMenuLoop(Game& game) {
    for (;;) {
        game.GameMode = NormalMode;
        RunTitleMenu(game);
        switch (game.GameMode) {
            case NormalMode:
                game.StageNo = 1;
                game.TotalScore = 0;
                game.PlayedList.clear();
                RunGameMode(game);
                break;
            case FreeMode: RunGameMode(game); break;
            case RankingMenu: ShowRanking(game); break;
            case RecordMenu: ShowRecords(game); break;
            default: ExitProgram(game);
        }
    }
}

}  // namespace

int RunProgram(Platform& platform, const GameFolders& folders, int audioOffsetMs, std::vector<std::string> notices,
               SongPlaces songPlaces, const GameOptions& options) {
    Game game(platform, folders);
    game.own.places = std::move(songPlaces);
    game.AudioOffsetMs = audioOffsetMs;
    game.Options = options;
    game.Notices = std::move(notices);
    return RunProgram(game);
}

int RunProgram(Game& game) {
    // The records are kept from outside only while this game lives.
    struct KeeperCleared {
        Platform& platform;
        ~KeeperCleared() { platform.SetStopKeeper({}); }
    } keeperCleared{game.io.platform};
    try {
        StartUp(game);
        RunMenuLoop(game);
    } catch (const ProgramEnd& end) {
        return end.exitCode;
    }
}

int RunProgram(Platform& platform, const std::string& appPath) {
    return RunProgram(platform, PortableFolders(appPath));
}
