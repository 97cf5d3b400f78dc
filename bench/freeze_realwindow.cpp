// How long a file can keep the game from answering its window, on the real SDL platform
// through the song set-up as the game plays a song (run by bench/freeze_realwindow.sh
// under Xvfb; not a test).
//   freeze_realwindow <music|background|object> <file>
//       sets up a FREE MODE song whose music, background picture or note picture is
//       <file> (linked into a data folder of its own). From the moment the game opens the
//       file (seen through inotify), a watchdog thread asks the window to close (SDL_QUIT,
//       as the close box does) as soon as the game's thread has gone 50 ms without reading
//       its events, or 3 s after the file was opened when it never has. Prints the time
//       from that request to the game's end (its platform closed) and to the song set-up's
//       end, and the longest time the game's thread went without reading its events after
//       the file was opened. Message boxes are only counted: a modal box would hold the
//       thread for as long as nobody answers it.
#include <SDL2/SDL.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "Game.h"
#include "play/SongSetup.h"
#include "records/Catalogue.h"
#include "sdl/SdlPlatform.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The real platform, watched: every return from reading the window's events (and every
// moment spent waiting on them) counts as answering the window.
class WatchedPlatform : public SdlPlatform {
public:
    using SdlPlatform::SdlPlatform;

    bool PumpEvents() override {
        Answered();
        const bool result = SdlPlatform::PumpEvents();
        Answered();
        return result;
    }
    void Idle(int ms) override {
        Answered();
        waiting = true;
        SdlPlatform::Idle(ms);
        lastAnswer = Clock::now();  // it answered all along
        waiting = false;
    }
    void ShowMessage(const std::string& text, MessageIcon, const std::string&) override {
        ++messages;
        std::fprintf(stderr, "(message box) %s\n", text.c_str());
    }

    void Answered() {
        const auto now = Clock::now();
        const double gap = MsSince(lastAnswer.load(), now);
        if (armed && !waiting && gap > longestGapMs) longestGapMs = gap;
        lastAnswer = now;
    }

    std::atomic<Clock::time_point> lastAnswer{Clock::now()};
    std::atomic<bool> waiting{false};
    std::atomic<bool> armed{false};  // the game has opened the file
    double longestGapMs = 0;
    int messages = 0;
};

std::string MakeAppFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vq-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::exit(1);
    std::filesystem::create_directories(pattern + "/data");
    return pattern + "/";
}

// The file under the data folder: a hard link when it can be (an 8 GiB sparse file is not
// copied), a copy otherwise.
std::string PlaceInData(const std::string& folder, const std::string& file) {
    const std::string name = std::filesystem::path(file).filename().string();
    std::error_code error;
    std::filesystem::create_hard_link(file, folder + "data/" + name, error);
    if (error) std::filesystem::copy_file(file, folder + "data/" + name);
    return name;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: freeze_realwindow <music|background|object> <file>\n");
        return 2;
    }
    const std::string kind = argv[1];
    const std::string folder = MakeAppFolder();
    double closeToEndMs = -1, closeToSetUpEndMs = -1;
    std::atomic<bool> stuck{false};
    auto platform = std::make_unique<WatchedPlatform>(CaptionText, ProductTitle);
    auto game = std::make_unique<Game>(*platform, folder);
    game->GameMode = FreeMode;
    game->SelectedSong = 0;
    game->chart = LoadedChart{};
    game->chart.ChartCaption = "Bench ";
    game->chart.TotalSteps = 64;
    game->chart.TempoValues[0] = 120;
    const std::string name = PlaceInData(folder, argv[2]);
    if (kind == "music")
        game->chart.Header.MusicFile = name;
    else if (kind == "background")
        game->chart.Header.BackgroundImage = name;
    else
        game->chart.Header.ObjectImage = name;

    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, (folder + "data").c_str(), IN_OPEN) < 0) return 1;
    std::atomic<bool> over{false};
    std::atomic<Clock::time_point> asked{Clock::time_point{}};
    std::thread watchdog([&] {
        Clock::time_point opened{};
        while (!over) {
            pollfd ready{watch, POLLIN, 0};
            if (!platform->armed && poll(&ready, 1, 2) > 0) {
                alignas(inotify_event) char events[4096];
                const ssize_t got = read(watch, events, sizeof events);
                for (ssize_t at = 0; at < got;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                    if (event->len > 0 && name == event->name) {
                        opened = Clock::now();
                        platform->lastAnswer = opened;
                        platform->armed = true;
                    }
                    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                }
                continue;
            }
            if (!platform->armed) continue;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            const bool silent = !platform->waiting && MsSince(platform->lastAnswer.load(), Clock::now()) > 50;
            if (silent || MsSince(opened, Clock::now()) > 3000) {
                stuck = silent;
                SDL_Event quit{};
                quit.type = SDL_QUIT;
                asked = Clock::now();
                SDL_PushEvent(&quit);
                return;
            }
        }
    });
    platform->lastAnswer = Clock::now();
    try {
        SetUpSong(*game);
    } catch (const ProgramEnd&) {
    }
    const auto setUpEnd = Clock::now();
    over = true;
    watchdog.join();
    const double longestGapMs = platform->longestGapMs;
    const int messages = platform->messages;
    const bool armed = platform->armed;
    // The game ends once its platform is closed (the sound's threads stopped).
    game.reset();
    platform.reset();
    const auto end = Clock::now();
    close(watch);
    if (asked.load() != Clock::time_point{}) {
        closeToEndMs = MsSince(asked.load(), end);
        closeToSetUpEndMs = MsSince(asked.load(), setUpEnd);
    }
    std::filesystem::remove_all(folder);
    std::printf("freeze kind=%s file=%s opened=%d asked_while_stuck=%d close_to_end_ms=%.0f close_to_setup_end_ms=%.0f "
                "longest_unanswered_ms=%.0f message_boxes=%d\n",
                kind.c_str(), std::filesystem::path(argv[2]).filename().c_str(), armed ? 1 : 0, stuck ? 1 : 0, closeToEndMs,
                closeToSetUpEndMs, longestGapMs, messages);
    return 0;
}
