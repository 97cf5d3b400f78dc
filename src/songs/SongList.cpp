/*
 * Builds the `--songs` text from a scanned library. It lists playable songs in library order, then
 * a count line, then the refused folders with their faults, then the paths the scan passed over.
 */
#include "songs/SongList.h"

// Joins each offered difficulty as name, ♪ and level: Easy at 2 and Hard at 5 give "Easy ♪2, Hard
// ♪5"; the result is empty when there are none.
std::string DifficultiesText(const SongEntry& song) {
    std::string text;
    for (const SongDifficulty& d : song.difficulties)
        text += (text.empty() ? "" : ", ") + d.name + " ♪" + std::to_string(d.level);
    return text;
}

std::string SongListText(const SongLibrary& library, const std::vector<std::string>& roots) {
    std::string text = "Songs folders:";
    for (const std::string& root : roots) text += " " + root;
    text += "\n";
    // A song is playable exactly when its fault is empty, and refused counts the rest. For
    // example, 10 songs with 8 playable give "8 songs to play, 2 that cannot be played."
    int playable = 0;
    for (const SongEntry& song : library.songs) {
        if (!song.fault.empty()) continue;
        ++playable;
        text += (song.pack.empty() ? "(no pack)" : song.pack) + ": " + song.title;
        if (!song.artist.empty()) text += " (" + song.artist + ")";
        text += ": " + DifficultiesText(song) + "\n";
        if (!song.notOffered.empty()) text += "  not offered: " + song.notOffered + ".\n";
    }
    const size_t refused = library.songs.size() - static_cast<size_t>(playable);
    text += std::to_string(playable) + (playable == 1 ? " song" : " songs") + " to play";
    if (refused > 0) text += ", " + std::to_string(refused) + " that cannot be played";
    text += ".\n";
    if (refused > 0) {
        text += "Cannot be played:\n";
        for (const SongEntry& song : library.songs)
            if (!song.fault.empty()) text += "  " + song.folder + ": " + song.fault + ".\n";
    }
    if (!library.notes.empty()) {
        text += "Passed over:\n";
        for (const ScanNote& note : library.notes) text += "  " + note.path + ": " + note.sentence + ".\n";
    }
    return text;
}
