// The list of a player's own songs on the real window (run by bench/own_list_realwindow.sh
// under Xvfb; not a test): 1,000 song folders (bench/SongCorpus.h), asked for as FREE
// MODE's B asks for them, on a first start (no songs cache: every folder read and its
// charts converted) and on a later one (the cache answers). Each start is a new window
// and a new game, as a new start of the program is. Prints one line per start:
//   ask_to_list_ms        from asking for the list to the list's first frame on the window
//   longest_unanswered_ms the longest time the game's thread went without reading its
//                         window's events meanwhile
//   progress_frames       frames showing the scan's progress before the list
//   own_list_realwindow [ROUNDS]
#include <SDL2/SDL.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Game.h"
#include "SdlKeys.h"
#include "SongCorpus.h"
#include "app/OwnSongsMode.h"
#include "sdl/SdlPlatform.h"

namespace fs = std::filesystem;

namespace {

double NowMs() {
    return static_cast<double>(SDL_GetPerformanceCounter()) * 1000.0 /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

class ListWatch : public SdlPlatform {
public:
    using SdlPlatform::SdlPlatform;
    bool PumpEvents() override {
        const double now = NowMs();
        if (asked > 0 && listShown == 0) longest = std::max(longest, now - lastPump);
        lastPump = now;
        return SdlPlatform::PumpEvents();
    }
    void Present(const Surface& window) override {
        SdlPlatform::Present(window);
        if (asked == 0 || listShown > 0) return;
        if (game->own.library)
            listShown = NowMs();
        else
            ++progressFrames;
    }
    const Game* game = nullptr;
    double asked = 0, lastPump = 0, longest = 0;
    std::atomic<double> listShown{0};
    int progressFrames = 0;
};

void Start(const char* which, const std::string& songs, const std::string& cache) {
    const std::string app = (fs::temp_directory_path() / ("vq-bench-list-app-" + std::to_string(getpid()))).string() + "/";
    fs::create_directories(app + "data");
    {
        ListWatch platform(CaptionText, ProductTitle);
        Game game(platform, app);
        game.GameMode = FreeMode;
        game.own.places = {{songs}, cache};
        platform.game = &game;
        std::thread leave([&] {
            while (platform.listShown.load() == 0) SDL_Delay(5);
            SDL_Delay(500);
            PushKey(SDL_SCANCODE_Z, true);
            SDL_Delay(50);
            PushKey(SDL_SCANCODE_Z, false);
        });
        platform.asked = platform.lastPump = NowMs();
        try {
            RunOwnSongs(game);
        } catch (const ProgramEnd&) {
        }
        leave.join();
        std::printf("list start=%s ask_to_list_ms=%.1f longest_unanswered_ms=%.1f progress_frames=%d songs=%zu\n", which,
                    platform.listShown.load() - platform.asked, platform.longest, platform.progressFrames,
                    game.own.library ? game.own.library->songs.size() : 0);
        std::fflush(stdout);
    }
    fs::remove_all(app);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    if (!fs::is_directory(songcorpus::Corpus)) {
        std::fprintf(stderr, "own_list_realwindow: %s is missing (scripts/install-deps installs it)\n",
                     songcorpus::Corpus.c_str());
        return 1;
    }
    const fs::path root = fs::temp_directory_path() / ("vq-bench-list-" + std::to_string(getpid()));
    songcorpus::MakeLibrary(root / "songs");
    const std::string songs = (root / "songs").string() + "/";
    const std::string cache = (root / "cache/songs.cache").string();
    for (int round = 0; round < rounds; ++round) {
        fs::remove(cache);
        Start("first", songs, cache);
        Start("later", songs, cache);
    }
    fs::remove_all(root);
    return 0;
}
