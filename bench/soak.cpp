// A soak of the whole game on the shipped songs.
//
//   soak headless [songs] [seed]      (defaults 1000 and 1)
//       Starts the program again and again on the headless platform in one app folder,
//       with random keys from the title menu on (so NORMAL MODE and FREE MODE runs, the
//       menus, name entry and all, go where the keys take them) and the close box used at
//       a random moment of most starts, until that many songs have been played. Each song
//       is played one of four ways: lanes mashed at random, every note on time, some
//       notes on time, or every note late. Checked while each song plays and after it: the life
//       gauge within 0..100, no judgement count above the chart's note count; after each
//       start: the save file written (45 lines of upper-case hexadecimal digits, ended by
//       CR LF) and reading back to the tables the game ended with; always: no file in the
//       data folder but the shipped ones and the save file.
//
//   soak window [songs]               (default 20; run by bench/soak_window.sh under Xvfb)
//       Plays songs in a real window (SdlPlatform, real music through SDL2_mixer),
//       alternating MIDI and MP3 songs, each for a few seconds of random lane presses and
//       then left with Escape, and prints the resident memory and the open file
//       descriptors after each; both should stay flat once each kind of music has played
//       (the exit status asks for no new descriptor from song 2 on and at most 1 MiB more
//       memory over the last half of the songs).
//
// Exit status 0 when every check held.
#include <SDL2/SDL.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../tests/AutoPlayer.h"
#include "../tests/SavedRecords.h"
#include "../tests/TestSupport.h"
#include "Game.h"
#include "SdlKeys.h"
#include "app/GameModes.h"
#include "app/Program.h"
#include "app/StartUp.h"
#include "chart/ChartLoader.h"
#include "headless/HeadlessPlatform.h"
#include "records/SaveFile.h"
#include "sdl/SdlPlatform.h"

namespace fs = std::filesystem;

namespace {

constexpr int MaxLife = 100;

int failures = 0;

void Fail(const std::string& what) {
    if (++failures <= 20) std::fprintf(stderr, "FAILED: %s\n", what.c_str());
}

// A new app folder holding the shipped data and effects, without any save file.
std::string CopyShippedGame() {
    std::string pattern = (fs::temp_directory_path() / "vq-soak-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::exit(2);
    for (const char* folder : {"data", "wav"}) {
        fs::create_directories(fs::path(pattern) / folder);
        for (const auto& entry : fs::directory_iterator(fs::path(VQ_GAME_DIR) / folder))
            if (entry.is_regular_file() && entry.path().filename() != SaveFileName)
                fs::copy_file(entry.path(), fs::path(pattern) / folder / entry.path().filename());
    }
    return pattern + "/";
}

std::set<std::string> Listing(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// --- headless ------------------------------------------------------------------------

struct Tally {
    int songs = 0, freeSongs = 0, normalSongs = 0, mashed = 0;
    int cleared = 0, failed = 0, left = 0;
    int starts = 0, closedByBox = 0, exited = 0;
    int64_t playChecks = 0;
};

class SoakPlatform : public autoplay::AutoPlayer {
public:
    SoakPlatform(Tally& tally, const std::set<std::string>& shipped, const std::string& dataPath, std::mt19937& random)
        : tally_(tally), shipped_(shipped), dataPath_(dataPath), random_(random) {}

    void SetCaption(const std::string& text) override {
        // The chart's caption is set just before the step clock starts; the play state
        // still holds the previous song's end until then.
        if (game && !game->chart.ChartCaption.empty() && text == game->chart.ChartCaption) {
            SongOver();
            ++tally_.songs;
            ++(game->GameMode == FreeMode ? tally_.freeSongs : tally_.normalSongs);
            inSong_ = true;
            notes_ = game->chart.NoteCount;  // the next chart may load before this song is checked
            const int way = Random(0, 3);
            if (way == 0) ++tally_.mashed;
            if (way == 1) plans.push_back({autoplay::AllNotes, true, ""});
            if (way == 2) plans.push_back({Random(0, game->chart.NoteCount), true, ""});
            if (way == 3) plans.push_back({autoplay::AllNotes, true, "", true});
            quiet_ = way != 0;
        }
        AutoPlayer::SetCaption(text);
    }

    // Random keys whenever no song is being played note by note: a key every 40..400 ms,
    // mostly lanes (which are also the menus' keys), now and then Escape.
    bool PumpEvents() override {
        if (inSong_) {
            CheckPlay("while playing");
            if (game->play.AbortState != 0 || game->play.StepCount >= game->chart.TotalSteps) quiet_ = false;
        }
        if (!quiet_ && TickDiff(Now(), nextKey_) >= 0) {
            const int p = Random(0, 999);
            Tap(Now(), p < 3 ? KeyEscape : p % 5, static_cast<uint32_t>(Random(15, 120)));
            nextKey_ = Now() + static_cast<uint32_t>(Random(40, 400));
        }
        return AutoPlayer::PumpEvents();
    }

    // After a song: its outcome, its state and the data folder.
    void SongOver() {
        if (!inSong_) return;
        inSong_ = false;
        quiet_ = false;
        CheckPlay("after the song");
        CheckDataFolder("after a song");
        const int abort = game->play.AbortState;
        ++(abort == 2 ? tally_.failed : abort == 1 ? tally_.left : tally_.cleared);
    }

    void CheckDataFolder(const std::string& when) const {
        for (const std::string& name : Listing(dataPath_))
            if (!shipped_.count(name) && name != SaveFileName)
                Fail("file left in the data folder " + when + ": " + name);
    }

private:
    void CheckPlay(const char* when) {
        const PlayState& play = game->play;
        const int notes = notes_;
        ++tally_.playChecks;
        const std::string song = " (song " + std::to_string(tally_.songs) + ", " + when + ")";
        if (play.Life < 0 || play.Life > MaxLife) Fail("life " + std::to_string(play.Life) + song);
        for (const int count : {play.GreatCount, play.GoodCount, play.OkCount, play.BadCount})
            if (count < 0 || count > notes)
                Fail("a count of " + std::to_string(count) + " for " + std::to_string(notes) + " notes" + song);
        if (play.GreatCount + play.GoodCount + play.OkCount > notes)
            Fail("more judgements than the " + std::to_string(notes) + " notes" + song);
    }

    int Random(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    Tally& tally_;
    const std::set<std::string>& shipped_;
    std::string dataPath_;
    std::mt19937& random_;
    bool inSong_ = false;
    int notes_ = 0;
    bool quiet_ = false;
    uint32_t nextKey_ = 0;
};

bool ValidSaveFile(const std::string& path, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = "no save file";
        return false;
    }
    return ValidSaveText(std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}, why);
}

int Headless(int songs, uint32_t seed) {
    const std::string app = CopyShippedGame();
    const std::string data = app + "data/";
    const std::set<std::string> shipped = Listing(data);
    std::mt19937 random(seed);
    Tally tally;
    const auto t0 = std::chrono::steady_clock::now();

    while (tally.songs < songs && failures == 0) {
        SoakPlatform platform(tally, shipped, data, random);
        Game game(platform, app);
        platform.game = &game;
        // Most starts end at the close box within three minutes; the others run until
        // the keys choose EXIT, or the close box after half an hour.
        const bool closeEarly = std::uniform_int_distribution<int>(0, 9)(random) < 7;
        const uint32_t closeAt =
            platform.Now() + (closeEarly ? std::uniform_int_distribution<uint32_t>(3000, 180000)(random) : 1800000);
        platform.CloseAt(closeAt);
        platform.SetTimeLimit(closeAt + 600000);  // a wait that never ends fails the soak

        ++tally.starts;
        int exitCode = -1;
        try {
            exitCode = RunProgram(game);
        } catch (const HeadlessTimeout&) {
            Fail("start " + std::to_string(tally.starts) + " still waiting ten minutes after the close box");
            break;
        }
        platform.SongOver();
        ++(TickDiff(platform.Now(), closeAt) >= 0 ? tally.closedByBox : tally.exited);
        if (exitCode != 0) Fail("exit code " + std::to_string(exitCode));

        std::string why;
        if (!ValidSaveFile(data + SaveFileName, why))
            Fail("save file after start " + std::to_string(tally.starts) + ": " + why);
        Catalogue saved;
        InitSongTable(saved);
        InitRanking(saved);
        LoadSaveData(saved, data);
        if (!SameSavedRecords(saved, game.catalogue)) Fail("the save file does not read back to the game's tables");
        platform.CheckDataFolder("after the program ended");
    }

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf(
        "soak headless, seed %u: %d songs (%d NORMAL MODE, %d FREE MODE; %d mashed at random, the others played "
        "note by note; %d played to the end, %d failed, %d left with Escape) in %d starts (%d ended by the close "
        "box, %d by EXIT) in %.1f s; %lld checks of the play state; %d failure(s)\n",
        seed, tally.songs, tally.normalSongs, tally.freeSongs, tally.mashed, tally.cleared, tally.failed, tally.left,
        tally.starts, tally.closedByBox, tally.exited, seconds, static_cast<long long>(tally.playChecks), failures);
    std::error_code ignored;
    fs::remove_all(app, ignored);
    return failures == 0 ? 0 : 1;
}

// --- real window -----------------------------------------------------------------------

int OpenDescriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

// Tells the key thread when a song's step clock has started.
class WatchedPlatform : public SdlPlatform {
public:
    using SdlPlatform::SdlPlatform;
    const Game* game = nullptr;
    std::atomic<int> songsStarted{0};
    void SetCaption(const std::string& text) override {
        SdlPlatform::SetCaption(text);
        if (game && text == game->chart.ChartCaption) ++songsStarted;
    }
};

int Window(int songs) {
    const std::string app = CopyShippedGame();
    WatchedPlatform platform(CaptionText, ProductTitle);
    Game game(platform, app);
    platform.game = &game;
    StartUp(game);
    game.GameMode = FreeMode;

    // The catalogue's songs by their music's kind.
    std::vector<int> midi, mp3;
    for (int i = 0; i < CatalogueSongs; ++i) {
        LoadedChart chart;
        if (ReadChartFile(game.DataPath, game.catalogue.SongTable[static_cast<size_t>(i)].ChartFile, chart) !=
            ChartFault::None)
            continue;
        const std::string& music = chart.Header.MusicFile;
        (music.ends_with(".mp3") ? mp3 : midi).push_back(i);
    }
    if (midi.empty() || mp3.empty()) {
        std::fprintf(stderr, "the shipped songs need both MIDI and MP3 music\n");
        return 2;
    }

    // Each song: random lane presses from its clock's start for eight seconds, then Escape.
    std::atomic<bool> stop{false};
    std::thread keys([&] {
        std::mt19937 random(7);
        const SDL_Scancode lanes[] = {SDL_SCANCODE_Z, SDL_SCANCODE_X, SDL_SCANCODE_C, SDL_SCANCODE_V, SDL_SCANCODE_B};
        int handled = 0;
        while (!stop) {
            if (platform.songsStarted == handled) {
                SDL_Delay(5);
                continue;
            }
            handled = platform.songsStarted;
            const uint32_t end = SDL_GetTicks() + 8000;
            while (!stop && TickDiff(end, SDL_GetTicks()) > 0) {
                const SDL_Scancode lane = lanes[random() % 5];
                PushKey(lane, true);
                SDL_Delay(30);
                PushKey(lane, false);
                SDL_Delay(80 + random() % 200);
            }
            PushKey(SDL_SCANCODE_ESCAPE, true);
            SDL_Delay(50);
            PushKey(SDL_SCANCODE_ESCAPE, false);
        }
    });

    std::printf("%4s  %-5s  %-28s  %9s  %4s\n", "song", "music", "title", "RSS", "fds");
    std::vector<long> rss;
    std::vector<int> fds;
    for (int n = 0; n < songs; ++n) {
        const std::vector<int>& kind = n % 2 == 0 ? midi : mp3;
        game.SelectedSong = kind[static_cast<size_t>(n / 2) % kind.size()];
        try {
            PlaySong(game);
        } catch (const ProgramEnd&) {
            break;
        }
        rss.push_back(ProcessStatusKiB("VmRSS:"));
        fds.push_back(OpenDescriptors());
        std::printf("%4d  %-5s  %-28s  %6ld KiB  %4d\n", n + 1, n % 2 == 0 ? "MIDI" : "MP3",
                    game.chart.Header.Title.c_str(), rss.back(), fds.back());
        std::fflush(stdout);
    }
    stop = true;
    keys.join();

    // Flat once each kind has played: over the last half. The text code keeps one open font
    // per point size it has drawn, so a song that shows a size for the first time may add one
    // descriptor early on; a leak keeps adding them.
    int status = 1;
    if (rss.size() >= 4) {
        const size_t half = rss.size() / 2 - 1;
        std::printf(
            "resident memory: %+ld KiB from song 2 to song %zu, %+ld KiB from song %zu to song %zu; "
            "open descriptors: %+d from song 2, %+d over the last half\n",
            rss.back() - rss[1], rss.size(), rss.back() - rss[half], half + 1, rss.size(), fds.back() - fds[1],
            fds.back() - fds[half]);
        status = fds.back() == fds[half] && rss.back() - rss[half] <= 1024 ? 0 : 1;
    }
    std::error_code ignored;
    fs::remove_all(app, ignored);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "headless";
    if (mode == "headless")
        return Headless(argc > 2 ? std::atoi(argv[2]) : 1000, argc > 3 ? static_cast<uint32_t>(std::atol(argv[3])) : 1);
    if (mode == "window") return Window(argc > 2 ? std::atoi(argv[2]) : 20);
    std::fprintf(stderr, "usage: soak headless [songs] [seed] | soak window [songs]\n");
    return 2;
}
