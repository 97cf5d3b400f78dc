// The game's entry point: one copy at a time, one window, then the title menu for ever.
// `--calibrate` measures the player's audio offset instead; `--songs` lists the player's own
// songs; `--help` and `--version` say what the game takes.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "Game.h"
#include "app/Calibration.h"
#include "app/Program.h"
#include "sdl/SdlPlatform.h"
#include "sdl/SingleCopy.h"
#include "sdl/Watchdog.h"
#include "settings/SettingsFile.h"
#include "songs/SongList.h"
#include "songs/SongRoots.h"

namespace {

std::string SongFolderNames();

constexpr const char* Usage = "usage: vellquillonde [--calibrate | --songs | --help | --version]\n";
// The exit status of a copy started while another one runs on the same records.
constexpr int AlreadyRunningStatus = 3;

// A second copy on the records in `records` tells the player so, in a message box as the
// game shows its messages (and on standard error), asks the running copy to bring its
// window forward once the box is closed, and ends without touching any file.
int TellAlreadyRunning(const std::string& records, bool calibrate) {
    if (calibrate) {
        std::fputs("vellquillonde: the game is running; calibrate once it has ended\n", stderr);
        return AlreadyRunningStatus;
    }
    const std::string text = "The game is already running with the records in " + records +
                             ": switch to its window; this copy ends without touching them.";
    try {
        // This copy plays nothing: the sound device stays the running game's.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        SdlPlatform platform(ProductTitle, ProductTitle);
        platform.ShowMessage(text, MessageIcon::None, "");
    } catch (const std::exception&) {
        // No display to show it on: standard error alone.
        std::fprintf(stderr, "%s: %s\n", ProductTitle, text.c_str());
    }
    single_copy::AskForward(records);
    return AlreadyRunningStatus;
}

void PrintHelp(const std::string& settingsFolder) {
    std::printf(
        "%s\n"
        "%s, a rhythm game for one player: strike the notes with the lane keys Z X C V B\n"
        "(or a game controller's buttons) as they reach the row of rings.\n\n"
        "  (no argument)  play\n"
        "  --calibrate    tap along with a steady beat to measure the audio offset of your\n"
        "                 sound path; it is stored in the settings file if you confirm\n"
        "  --songs        list your own songs (pack, title, artist, difficulties and their\n"
        "                 levels) and the song folders that cannot be played, with why\n"
        "  --help         show this help\n"
        "  --version      show the version\n\n"
        "Settings (lane keys, controller buttons, audio offset): %s%s\n"
        "Your own songs: song folders (song.ini, notes.mid or notes.chart, audio) in %s\n",
        Usage, ProductTitle, settingsFolder.empty() ? "~/.config/vellquillonde/" : settingsFolder.c_str(),
        SettingsFileName, SongFolderNames().c_str());
}

std::string SongFolderNames() {
    const SongPlaces places = LocateSongPlaces(ExecutableFolder(), CurrentSongEnvironment());
    std::string names;
    for (const std::string& root : places.roots) names += (names.empty() ? "" : " and ") + root;
    return names.empty() ? "songs/ in your data folder (HOME is not set)" : names;
}

// Prints the player's own songs; 0 when the songs folders could be read.
int ListSongs() {
    const SongPlaces places = LocateSongPlaces(ExecutableFolder(), CurrentSongEnvironment());
    const SongLibrary library = ScanSongs(places.roots, places.cacheFile);
    std::fputs(SongListText(library, places.roots).c_str(), stdout);
    return library.readable ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string argument = argc > 1 ? argv[1] : "";
    const bool calibrate = argument == "--calibrate";
    const std::string settingsFolder = CurrentSettingsFolder();
    if (argc > 2 ||
        (argc == 2 && !calibrate && argument != "--songs" && argument != "--help" && argument != "--version")) {
        std::fputs(Usage, stderr);
        return 2;
    }
    if (argument == "--help") {
        PrintHelp(settingsFolder);
        return 0;
    }
    if (argument == "--songs") return ListSongs();
    if (argument == "--version") {
        std::printf("%s %s\n", ProductTitle, ProductVersion);
        return 0;
    }

    // Before any other thread: SIGTERM and SIGINT end the game at any moment.
    watchdog::Start();
    const GameFolders folders = LocateGameFolders(ExecutableFolder(), CurrentPlayerEnvironment());
    // One copy at a time on one player's records.
    const std::string records = RecordsFolder(folders);
    if (single_copy::ClaimRecords(records) == single_copy::Claim::Running)
        return TellAlreadyRunning(records, calibrate);
    // What a calibration stopped by a signal while its beat was being loaded left behind.
    RemoveStaleBeatFiles(BeatFolder());
    try {
        std::vector<std::string> notices;
        const PlayerSettings settings = LoadSettings(settingsFolder, stderr, &notices);
        const std::string mappings = settingsFolder.empty() ? "" : settingsFolder + ControllerMappingsFileName;
        SdlPlatform platform(CaptionText, ProductTitle, settings, mappings);
        if (calibrate) {
            Io io(platform, folders);
            try {
                return RunCalibration(io, settingsFolder, stdout, platform.HasAudio());
            } catch (const ProgramEnd& end) {
                return end.exitCode;
            }
        }
        for (std::string notice : platform.Notices()) {
            // In the window, a file of the settings folder goes by its name alone.
            if (!settingsFolder.empty() && notice.starts_with(settingsFolder)) notice.erase(0, settingsFolder.size());
            notices.push_back(notice);
        }
        const GameOptions options{settings.smoothMotion, settings.timingMarks, settings.freeModeFail,
                                  settings.freeModeListOnLast};
        return RunProgram(platform, folders, settings.audioOffsetMs, std::move(notices),
                          LocateSongPlaces(ExecutableFolder(), CurrentSongEnvironment()), options);
    } catch (const NoDisplay& refusal) {
        // Ending here gives up the one-copy claim with the process: the next start is not
        // blocked by a copy that could never show a window.
        std::fprintf(stderr, "vellquillonde: %s\n", refusal.what());
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Vell Quillonde 2nd Volume cannot run: %s\n", error.what());
        return 1;
    }
}
