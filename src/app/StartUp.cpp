#include "app/StartUp.h"

#include <ctime>
#include <functional>

#include "Game.h"
#include "files/Files.h"
#include "records/SaveFile.h"

namespace {

// A damaged save file is kept aside by a second link to it where the file system has
// them; elsewhere it is copied, when it is no larger than this (a valid one holds about a
// kilobyte). A larger one is left in place, untouched.
constexpr size_t KeptCopyLimit = 1 << 20;

// What became of the records' writing. Writing can fail (the folder is read-only, the save
// file is a symbolic link, ...); the old save file is then still intact.
enum class SaveResult { Saved, Failed, Untouchable };

// Writes the records, making the player's records folder on the first save (the data
// folder is the game's own and is never made here).
SaveResult WriteRecords(Game& game) {
    if (game.SaveFileUntouchable) return SaveResult::Untouchable;
    const std::string& folder = game.io.SavePath;
    const bool ready = !folder.empty() && (folder == game.DataPath || MakeFolders(folder));
    return ready && WriteSaveData(game.catalogue, folder, game.random) ? SaveResult::Saved : SaveResult::Failed;
}

// Writes the records once, whoever asks first; returns the exit code and, for the caller
// that did the writing, what became of it.
int SaveRecordsOnce(Game& game, std::optional<SaveResult>& result) {
    std::lock_guard<std::mutex> lock(game.SaveLock);
    if (!game.SaveOutcome) {
        result = WriteRecords(game);
        game.SaveOutcome = *result == SaveResult::Saved ? 0 : 1;
    }
    return *game.SaveOutcome;
}

// Writes the records and, when that failed, tells the player where the records could not
// go, and why when the save file is a symbolic link (never written through) or a damaged
// file that could not be kept aside. Returns the program's exit code.
int SaveRecords(Game& game) {
    std::optional<SaveResult> result;
    const int code = SaveRecordsOnce(game, result);
    if (!result || *result == SaveResult::Saved) return code;
    const std::string& folder = game.io.SavePath;
    const std::string where = folder.empty() ? "the player's folder (HOME is not set)" : folder + SaveFileName;
    if (*result == SaveResult::Untouchable)
        game.io.platform.ShowMessage("The records were not saved to " + where +
                                         ":\rthe damaged save file there could not be kept aside,"
                                         "\rso it was left as it was.",
                                     MessageIcon::Warning, "");
    else if (!folder.empty() && SaveFileIsLink(folder))
        game.io.platform.ShowMessage("The records could not be saved to " + where +
                                         ":\rit is a symbolic link, and the game does not write through links."
                                         "\rThe link and the file it points to were left as they were.",
                                     MessageIcon::Warning, "");
    else
        game.io.platform.ShowMessage(
            "The records could not be saved to " + where + ".\rThe previous save file, if any, was left as it was.",
            MessageIcon::Warning, "");
    return code;
}

// The folder whose save file start-up reads: the save folder, or, until a save file is
// written there, the data folder, where a portable folder kept its records before it became
// read-only. Empty when neither holds one.
std::string SavedRecordsFolder(const Game& game) {
    for (const std::string& folder : {game.io.SavePath, game.DataPath})
        if (!folder.empty() && SaveFileExists(folder + SaveFileName)) return folder;
    return "";
}

// The ending of a kept damaged save file's name: ".damaged-" and the local date and time,
// so that the player can tell when it was found.
std::string DamagedTag() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char stamp[32] = "";
    if (localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return std::string(".damaged-") + stamp;
}

// From the moment the records are read, a stop from outside that the game cannot answer
// in time (see Platform::SetStopKeeper) still writes them, as the close box would.
void KeepRecordsOnStop(Game& game) {
    game.io.platform.SetStopKeeper([&game] {
        std::optional<SaveResult> result;
        return SaveRecordsOnce(game, result);
    });
}

// After a save file in `records` was found damaged: keeps it aside under another name
// (when the records are saved to that folder, where the next save would replace it), and
// returns what to tell the player: what was lost and where the damaged file is.
std::string KeepDamagedSaveFile(Game& game, const std::string& records, int damagedLines) {
    const std::string file = records + SaveFileName;
    std::string text = "The records in " + file + " could not be read";
    if (damagedLines < SaveFileLines)
        text += " whole:\r" + std::to_string(damagedLines) + " of its " + std::to_string(SaveFileLines) +
                (damagedLines == 1 ? " lines is" : " lines are") +
                " damaged or missing.\rThe records that could be read are used, the defaults for the rest.";
    else
        text += ".\rThis session starts from the default records.";
    if (records != game.io.SavePath) {
        text += "\rThe damaged file is left as it is.";
    } else if (const std::optional<std::string> kept = KeepCopyBeside(file, DamagedTag(), KeptCopyLimit)) {
        text += "\rThe damaged file was kept as\r" + *kept + ".";
    } else {
        game.SaveFileUntouchable = true;
        text +=
            "\rThe damaged file could not be kept aside,\rso it is left as it is and the records will not be saved.";
    }
    return text;
}

// Reads the saved records over the defaults. Returns what the player is to be told at
// once when they cannot be used (empty when they can): a symbolic link is not read (and,
// in the save folder, not written); a damaged file is read as far as it can be and kept
// aside.
std::string ReadSavedRecords(Game& game) {
    const std::string records = SavedRecordsFolder(game);
    if (records.empty()) return "";
    if (SaveFileIsLink(records))
        return "The save file " + records + SaveFileName +
               " is a symbolic link,\rand the game neither reads nor writes through links.\rThis session starts from "
               "the default records" +
               (records == game.io.SavePath ? ", and they cannot be saved." : ".");
    const int damagedLines = LoadSaveData(game.catalogue, records);
    return damagedLines > 0 ? KeepDamagedSaveFile(game, records, damagedLines) : "";
}

}  // namespace

void StartUp(Game& game) {
    game.io.platform.SetCaption(CaptionText);
    game.chart.ChartName.clear();
    game.io.platform.Mp3Init();
    InitSongTable(game.catalogue);
    InitRanking(game.catalogue);
    // What a save cut short by the end of the process left behind.
    if (!game.io.SavePath.empty()) RemoveStaleTemporaries(game.io.SavePath + SaveFileName);
    const std::string trouble = ReadSavedRecords(game);
    KeepRecordsOnStop(game);
    if (!trouble.empty()) game.io.platform.ShowMessage(trouble, MessageIcon::Warning, "");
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
