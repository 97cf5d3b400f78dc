#include "app/GameModes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "Game.h"
#include "app/OwnSongsMode.h"
#include "chart/ChartLoader.h"
#include "play/SongSetup.h"
#include "screens/Ending.h"
#include "screens/SongSelect.h"
#include "screens/TextLayout.h"

namespace {
// The songs each stage of a normal run offers, as they stand between "SS" and "EE".
constexpr std::array<const char*, 4> StageLists = {"000102", "0304", "0506", "07"};
constexpr int16_t LastStage = 4;
constexpr int16_t ExtraStageRank = 8;  // S or better on stage 3 opens stage 4

// FREE MODE offers every unlocked song of the catalogue, in ascending order.
std::string FreeModeList(const Catalogue& catalogue) {
    std::string list = "SS";
    for (int i = 0; i < CatalogueSongs; ++i)
        if (catalogue.SongTable[static_cast<size_t>(i)].Unlocked == 1) list += TwoDigits(i);
    return list + "EE";
}

void UnlockWithTwin(Catalogue& catalogue, int16_t song) {
    catalogue.SongTable[static_cast<size_t>(song)].Unlocked = 1;
    if (song >= 0 && song < static_cast<int16_t>(HardTwin.size()))
        catalogue.SongTable[static_cast<size_t>(HardTwin[static_cast<size_t>(song)])].Unlocked = 1;
}

bool SongFailed(const std::string& resultCode) {
    return resultCode.rfind("-1", 0) == 0;
}

void RunFreeMode(Game& game) {
    for (;;) {
        game.io.platform.SetCaption(CaptionText);
        game.SelectList = FreeModeList(game.catalogue);
        SelectSong(game);
        if (game.SelectedSong == OwnSongsChosen) {
            RunOwnSongs(game);
            continue;
        }
        if (game.SelectedSong < 0) return;
        PlaySong(game);  // the outcome does not matter here: the list comes again
    }
}

void RunNormalMode(Game& game) {
    for (;;) {
        game.io.platform.SetCaption(CaptionText);
        if (game.StageNo < 1 || game.StageNo > LastStage) return;  // not a stage of a run
        game.SelectList = std::string("SS") + StageLists[static_cast<size_t>(game.StageNo - 1)] + "EE";
        SelectSong(game);
        if (game.SelectedSong < 0) return;  // only an empty list can be left

        // A song that could not start was not played: the same stage is offered again and
        // the run stays exactly as it was.
        if (!PlaySong(game)) continue;
        game.PlayedList += "-" + game.catalogue.SongTable[static_cast<size_t>(game.SelectedSong)].Code;

        if (SongFailed(game.ResultCode)) {
            ShowGameOver(game);
            return;
        }
        ApplyStageResult(game);
        UnlockWithTwin(game.catalogue, game.SelectedSong);
        if (game.StageNo == LastStage + 1) {
            ShowEnding(game, 1);
            return;
        }
        if (game.StageNo == LastStage && game.LastRank < ExtraStageRank) {
            ShowEnding(game, 0);
            return;
        }
    }
}
}  // namespace

void RunGameMode(Game& game) {
    if (game.GameMode == NormalMode)
        RunNormalMode(game);
    else
        RunFreeMode(game);
}

bool PlaySong(Game& game) {
    if (game.SelectedSong < 0 || game.SelectedSong >= SongSlots) return false;
    const SongInfo& song = game.catalogue.SongTable[static_cast<size_t>(game.SelectedSong)];
    if (!LoadChart(game, song.ChartFile)) return false;
    if (!SetUpSong(game)) return false;
    // The results screen is left with Z; return only once it is up again.
    WaitKeysUp(game.io, {KeyZ});
    return true;
}

void ApplyStageResult(Game& game) {
    const std::string& code = game.ResultCode;
    game.TotalScore = SaturatedSum(game.TotalScore, ResultPoints(code));
    game.LastRank = static_cast<int16_t>(std::clamp<int64_t>(LeadingInteger(code.substr(0, 2)), 0, 11));
    game.StageNo = static_cast<int16_t>(game.StageNo + 1);
}
