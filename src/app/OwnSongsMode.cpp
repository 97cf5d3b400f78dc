/*
 * Runs the player's own songs from FREE MODE, keeping its state in game.own across visits. The
 * records file is read once per session. The songs folders are scanned through RunAside, with a
 * progress screen passed along. The chosen charts are then played in a loop until the list is
 * left. The scanned library stays for the next visit unless it held nothing playable.
 */
#include "app/OwnSongsMode.h"

#include <ctime>
#include <memory>

#include "Game.h"
#include "files/Files.h"
#include "play/OwnSongSetup.h"
#include "screens/OwnSongList.h"

namespace {

// The progress screen stays hidden for the first 500 ms of a scan and is then redrawn at most
// every 100 ms.
constexpr int ProgressAfterMs = 500;
constexpr int ProgressEveryMs = 100;

// When localtime_r fails the stamp stays empty and the suffix is just ".damaged-".
std::string DamagedTag() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char stamp[32] = "";
    if (localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return std::string(".damaged-") + stamp;
}

void Tell(Game& game, const std::string& text) {
    game.io.platform.ShowMessage(text, MessageIcon::Warning, "");
}

// The scan of the songs folders, run aside; from half a second on, the screen counts the
// songs found so far.
void ScanOwnSongs(Game& game) {
    Io& io = game.io;
    // Copied, and captured by value with the shared progress, so the scanning lambda needs nothing
    // from game; the screen reads the count with load().
    const SongPlaces places = game.own.places;
    auto progress = std::make_shared<ScanProgress>();
    const uint32_t start = io.TickCount();
    uint32_t lastShown = start;
    bool shown = false;
    const auto showProgress = [&] {
        const uint32_t now = io.TickCount();
        // E.g. at 300 ms nothing is drawn; at 520 it draws and sets lastShown; at 580 it is
        // skipped (60 < 100); at 620 it draws again.
        if (TickDiff(now, start) < ProgressAfterMs || (shown && TickDiff(now, lastShown) < ProgressEveryMs)) return;
        shown = true;
        lastShown = now;
        FillBox(io.window, 0, 0, 320, 320, Colour::Black);
        PrintText(io, 8, 8, "YOUR SONGS", 18, Colour::Cyan);
        PrintText(io, 40, 140, "Reading your songs...", 14, Colour::White);
        const int songs = progress->songs.load();
        PrintText(io, 40, 164, std::to_string(songs) + (songs == 1 ? " song" : " songs") + " found", 12, Colour::Yellow);
        io.Refresh();
    };
    game.own.library = RunAside<SongLibrary>(
        io, [places, progress] { return ScanSongs(places.roots, places.cacheFile, progress.get()); }, showProgress);
}

// A song counts only with no fault text and at least one difficulty; an empty library gives false.
bool AnyPlayable(const SongLibrary& library) {
    for (const SongEntry& song : library.songs)
        if (song.fault.empty() && !song.difficulties.empty()) return true;
    return false;
}

}  // namespace

// recordsRead is set before any early return, so a missing, refused or damaged file is not read
// again this session.
void ReadOwnRecordsOnce(Game& game) {
    OwnSongs& own = game.own;
    if (own.recordsRead) return;
    own.recordsRead = true;
    if (game.io.SavePath.empty()) return;
    const std::string file = game.io.SavePath + OwnRecordsFileName;
    RemoveStaleTemporaries(file);
    OwnRecordsFile read = ReadOwnRecordsFile(file);
    // recordsFile is left unassigned, so the records live only in memory.
    if (read.state == OwnRecordsFile::Refused) {
        Tell(game, "The records of your own songs, " + file + ",\r" + read.why +
                       ".\rThis session keeps them only until the game ends.");
        return;
    }
    own.records = std::move(read.read.records);
    own.recordsFile = file;
    const int damaged = read.read.damagedLines;
    // A clean read ends here with recordsFile set for later writes.
    if (damaged == 0 && !read.read.tooLarge) return;
    std::string text = "The records of your own songs in " + file + " could not be read whole:\r";
    text += read.read.tooLarge ? "the file is larger than any records file can be, and was read only in part."
                               : std::to_string(damaged) + (damaged == 1 ? " line is" : " lines are") +
                                     " damaged; each costs only its own chart's record.";
    // If no copy could be kept, recordsFile is cleared so nothing overwrites the damaged file.
    if (const std::optional<std::string> kept = KeepCopyBeside(file, DamagedTag(), MaxOwnRecordsBytes * 2)) {
        text += "\rThe damaged file was kept as\r" + *kept + ".";
    } else {
        own.recordsFile.clear();
        text += "\rIt could not be kept aside, so it is left as it is\rand this session's records are not written.";
    }
    Tell(game, text);
}

void RunOwnSongs(Game& game) {
    ReadOwnRecordsOnce(game);
    if (!game.own.library) ScanOwnSongs(game);
    if (!AnyPlayable(*game.own.library)) {
        std::string text = "No song to play was found in your songs folders:";
        for (const std::string& root : game.own.places.roots) text += "\r" + root;
        text += "\r(vellquillonde --songs tells what is there and why it cannot be played)";
        Tell(game, text);
        // Looked for again on the next visit: the player may add songs meanwhile.
        game.own.library.reset();
        return;
    }
    for (;;) {
        game.io.platform.SetCaption(CaptionText);
        const OwnChoice choice = ChooseOwnChart(game);
        if (choice.song < 0) return;
        // A negative song means back; choice.difficulty indexes the song's list, which gives the
        // chart's own difficulty number.
        const SongEntry song = game.own.library->songs[static_cast<size_t>(choice.song)];
        const int difficulty = song.difficulties[static_cast<size_t>(choice.difficulty)].difficulty;
        // Waits for Z to be released only when the chart was played, as PlaySong does.
        if (PlayOwnChart(game, song, difficulty)) WaitKeysUp(game.io, {KeyZ});
    }
}
