#include "play/OwnSongSetup.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "Game.h"
#include "files/Files.h"
#include "pictures/PictureScaling.h"
#include "pictures/Pictures.h"
#include "play/PlayLoop.h"
#include "play/Playfield.h"
#include "play/SongSetup.h"
#include "play/StepClock.h"

namespace {

constexpr int BannerX = 60, BannerY = 57, BannerW = 200, BannerH = 80;

// A picture of the song's folder: PNG through the PNG loader, JPEG through the general one,
// decoded aside; nothing when it cannot be read (the song plays without it).
Surface FolderPicture(Game& game, const std::string& path) {
    if (path.empty()) return {};
    try {
        return RunAside<Surface>(game.io, [path] {
            const std::string ext = path.size() >= 4 ? path.substr(path.size() - 4) : "";
            return ext == ".png" || ext == ".PNG" ? LoadPng(path) : LoadPicture(path);
        });
    } catch (const PictureError&) {
        return {};
    }
}

std::string InFolder(const SongEntry& song, const std::string& name) {
    return name.empty() ? "" : song.folder + "/" + name;
}

// The ready screen: the album picture fitted into the banner's place, or the title and
// artist there when there is none; "Are You Ready?" typed below.
void ShowOwnReadyScreen(Game& game, const SongEntry& song) {
    Io& io = game.io;
    const Surface album = FolderPicture(game, InFolder(song, song.banner));
    if (!album.Empty()) {
        const Surface fitted = ScaledToFit(album, BannerW, BannerH);
        BltCopy(fitted, 0, 0, fitted.Width(), fitted.Height(), io.window, BannerX + (BannerW - fitted.Width()) / 2,
                BannerY + (BannerH - fitted.Height()) / 2);
    } else {
        PrintText(io, BannerX, BannerY + 20, FittedText(io.text, song.title, BannerW, 18), 18, Colour::White);
        PrintText(io, BannerX, BannerY + 48, FittedText(io.text, song.artist, BannerW, 12), 12, Colour::Cyan);
    }
    TypeReadyText(io);
}

// PicBG: the folder's background picture covering the field, or black.
void PrepareOwnBackground(Game& game, const SongEntry& song) {
    const Surface picture = FolderPicture(game, InFolder(song, song.background));
    game.PicBG = picture.Empty() ? Surface(WindowSize, WindowSize, Colour::Black)
                                 : ScaledToCover(picture, WindowSize, WindowSize);
}

void LoadOwnChart(Game& game, const SongEntry& song, const StepChart& chart) {
    game.chart = LoadedChart{};
    game.chart.ChartName = song.folder;
    game.chart.Header.Title = song.title;
    game.chart.ChartCaption = song.title + " ";
    game.chart.TotalSteps = static_cast<int16_t>(chart.steps.size());
    game.chart.NoteCount = NoteCountOf(chart);
    game.chart.TempoValues[0] = static_cast<int16_t>(std::min<int32_t>(OpeningBpm(chart), INT16_MAX));
    game.chart.Own = chart;

    PlayState& play = game.play;
    play.PlayNotes.fill(0);
    play.OwnNotes = chart.steps;
    const std::vector<double> starts = StepStartsMs(chart);
    play.OwnStepMs.resize(starts.size());
    for (size_t i = 0; i < starts.size(); ++i) play.OwnStepMs[i] = starts[i] - starts.front();
}

void Tell(Game& game, const std::string& text) {
    game.io.platform.ShowMessage(text, MessageIcon::Warning, "");
}

}  // namespace

std::string OwnChartLabel(const SongEntry& song, int difficulty) {
    const std::string name = difficulty >= 0 && difficulty < FiveFretDifficulties ? DifficultyNames[difficulty] : "?";
    return (song.pack.empty() ? "" : song.pack + " / ") + song.title + " / " + name;
}

bool PlayOwnChart(Game& game, const SongEntry& song, int difficulty) {
    Io& io = game.io;
    game.ResultCode = "00000";
    if (difficulty < 0 || difficulty >= FiveFretDifficulties) return false;
    // The folder is read again: it may have changed since the list was made.
    const std::string folder = song.folder, pack = song.pack;
    SongCharts read = RunAside<SongCharts>(io, [folder, pack] { return ReadSongCharts(folder, pack); });
    const std::optional<ConvertedChart>& converted = read.charts[static_cast<size_t>(difficulty)];
    if (!read.entry.fault.empty() || !converted) {
        Tell(game, "The song in " + folder + " cannot be played now:\r" +
                       (read.entry.fault.empty() ? "its " + std::string(DifficultyNames[difficulty]) + " chart is gone."
                                                 : read.entry.fault + "."));
        return false;
    }
    const StepChart& chart = converted->chart;
    if (static_cast<int>(chart.steps.size()) > MaxOwnPlaySteps) {
        Tell(game, "The " + std::string(DifficultyNames[difficulty]) + " chart of " + read.entry.title + " is " +
                       std::to_string(chart.steps.size()) + " steps long;\rthe game plays charts of at most " +
                       std::to_string(MaxOwnPlaySteps) + " steps.");
        return false;
    }
    const SongEntry& entry = read.entry;

    FillBox(io.window, 0, 0, 320, 320, Colour::Black);
    WaitForSongKeysUp(io);
    LoadOwnChart(game, entry, chart);
    game.own.playingLabel = OwnChartLabel(entry, difficulty);
    for (const SongDifficulty& d : entry.difficulties)
        if (d.difficulty == difficulty) game.own.playingHash = d.hash;

    // The stems are opened and decoded while the ready screen waits, and start by
    // themselves on their tick. When step 0 falls before the audio's first sample (a
    // lead-in), the audio starts that much after the clock.
    const uint32_t waitStart = io.TickCount();
    const auto leadIn = static_cast<uint32_t>(std::max(0L, std::lround(-chart.firstStepMs)));
    const uint32_t audioTick = waitStart + ReadyWaitMs + leadIn;
    std::vector<std::string> stems;
    for (const std::string& stem : entry.stems) stems.push_back(InFolder(entry, stem));
    io.platform.PrepareStems(stems, audioTick);

    ShowOwnReadyScreen(game, entry);
    PrepareOwnBackground(game, entry);
    PrepareBuiltInChips(game);
    WarmPlayfieldText(io);
    WaitMs(io, std::max(0, ReadyWaitMs - TickDiff(io.TickCount(), waitStart)));
    io.platform.SetCaption(game.chart.ChartCaption);

    const StemsReport report = io.platform.StemsReady();
    if (report.playing == 0) {
        io.platform.StemsStop();
        std::string text = "The music of " + entry.title + " cannot be played:";
        for (const StemsReport::Problem& problem : report.problems)
            text += "\r" + problem.path + ": " + problem.reason + ".";
        if (report.problems.empty()) text += "\rits folder holds no audio.";
        Tell(game, text);
        game.own.playingHash.clear();
        return false;
    }
    io.platform.StemsSetVolume(100);
    InitPlayState(game);
    // The clock's step 0 starts where the chart puts it against the audio's first sample,
    // moved by the player's audio offset. With a lead-in the audio starts later than now, on
    // its tick; without one, the stems are waited for and their start read.
    const uint32_t audioStart = leadIn > 0 ? audioTick : io.platform.MusicStartTick();
    game.play.StepStartTick =
        audioStart + static_cast<uint32_t>(static_cast<int32_t>(std::lround(chart.firstStepMs)) + game.AudioOffsetMs);
    RunPlayLoop(game);
    io.platform.StemsStop();
    game.own.playingHash.clear();
    return true;
}
