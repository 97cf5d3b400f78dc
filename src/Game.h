// All of the game's state, in one object created by main() (or by a test). Every
// procedure takes the Game, or only the part it needs; there are no globals, so two
// games can live in one process.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "chart/Chart.h"
#include "platform/Io.h"
#include "platform/Surface.h"
#include "play/PlayState.h"
#include "records/Catalogue.h"
#include "songs/OwnSongs.h"

// "Vell Quillonde 2nd Volume", " Ver", "1.00".
inline constexpr const char* ProductTitle = "Vell Quillonde 2nd Volume";
inline constexpr const char* ProductVersion = "1.00";
inline const std::string CaptionText = std::string(ProductTitle) + " Ver" + ProductVersion;

// The player's choices from the settings file; each default is the game as it always was.
struct GameOptions {
    bool smoothMotion = false;        // notes moved at the display's rate, not once a step
    bool timingMarks = false;         // FAST or SLOW by a judgement; the presses' median on the results
    bool freeModeFail = true;         // an emptied gauge ends a FREE MODE song
    bool freeModeListOnLast = false;  // FREE MODE's list opens on the song just played
};

enum GameModeChoice : int16_t { NormalMode = 0, FreeMode = 1, RankingMenu = 2, RecordMenu = 3, ExitMenu = 4 };

struct Game {
    Game(Platform& platform, const GameFolders& folders);
    // The portable folder at `appPath`, records beside the data.
    Game(Platform& platform, const std::string& appPath);

    Io io;
    std::string& DataPath = io.DataPath;

    Catalogue catalogue;

    // The run: the title menu's choice and the state of one normal run.
    int16_t GameMode = 0;
    std::string SelectList;
    int16_t SelectedSong = 0;
    int16_t StageNo = 1;
    int32_t TotalScore = 0;
    std::string PlayedList;
    int16_t LastRank = 0;
    // What the game said only on standard error as it started (a refused line of the
    // settings file, no sound, ...), one sentence each: the title screen shows them too.
    std::vector<std::string> Notices;

    LoadedChart chart;
    PlayState play;
    // The player's own songs: their places, list and records.
    OwnSongs own;
    // Milliseconds by which the step clock starts after the music reaches the sound device
    // (the player's audio offset; negative: before).
    int32_t AudioOffsetMs = 0;
    GameOptions Options;
    std::string ResultCode = "00000";

    // Off-screen pictures.
    Surface PicBG{320, 320};
    Surface PicMain{320, 320};
    Surface PicChip0;     // built-in chip sheet, 352 x 32
    Surface PicChipMask;  // built-in mask sheet, 352 x 32
    Surface PicChip{352, 32};
    Surface PicObj{32, 32, Colour::White};

    // Draws the random letters of locked songs in the save file; seeded from the clock.
    std::mt19937 random;

    // The records are written once at the end: by EXIT, the close box, or a stop signal
    // that the game could not answer in time (then on another thread). The exit code of
    // that writing, taken under the lock.
    std::mutex SaveLock;
    std::optional<int> SaveOutcome;
    // A damaged save file that could not be kept aside under another name: this session's
    // records are not saved over it.
    bool SaveFileUntouchable = false;
};
