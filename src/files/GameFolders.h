// Where the game finds its files and where it keeps its records. One executable serves
// two layouts: the portable folder (the executable beside data/ and wav/, records in
// data/) and an installed tree (the executable in <prefix>/games/, data/ and wav/ in
// <prefix>/share/games/vellquillonde/, found relative to the executable so the tree can
// be moved). An installed tree is never written; its records go to the player's folder.
#pragma once

#include <string>

// The name of the player's records folder under $XDG_DATA_HOME (or ~/.local/share).
inline constexpr const char* PlayerFolderName = "vellquillonde";

struct GameFolders {
    std::string AppPath;   // holds data/ and wav/; one trailing separator
    std::string SavePath;  // the save file's folder; one trailing separator, or empty: nowhere
};

// The player's settings that decide where the records go; empty when unset.
struct PlayerEnvironment {
    std::string xdgDataHome;
    std::string home;
};
PlayerEnvironment CurrentPlayerEnvironment();

// A folder with exactly one trailing separator ("/opt/game" and "/opt/game//" are "/opt/game/").
std::string AppPathOf(std::string folder);
// The folder of the running executable, by AppPathOf; "./" when it cannot be read.
std::string ExecutableFolder();

// The portable folder at `appPath`, with the records beside the data.
GameFolders PortableFolders(const std::string& appPath);

// The layout that the executable in `executableFolder` belongs to, and its save folder.
GameFolders LocateGameFolders(const std::string& executableFolder, const PlayerEnvironment& environment);

// The folder of the records a game of these folders keeps: the save folder, or the data
// folder when there is none (records are then only read). In its real form, links
// resolved as far as it exists, one trailing separator: two ways of naming one folder
// give the same text.
std::string RecordsFolder(const GameFolders& folders);

// The save file's folder. The portable folder keeps its records beside its data while the
// player can write there. Otherwise, and always for an installed tree, they go to
// $XDG_DATA_HOME/vellquillonde/ or, without it, ~/.local/share/vellquillonde/ (a relative
// XDG_DATA_HOME does not count). Empty when neither of those is known.
std::string ChooseSaveFolder(const std::string& dataPath, bool installed, const PlayerEnvironment& environment);

// Whether the player may create files in `folder`. Root passes every permission check, so
// for root a folder without any write bit counts as closed, as it does for everyone else.
bool FolderWritable(const std::string& folder);

// Creates `folder` and its missing parents, readable by the player alone. True when it
// is a folder afterwards.
bool MakeFolders(const std::string& folder);
