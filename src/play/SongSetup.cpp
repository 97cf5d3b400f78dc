#include "play/SongSetup.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "Game.h"
#include "files/Files.h"
#include "pictures/Pictures.h"
#include "platform/TextFormat.h"
#include "play/ChipSheets.h"
#include "play/PlayLoop.h"
#include "play/Playfield.h"

namespace {

constexpr const char* MissingFileOpening = "オブジェクト画像ファイル(";
constexpr const char* MissingFileClosing = ")がありません。";
constexpr const char* PlayWithoutBackground = "背景画像を使用しないでゲームを始めます。";
constexpr const char* PlayWithDefaultNote = "デフォルトの画像を使用してゲームを始めます。";

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string LastChars(const std::string& text, size_t n) {
    return text.size() <= n ? text : text.substr(text.size() - n);
}

bool IsPngName(const std::string& name) {
    return Lower(LastChars(name, 4)) == ".png";
}

// A name from a chart stays inside the data folder: not absolute, no ".." part.
bool StaysInDataFolder(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
    size_t start = 0;
    while (start <= name.size()) {
        const size_t end = name.find_first_of("/\\", start);
        const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "..") return false;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return true;
}

// The chart's picture file, when it names one that exists inside the data folder.
bool PictureExists(const Game& game, const std::string& name) {
    return StaysInDataFolder(name) && IsRegularFile(game.DataPath + name);
}

void ShowMissing(Game& game, const std::string& name, const char* secondLine) {
    const std::string text =
        std::string(MissingFileOpening) + game.DataPath + name + MissingFileClosing + "\r" + secondLine;
    game.io.platform.ShowMessage(text, MessageIcon::Warning, "");
}

// PNG through the PNG loader (which never fails), anything else through the general
// loader, both decoded aside so that the window answers however long a picture takes. A
// file the general loader cannot read is reported in the error box and counts as
// missing (no picture).
std::optional<Surface> LoadChartPicture(Game& game, const std::string& name) {
    const std::string path = game.DataPath + name;
    if (IsPngName(name)) return RunAside<Surface>(game.io, [path] { return LoadPng(path); });
    try {
        return RunAside<Surface>(game.io, [path] { return LoadPicture(path); });
    } catch (const PictureError& error) {
        game.io.platform.ShowMessage(error.what(), MessageIcon::Warning, "エラー" + std::to_string(error.number));
        return std::nullopt;
    }
}

void ShowReadyScreen(Game& game) {
    Io& io = game.io;
    const auto song = static_cast<size_t>(std::clamp<int>(game.SelectedSong, 0, SongSlots - 1));
    const std::string banner = game.DataPath + game.catalogue.SongTable[song].Picture;
    game.PicBG.Assign(RunAside<Surface>(io, [banner] { return LoadPng(banner); }), Colour::Black);
    BltCopy(game.PicBG, 0, 0, 200, 80, io.window, 60, 57);
    TypeReadyText(io);
}

// PicBG becomes a 320 x 320 black field with the chart's background picture, if any, in
// its top-left corner: the playfield always reads a whole field.
void PrepareBackground(Game& game) {
    const std::string& name = game.chart.Header.BackgroundImage;
    Surface field(WindowSize, WindowSize, Colour::Black);
    if (!name.empty()) {
        if (!PictureExists(game, name)) {
            ShowMissing(game, name, PlayWithoutBackground);
        } else if (std::optional<Surface> picture = LoadChartPicture(game, name)) {
            if (picture->Width() >= WindowSize && picture->Height() >= WindowSize)
                field = std::move(*picture);
            else
                BltCopy(*picture, 0, 0, picture->Width(), picture->Height(), field, 0, 0);
        }
    }
    game.PicBG = std::move(field);
}

// The working sheet: the built-in one, its note replaced by the chart's own picture.
void PrepareChips(Game& game) {
    PrepareBuiltInChips(game);
    const std::string& name = game.chart.Header.ObjectImage;
    if (name.empty()) return;
    if (!PictureExists(game, name)) {
        ShowMissing(game, name, PlayWithDefaultNote);
        return;
    }
    std::optional<Surface> picture = LoadChartPicture(game, name);
    if (!picture) return;
    game.PicObj.PlaceKeepingSize(*picture, Colour::White);
    BltCopy(game.PicObj, 0, 0, ChipCell, ChipCell, game.PicChip, 0, 0);
}

enum class MusicKind { None, Midi, Mp3 };

struct Music {
    MusicKind kind = MusicKind::None;
    std::string path;  // empty when the name would leave the data folder
};

// The chart's music, by its file's last three letters. A name that would leave the data
// folder is played as a missing file: the platform is asked for nothing under that name.
Music ChartMusic(const Game& game) {
    const std::string& name = game.chart.Header.MusicFile;
    const bool inside = StaysInDataFolder(Trimmed(name));
    const std::string ext = Lower(LastChars(game.DataPath + name, 3));
    if (ext == "mid") return {MusicKind::Midi, inside ? game.DataPath + name : ""};
    if (ext == "mp3") return {MusicKind::Mp3, inside ? Trimmed(game.DataPath + name) : ""};
    return {};
}

// Starts the chart's music. False when MP3 music could not be opened (the song is then
// not played).
bool StartMusic(Game& game, const Music& music) {
    Platform& platform = game.io.platform;
    if (music.kind == MusicKind::Midi) {
        platform.PlayMidi(music.path);
    } else if (music.kind == MusicKind::Mp3) {
        if (!platform.Mp3Open(music.path)) {
            platform.ShowMessage("ErrNo : " + std::to_string(platform.Mp3LastError()) + " Open Error",
                                 MessageIcon::None, "");
            return false;
        }
        platform.Mp3Play();
        platform.Mp3SetVolume(100, 100);
    }
    return true;
}

}  // namespace

void WaitForSongKeysUp(Io& io) {
    WaitKeysUp(io, {KeyZ});
    WaitEscapeUp(io);
    for (int k = 0; k < 5; ++k) WaitKeysUp(io, {k});
}

void TypeReadyText(Io& io) {
    const std::string ready = "Are You Ready?";
    for (size_t i = 1; i <= ready.size(); ++i) {
        PrintText(io, 70, 170, ready.substr(0, i), 18, Colour::Yellow);
        WaitMs(io, 70);
    }
}

void PrepareBuiltInChips(Game& game) {
    BltCopy(game.PicChip0, 0, 0, ChipCell * ChipCells, ChipCell, game.PicChip, 0, 0);
}

bool SetUpSong(Game& game) {
    Io& io = game.io;
    game.ResultCode = "00000";
    FillBox(io.window, 0, 0, 320, 320, Colour::Black);
    WaitForSongKeysUp(io);
    game.play.PlayNotes = game.chart.NoteSteps;
    game.play.OwnNotes.clear();
    game.play.OwnStepMs.clear();
    ShowReadyScreen(game);
    PrepareBackground(game);
    PrepareChips(game);
    LabelLaneRings(game);
    WarmPlayfieldText(io);
    // The music is opened and decoded while the ready screen waits, and starts by itself
    // when the wait ends; the calls after the wait then find it ready (an MP3 that cannot
    // be opened is still reported from there).
    const Music music = ChartMusic(game);
    const uint32_t waitStart = io.TickCount();
    if (music.kind != MusicKind::None && !music.path.empty())
        io.platform.PrepareMusic(music.path, waitStart + ReadyWaitMs);
    WaitMs(io, std::max(0, ReadyWaitMs - TickDiff(io.TickCount(), waitStart)));
    io.platform.SetCaption(game.chart.ChartCaption);
    if (!StartMusic(game, music)) return false;
    InitPlayState(game);
    // The step clock starts when the music's first samples reach the sound device, moved by
    // the player's audio offset for a sound path slower than the card (wireless headphones,
    // a busy sound server); the judgement is timed by the clock and stays as it is.
    if (music.kind != MusicKind::None)
        game.play.StepStartTick = io.platform.MusicStartTick() + static_cast<uint32_t>(game.AudioOffsetMs);
    RunPlayLoop(game);
    return true;
}
